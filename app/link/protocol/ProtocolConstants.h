#pragma once
// The instrument records and commands beyond the link's packet types: the
// values commands carry, the bits of the records' flag bytes, and the record
// sizes. Packet types, control bytes and notification numbers are in
// PacketTypes.h.

#include "quelio/PacketTypes.h"

#include <cstddef>
#include <cstdint>

// Values of the request command (QUEL_CMD_REQUEST): the record type wanted.
constexpr uint16_t kRequestAnalysis = 2; // analysis record of the last run of that channel
constexpr uint16_t kRequestSetup = 7; // setup record
constexpr uint16_t kRequestConnect = 8; // sent once per channel at connection; no record answers it
constexpr uint16_t kRequestDisplay = 13; // display image

// Values of the start command (QUEL_CMD_START), and the column bytes of the
// status record.
constexpr uint16_t kColumnA = 0;
constexpr uint16_t kColumnB = 1;
constexpr uint16_t kColumnC = 2;
constexpr uint16_t kColumnTVOC = 3;
constexpr int kGcColumnCount = 3;

// Values of the link-up (QUEL_CMD_LINK_UP) and detector power (QUEL_CMD_POWER) commands.
constexpr uint16_t kLinkUpValue = 1;
constexpr uint16_t kPowerOn = 1;
constexpr uint16_t kPowerOff = 0;

// Key codes of the keypad command (QUEL_CMD_KEY).
constexpr uint16_t kKeyUp = 1;
constexpr uint16_t kKeyDown = 2;
constexpr uint16_t kKeyLeft = 3;
constexpr uint16_t kKeyRight = 4;
constexpr uint16_t kKeyOff = 5;
constexpr uint16_t kKeyEnter = 6;
constexpr uint16_t kKeyExit = 7;
constexpr uint16_t kKeyStartStop = 8;

// Control bytes of data blocks sent to the instrument.
constexpr uint8_t kDataControlPid = 0x00; // PID or general
constexpr uint8_t kDataControlEcd = 0x20; // ECD

// Fault bits of the status record (byte 0).
constexpr uint8_t kFaultAmbientTemp = 0x01;
constexpr uint8_t kFaultCalibration = 0x02;
constexpr uint8_t kFaultOvenTemp = 0x04;
constexpr uint8_t kFaultPressure = 0x08;
constexpr uint8_t kFaultLamp = 0x10;
constexpr uint8_t kFaultLowBattery = 0x20;
constexpr uint8_t kFaultLogFull = 0x40;
constexpr uint8_t kFaultBaselineOverRange = 0x80;
// Faults that may spoil an analysis: starting asks first.
constexpr uint8_t kFaultsAffectingAnalysis = 0x9D;

// State bits of the status record (byte 1).
constexpr uint8_t kStateDetectorOff = 0x02;
constexpr uint8_t kStateRunning = 0x04; // a GC analysis is running
constexpr uint8_t kStateRunningTvoc = 0x10; // a TVOC analysis is running

// Flag bits of the analysis record (byte 120).
constexpr uint8_t kAnalysisChannel1 = 0x01; // chromatogram channel field 1
constexpr uint8_t kAnalysisChannel2 = 0x02; // chromatogram channel field 2 (when bit 0 is clear)
constexpr uint8_t kAnalysisLogWaiting = 0x08; // a new log entry is waiting (type 2 only)

// Record sizes in bytes.
constexpr size_t kStatusRecordSize = 88;
constexpr size_t kSampleHeaderSize = 38;
constexpr size_t kMaxSamples = 5000;
constexpr size_t kSampleRecordMaxSize = kSampleHeaderSize + 2 * kMaxSamples; // 10038
constexpr size_t kAnalysisRecordSize = 1420;
constexpr size_t kMethodRecordSize = 34;
constexpr size_t kIntMethodRecordSize = 34;
constexpr size_t kPeakRecordSize = 48;
constexpr size_t kMaxPeakRecords = 25;
constexpr size_t kVocRecordSize = 70;
constexpr size_t kIdentifyReplySize = 18;
constexpr size_t kSetupRecordSize = 218;
constexpr size_t kDisplayImageSize = 1024;
constexpr size_t kAssayHeaderSize = 20;
constexpr size_t kCompoundRecordSize = 90;
constexpr size_t kLibraryRecordCount = 25; // compound records per detector and column, terminator included
constexpr size_t kLibraryTableStride = kLibraryRecordCount * kCompoundRecordSize; // 2250, per column
