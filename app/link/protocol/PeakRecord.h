#pragma once
// The 48-byte peak record of the analysis record:
//
//   0 char[20] name (zero-terminated unless it fills the field)
//  20 u8 status   21 u8 mark
//  22 f32 concentration (ppm)  26 f32 area (mV.s)
//  30 f32 baseline start (mV)  34 f32 baseline end (mV)  38 f32 height (mV)
//  42 u16 retention time in tenths of a second
//  44 u16 start, 46 u16 end: stored indexes of the compressed time axis

#include "link/protocol/ProtocolConstants.h"

#include <array>
#include <cstddef>
#include <cstdint>

class CPeak;

using PeakRecordBytes = std::array<uint8_t, kPeakRecordSize>;

// Times are rounded to the nearest tenth of a second or stored index.
void EncodePeakRecord(const CPeak& peak, uint8_t* out); // kPeakRecordSize bytes
PeakRecordBytes EncodePeakRecord(const CPeak& peak);
// Start and end times are ToLinearIndex (index) / 15 s; the reference start and
// end are 0. 1 when the whole record was there (missing bytes read as 0).
int DecodePeakRecord(const uint8_t* data, size_t length, CPeak& peak);
