#pragma once
// CStatusRecord: the instrument's status record (type 3, 88 bytes), sent once a
// second for each channel. The fields hold the record's own integer units; the
// conversions give the values the program shows.

#include "link/protocol/ProtocolConstants.h"

#include <array>
#include <cstddef>
#include <cstdint>

struct CStatusRecord
{
    uint8_t faults = 0; // fault bits (kFault...)
    uint8_t state = 0; // state bits (kState...)
    uint8_t ecdFitted = 0; // ECD-channel record: 0 = no ECD
    uint8_t column = 0; // 0 A, 1 B, 2 C, 3 TVOC
    uint8_t injectionKind = 0; // non-zero volume (syringe), 0 time (loop)
    float injectionVolume = 0; // microlitres
    float signal = 0; // mV
    uint16_t injectionTime = 0; // tenths of a second
    int16_t signalOffset = 0; // raw, see SignalOffset
    int16_t columnTemp = 0; // tenths of a degree C
    int16_t detectorTemp = 0; // tenths of a degree C
    int16_t pressure = 0; // hundredths of a psi
    int16_t battery = 0; // hundredths of a volt
    int16_t tuneStatus = 0; // 0 off, 1 tuning, other on
    int16_t tuneActual = 0; // raw 0 to 4095, see TunePercent
    int16_t tuneTarget = 0; // raw, see TunePercent
    int16_t tuneVoltage = 0; // raw, see TuneVolts
    uint8_t detectorOn = 0; // 0 off
    int16_t pressureResponseTime = 0; // s
    int16_t pressureDutyCycle = 0; // percent
    int16_t ovenResponseTime = 0; // s, to 1 percent
    float pressureRipple = 0; // psi
    float signalNoise = 0; // mV
    float ovenRipple = 0; // degrees C

    static constexpr double kOffsetToMv = 0.24932845;

    bool IsDetectorPowerOff() const { return (state & kStateDetectorOff) != 0; }
    bool IsRunning() const { return (state & (kStateRunning | kStateRunningTvoc)) != 0; }

    double Pressure() const { return pressure * 0.01; } // psi
    double ColumnTemp() const { return columnTemp * 0.1; } // degrees C
    double DetectorTemp() const { return detectorTemp * 0.1; } // degrees C
    double Battery() const { return battery * 0.01; } // V
    double InjectionTimeSeconds() const { return injectionTime * 0.1; } // s
    double SignalOffset() const { return signalOffset * kOffsetToMv; } // mV
    static double TunePercent(int16_t raw) { return raw * 100.0 / 4095.0; } // percent
    double TuneActualPercent() const { return TunePercent(tuneActual); } // percent
    double TuneTargetPercent() const { return TunePercent(tuneTarget); } // percent
    double TuneVolts() const { return tuneVoltage * 5.0 / 4096.0; } // V

    // Reads length bytes of data; fields beyond them are 0. 1 when the whole
    // record was there.
    static int Decode(const uint8_t* data, size_t length, CStatusRecord& record);
    // The 88 bytes; bytes without a field are 0.
    std::array<uint8_t, kStatusRecordSize> Encode() const;
};
