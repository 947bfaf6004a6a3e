#pragma once
// The TVOC record (type 5 for the run just finished, type 12 for a log entry;
// 70 bytes):
//
//   2 i16 temperature 1 x 10   4 i16 temperature 2 x 10   6 i16 result number
//   9 u8 year - 1900, 10 month, 11 day, 13 hour, 14 minute, 15 second
//  16 f32 concentration (ppm)  20 f32 area (mV.s)
//  58 char[11] tag (zero-terminated unless it fills the field)  69 u8 status

#include "link/protocol/ProtocolConstants.h"

#include <array>
#include <cstddef>
#include <cstdint>

class CVOCAnalysis;

using VocRecordBytes = std::array<uint8_t, kVocRecordSize>;

// Sets the reading's fields from length bytes of data (missing bytes read as
// 0). A date that is out of range leaves the reading's time as it was. 1 when
// the whole record was there.
int DecodeVocRecord(const uint8_t* data, size_t length, CVOCAnalysis& voc);
// Temperatures rounded to tenths, the time in local time.
VocRecordBytes EncodeVocRecord(const CVOCAnalysis& voc);
