/*
 * Converts a CMethod to and from its 34-byte record, with times, pressure and temperatures as
 * scaled integers: each scale in EncodeMethodRecord must match the factor in DecodeMethodRecord.
 * The detector states pass through small helpers that split each state into two bytes and join
 * them again. Decoding zero-fills short or null input and overwrites the carried fields even then.
 */
#include "link/protocol/MethodRecord.h"

#include "data/Method.h"
#include "link/protocol/RecordConvert.h"

#include <cstring>

using RecordConvert::Round;

namespace {

uint8_t OnByte(unsigned char state, uint8_t on)
{
    return state != 0 ? on : 0;
}

uint8_t LevelByte(unsigned char state)
{
    return state == 1 ? 0 : 1;
}

// States 0, 1 and 2 survive the round trip, while state 3 leaves as on with level 1 and returns as
// 2. The on byte is tested first because state 0 is sent with level 1.
unsigned char StateFrom(uint8_t on, uint8_t level)
{
    if (on == 0)
        return 0;
    return level == 1 ? 2 : 1;
}

} // namespace

void EncodeMethodRecord(const CMethod& method, uint8_t* out)
{
    CByteBlock b(kMethodRecordSize);
    // Tenths in 16 unsigned bits end at 6553.5; a time of 12.34 is sent as 123 and read back as
    // 12.3.
    b.PutU16(0, Round<uint16_t>(method.GetAnalysisTime() * 10.0));
    b.PutU16(2, Round<uint16_t>(method.GetInjectTime() * 10.0));
    b.PutU16(4, Round<uint16_t>(method.GetBackFlushTime() * 10.0));
    b.PutU16(6, Round<uint16_t>(method.GetPumpTime() * 10.0));
    b.PutS16(8, Round<int16_t>(method.GetPressure() * 100.0));
    b.PutS16(10, Round<int16_t>(method.GetOvenSetTemp() * 10.0));
    b.PutS16(12, Round<int16_t>(method.GetECDOvenSetTemp() * 10.0));
    // Any method other than the syringe is sent as 0 and comes back as kInjectLoop.
    b.PutU8(14, method.GetInjectMethod() == kInjectSyringe ? 1 : 0);
    // Only whole rates travel: 2.4 is sent as 2.
    b.PutU8(15, Round<uint8_t>(method.GetSampleRate()));
    b.PutU8(16, 4);
    b.PutU8(17, 5);
    b.PutF32(18, method.GetSampleGrpRate());
    b.PutF32(22, method.GetInjectVolume());
    b.PutU16(26, 80);
    b.PutU8(28, OnByte(method.GetPIDState(), 1));
    b.PutU8(29, OnByte(method.GetECDState(), 2));
    b.PutU8(30, LevelByte(method.GetPIDState()));
    b.PutU8(31, LevelByte(method.GetECDState()));
    std::memcpy(out, b.Data(), kMethodRecordSize);
}

MethodRecordBytes EncodeMethodRecord(const CMethod& method)
{
    MethodRecordBytes bytes {};
    EncodeMethodRecord(method, bytes.data());
    return bytes;
}

int DecodeMethodRecord(const uint8_t* data, size_t length, CMethod& method)
{
    const size_t n = data ? (length < kMethodRecordSize ? length : kMethodRecordSize) : 0;
    CByteBlock b(kMethodRecordSize);
    if (n)
        b.Put(0, data, n);
    method.SetAnalysisTime(static_cast<float>(b.GetU16(0) * 0.1));
    method.SetInjectTime(static_cast<float>(b.GetU16(2) * 0.1));
    method.SetBackFlushTime(static_cast<float>(b.GetU16(4) * 0.1));
    method.SetPumpTime(static_cast<float>(b.GetU16(6) * 0.1));
    method.SetPressure(static_cast<float>(b.GetS16(8) * 0.01));
    method.SetOvenSetTemp(static_cast<float>(b.GetS16(10) * 0.1));
    method.SetECDOvenSetTemp(static_cast<float>(b.GetS16(12) * 0.1));
    method.SetInjectMethod(b.GetU8(14) != 0 ? kInjectSyringe : kInjectLoop);
    method.SetSampleRate(static_cast<float>(b.GetU8(15)));
    method.SetSampleGrpRate(b.GetF32(18));
    method.SetInjectVolume(b.GetF32(22));
    method.SetPIDState(StateFrom(b.GetU8(28), b.GetU8(30)));
    method.SetECDState(StateFrom(b.GetU8(29), b.GetU8(31)));
    return n == kMethodRecordSize ? 1 : 0;
}
