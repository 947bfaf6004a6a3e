#pragma once
// The 34-byte integration-method record: a CIntMethod as the instrument holds
// it, in the analysis record and in the assay transfer (table type 6, one per
// column and detector).
//
//   0 u8 filter level    4 f32 manual slope up       20 f32 automatic slope down
//   1 u8 mode            8 f32 manual slope down     24 f32 automatic minimum height
//   2 u8 filter level   12 f32 manual minimum height 28 f32 minimum area
//   3 zero              16 f32 automatic slope up    32 i16 integration delay x 10

#include "link/protocol/ProtocolConstants.h"

#include <array>
#include <cstddef>
#include <cstdint>

class CIntMethod;

using IntMethodRecordBytes = std::array<uint8_t, kIntMethodRecordSize>;

IntMethodRecordBytes EncodeIntMethodRecord(const CIntMethod& intMethod);
void EncodeIntMethodRecord(const CIntMethod& intMethod, uint8_t* out); // kIntMethodRecordSize bytes

// Sets intMethod from length bytes of data (missing bytes read as 0): the
// mode byte is applied with SetMode, the second filter byte is ignored, the
// delay is divided by 10 and truncated toward zero. 1 when the whole record
// was there.
int DecodeIntMethodRecord(const uint8_t* data, size_t length, CIntMethod& intMethod);
