#pragma once
// The records of the assay transfer as the instrument keeps them in its
// tables: the header (type 14, 20 bytes), the method records (type 4, 34
// bytes at column x 34; MethodRecord.h), the integration-method records (type
// 6, 34 bytes at column x 34, control 0x20 ECD; IntMethodRecord.h) and the
// compound records (type 1, 90 bytes at column x 2250 + entry x 90, control
// 0x20 ECD; a library ends with a record whose name is empty).
//
// Header: 0 char[18] assay title ("%-17s": blank-padded to 17, then a zero;
// a title of 18 or more characters is cut to 18 with no zero), 18 u16 ID.
//
// Compound record:
//   0 char[20] name (zero-padded)   20 u8 0   21 u8 averaging runs
//  22 u8 curve type (2 quadratic, else 0)     23 u8 flags (3 calibration, else 2)
//  24 f32 calibration concentration (ppm)     28 u16 retention time x 10, truncated
//  30 f32 window (percent)   34 u32 0   38 5 x (f32 concentration, f32 area)
//  78 f32 k-factor   82 f32 alarm level (ppm)   86 f32 second alarm level (ppm)

#include "link/protocol/ProtocolConstants.h"
#include "quelio/CString.h"

#include <array>
#include <cstddef>
#include <cstdint>

struct CAssayHeaderRecord
{
    CString title;
    uint16_t assayId = 0; // low 16 bits of the assay's ID

    std::array<uint8_t, kAssayHeaderSize> Encode() const;
    // The title without its padding blanks.
    static int Decode(const uint8_t* data, size_t length, CAssayHeaderRecord& record);
};

struct CCompoundRecord
{
    static constexpr size_t kNameSize = 20;
    static constexpr int kPointCount = 5;

    CString name; // empty for the record that ends a library
    uint8_t averagingRuns = 1;
    uint8_t curveType = 0; // 2 quadratic, else 0 (linear)
    uint8_t flags = 2; // 3 calibration compound, else 2
    float calibrationConc = 0; // ppm
    float retentionTime = 0; // s; travels in tenths, truncated toward zero
    float window = 0; // percent of the retention time
    float pointConc[kPointCount] = {}; // ppm, calibration points in curve order
    float pointArea[kPointCount] = {}; // mV.s
    float kFactor = 1; // response factor
    float alarmLevel = 0; // ppm
    float alarmLevel2 = 0; // ppm; encoded as alarm level x 2.0

    bool IsTerminator() const { return name.empty(); }
    bool IsCalibrationCompound() const { return flags == 3; }

    std::array<uint8_t, kCompoundRecordSize> Encode() const;
    static int Decode(const uint8_t* data, size_t length, CCompoundRecord& record);
};
