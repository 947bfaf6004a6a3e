#pragma once
// The vocabulary of the instrument link: packet types, control byte bits and
// the notification message numbers the link posts for received records.

#include <cstdint>

// Control byte.
constexpr uint8_t QUEL_CONTROL_PID = 0x40; // commands to the instrument as a whole or its PID channel
constexpr uint8_t QUEL_CONTROL_ECD = 0x60; // commands to the ECD channel
constexpr uint8_t QUEL_CONTROL_ECD_BIT = 0x20; // received record of the ECD channel; sent data for the ECD
constexpr uint8_t QUEL_CONTROL_LAST = 0x80; // packet that completes a record

// Records received from the instrument.
constexpr uint8_t QUEL_TYPE_ANALYSIS = 2; // analysis record of the run just finished, 1420 bytes
constexpr uint8_t QUEL_TYPE_STATUS = 3; // status record, 88 bytes
constexpr uint8_t QUEL_TYPE_VOC = 5; // TVOC record of the run just finished, 70 bytes
constexpr uint8_t QUEL_TYPE_SETUP = 7; // setup record, 218 bytes (also sent back)
constexpr uint8_t QUEL_TYPE_LIVE_SAMPLES = 9; // live sample record, up to 10038 bytes
constexpr uint8_t QUEL_TYPE_LOG_ANALYSIS = 10; // log entry analysis record, 1420 bytes
constexpr uint8_t QUEL_TYPE_LOG_SAMPLES = 11; // log entry sample record, up to 10038 bytes
constexpr uint8_t QUEL_TYPE_LOG_VOC = 12; // TVOC log entry, 70 bytes
constexpr uint8_t QUEL_TYPE_DISPLAY = 13; // display image, 1024 bytes
constexpr uint8_t QUEL_TYPE_LOG_END = 15; // end of log transfer, no data
constexpr uint8_t QUEL_TYPE_IDENTIFY_REPLY = 0x8A; // identify reply, 18 bytes

// Data blocks sent to the instrument's tables.
constexpr uint8_t QUEL_TYPE_LIBRARY = 1; // compound records, 90 bytes each
constexpr uint8_t QUEL_TYPE_METHOD = 4; // method records, 34 bytes each
constexpr uint8_t QUEL_TYPE_INT_METHOD = 6; // integration-method records, 34 bytes each
constexpr uint8_t QUEL_TYPE_ASSAY_HEADER = 14; // assay header, 20 bytes

// Commands (no data; the 16-bit value travels in the packet's offset field).
constexpr uint8_t QUEL_CMD_REQUEST = 0x82; // value: the record type wanted
constexpr uint8_t QUEL_CMD_START = 0x83; // value: column 0 A, 1 B, 2 C, 3 TVOC
constexpr uint8_t QUEL_CMD_STOP = 0x84;
constexpr uint8_t QUEL_CMD_LINK_UP = 0x88; // value 1, once per channel at connection
constexpr uint8_t QUEL_CMD_POWER = 0x89; // value 1 on, 0 off
constexpr uint8_t QUEL_CMD_IDENTIFY = 0x8A;
constexpr uint8_t QUEL_CMD_LOG_DOWNLOAD = 0x8B;
constexpr uint8_t QUEL_CMD_KEY = 0x8C; // value: key code 1 to 8
constexpr uint8_t QUEL_CMD_CALIBRATE = 0x8D;

// Notification messages, in the user-message range starting at 0x400.
constexpr int QUEL_MSG_BASE = 0x400;
constexpr int QUEL_MSG_LIVE_SAMPLES = 0x406;
constexpr int QUEL_MSG_STATUS = 0x407;
constexpr int QUEL_MSG_ANALYSIS = 0x408;
constexpr int QUEL_MSG_VOC = 0x409;
constexpr int QUEL_MSG_IDENTIFY = 0x40A;
constexpr int QUEL_MSG_LOG_SAMPLES = 0x40E;
constexpr int QUEL_MSG_LOG_ANALYSIS = 0x40F;
constexpr int QUEL_MSG_LOG_VOC = 0x411;
constexpr int QUEL_MSG_LOG_END = 0x412;
constexpr int QUEL_MSG_DISPLAY = 0x413;
constexpr int QUEL_MSG_SETUP = 0x414;
