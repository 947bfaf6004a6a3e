#pragma once
// The 34-byte method record: a CMethod as the instrument holds it, in the
// analysis record and in the assay transfer (table type 4, one per column).
//
//   0 u16 analysis time x 10      14 u8 inject method (1 syringe, else 0)
//   2 u16 inject time x 10        15 u8 sample rate
//   4 u16 back-flush time x 10    16 u8 4, 17 u8 5 (constants)
//   6 u16 pump time x 10          18 f32 sample group rate
//   8 i16 pressure x 100          22 f32 inject volume
//  10 i16 oven set temp x 10      26 u16 80 (constant)
//  12 i16 ECD oven set temp x 10  28 u8 PID on (1), 29 u8 ECD on (2),
//                                 30 u8 PID level, 31 u8 ECD level, 32-33 zero
//
// A detector power state travels as an on byte and a level byte: state 0 is
// off, 1 is on at level 0, any other state on at level 1; on receipt level 1
// gives state 2. Gain, dilution factor and back-flush formula do not travel.

#include "link/protocol/ProtocolConstants.h"

#include <array>
#include <cstddef>
#include <cstdint>

class CMethod;

using MethodRecordBytes = std::array<uint8_t, kMethodRecordSize>;

// Times, pressure and temperatures are rounded to their fixed-point fields and
// saturated at the field's range.
MethodRecordBytes EncodeMethodRecord(const CMethod& method);
void EncodeMethodRecord(const CMethod& method, uint8_t* out); // kMethodRecordSize bytes

// Sets the carried fields of method from length bytes of data (missing bytes
// read as 0); the others keep their values. 1 when the whole record was there.
int DecodeMethodRecord(const uint8_t* data, size_t length, CMethod& method);
