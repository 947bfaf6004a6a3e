/*
 * Converts a CIntMethod to and from its 34-byte record through a CByteBlock of that size. The
 * array overload of EncodeIntMethodRecord wraps the pointer one, which lets the analysis record
 * have the bytes written directly at their offset. Decoding pads short or null input with zeros
 * and applies it anyway, so by the time 0 is returned intMethod has already been changed.
 */
#include "link/protocol/IntMethodRecord.h"

#include "data/IntMethod.h"
#include "link/protocol/RecordConvert.h"

#include <cstring>

void EncodeIntMethodRecord(const CIntMethod& intMethod, uint8_t* out)
{
    CByteBlock b(kIntMethodRecordSize);
    b.PutU8(0, intMethod.GetFilterSetting());
    b.PutU8(1, intMethod.GetMode());
    b.PutU8(2, intMethod.GetFilterSetting());
    b.PutF32(4, intMethod.GetManualSlopeUp());
    b.PutF32(8, intMethod.GetManualSlopeDown());
    b.PutF32(12, intMethod.GetManualMinHeight());
    b.PutF32(16, intMethod.GetAutoSlopeUp());
    b.PutF32(20, intMethod.GetAutoSlopeDown());
    b.PutF32(24, intMethod.GetAutoMinHeight());
    b.PutF32(28, intMethod.GetMinArea());
    // The field has room for tenths, but the decoder keeps whole units only: 27 comes back as 2.
    b.PutS16(32, RecordConvert::Round<int16_t>(intMethod.GetIntDelay() * 10.0));
    std::memcpy(out, b.Data(), kIntMethodRecordSize);
}

IntMethodRecordBytes EncodeIntMethodRecord(const CIntMethod& intMethod)
{
    IntMethodRecordBytes bytes {};
    EncodeIntMethodRecord(intMethod, bytes.data());
    return bytes;
}

int DecodeIntMethodRecord(const uint8_t* data, size_t length, CIntMethod& intMethod)
{
    const size_t n = data ? (length < kIntMethodRecordSize ? length : kIntMethodRecordSize) : 0;
    CByteBlock b(kIntMethodRecordSize);
    if (n)
        b.Put(0, data, n);
    intMethod.SetFilterLevel(b.GetU8(0));
    intMethod.SetMode(b.GetU8(1));
    intMethod.SetManualSlopeUp(b.GetF32(4));
    intMethod.SetManualSlopeDown(b.GetF32(8));
    intMethod.SetManualMinHeight(b.GetF32(12));
    intMethod.SetAutoSlopeUp(b.GetF32(16));
    intMethod.SetAutoSlopeDown(b.GetF32(20));
    intMethod.SetAutoMinHeight(b.GetF32(24));
    intMethod.SetMinArea(b.GetF32(28));
    intMethod.SetIntDelay(b.GetS16(32) / 10); // integer division truncates toward zero
    return n == kIntMethodRecordSize ? 1 : 0;
}
