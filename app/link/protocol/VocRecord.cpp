/*
 * Carries a TVOC reading between CVOCAnalysis and its record, in both directions through a byte
 * block of full record size. The two functions repeat the same offsets and scales, so a change in
 * one must be matched in the other.
 */
#include "link/protocol/VocRecord.h"

#include "data/VOCAnalysis.h"
#include "link/protocol/RecordConvert.h"

#include <algorithm>
#include <cstring>
#include <ctime>

using RecordConvert::Round;

namespace {

constexpr size_t kTagOffset = 58;
// The tag ends at 58 + 11 = 69, where the status byte sits, so it cannot grow.
constexpr size_t kTagSize = 11;

} // namespace

int DecodeVocRecord(const uint8_t* data, size_t length, CVOCAnalysis& voc)
{
    const size_t n = data ? std::min(length, kVocRecordSize) : 0;
    CByteBlock b(kVocRecordSize);
    if (n)
        b.Put(0, data, n);
    voc.SetTemperatures(static_cast<float>(b.GetS16(2) * 0.1), static_cast<float>(b.GetS16(4) * 0.1));
    voc.SetAnalysisNumber(b.GetS16(6));
    voc.SetTime(1900 + b.GetU8(9), b.GetU8(10), b.GetU8(11), b.GetU8(13), b.GetU8(14), b.GetU8(15));
    voc.SetConcentration(b.GetF32(16));
    voc.SetArea(b.GetF32(20));
    voc.SetTag(b.GetText(kTagOffset, kTagSize));
    voc.SetStatus(b.GetU8(69));
    return n == kVocRecordSize ? 1 : 0;
}

VocRecordBytes EncodeVocRecord(const CVOCAnalysis& voc)
{
    CByteBlock b(kVocRecordSize);
    // Rounding matters: 25.3 held as a float is slightly less, and ten times it would truncate to
    // 252 instead of 253.
    b.PutS16(2, Round<int16_t>(voc.GetTemperature1() * 10.0));
    b.PutS16(4, Round<int16_t>(voc.GetTemperature2() * 10.0));
    b.PutS16(6, Round<int16_t>(voc.GetAnalysisNumber()));
    std::time_t time = voc.GetTime();
    std::tm local {};
    if (localtime_r(&time, &local)) {
        b.PutU8(9, Round<uint8_t>(local.tm_year));
        // tm_mon counts from 0, hence the 1 added; tm_year already counts from 1900 as the record
        // does.
        b.PutU8(10, Round<uint8_t>(local.tm_mon + 1));
        b.PutU8(11, Round<uint8_t>(local.tm_mday));
        b.PutU8(13, Round<uint8_t>(local.tm_hour));
        b.PutU8(14, Round<uint8_t>(local.tm_min));
        b.PutU8(15, Round<uint8_t>(local.tm_sec));
    }
    b.PutF32(16, voc.GetConcentration());
    b.PutF32(20, voc.GetArea());
    b.PutText(kTagOffset, voc.GetTag(), kTagSize);
    b.PutU8(69, voc.GetStatus());
    VocRecordBytes bytes {};
    std::memcpy(bytes.data(), b.Data(), kVocRecordSize);
    return bytes;
}
