/*
 * Packs and unpacks the assay header and the compound record, each as a whole fixed-size block.
 * Encode fills a CByteBlock field by field and copies it into an array. Decode pads the input with
 * zeros first, so a short or null record still sets every field and only the result of 0 marks it
 * as incomplete.
 */
#include "link/protocol/AssayRecords.h"

#include "link/protocol/RecordConvert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kTitleSize = 18;

// The block must hold at least N bytes, since N alone decides how much is copied.
template<size_t N> std::array<uint8_t, N> ToArray(const CByteBlock& b)
{
    std::array<uint8_t, N> bytes {};
    std::memcpy(bytes.data(), b.Data(), N);
    return bytes;
}

// Tenths of a second, truncated toward zero. A float holds most tenths a
// little below their value (0.7 s as 0.69999999): a few units of its last
// place are allowed for, so such a time still travels as 7, while 123.46 s
// travels as 1234.
uint16_t TenthsTruncated(float seconds)
{
    const double tenths = static_cast<double>(seconds) * 10.0;
    // For 0.7 s the tenths are about 6.9999999 and the slack 0.0000044, which lifts them past 7;
    // 1234.6 gains only 0.0006 and stays 1234.
    const double slack = std::abs(tenths) * 4.8e-7 + 1e-6;
    return RecordConvert::Truncate<uint16_t>(tenths + (tenths < 0 ? -slack : slack));
}

} // namespace

std::array<uint8_t, kAssayHeaderSize> CAssayHeaderRecord::Encode() const
{
    CByteBlock b(kAssayHeaderSize);
    if (title.size() >= kTitleSize) {
        b.PutText(0, title, kTitleSize);
    } else {
        char field[kTitleSize + 1] = {};
        // A title of 4 characters becomes those 4, 13 blanks and a zero.
        std::snprintf(field, sizeof field, "%-17s", title.c_str());
        b.Put(0, field, kTitleSize); // 17 characters and the zero
    }
    b.PutU16(18, assayId);
    return ToArray<kAssayHeaderSize>(b);
}

int CAssayHeaderRecord::Decode(const uint8_t* data, size_t length, CAssayHeaderRecord& record)
{
    const size_t n = data ? std::min(length, kAssayHeaderSize) : 0;
    CByteBlock b(kAssayHeaderSize);
    if (n)
        b.Put(0, data, n);
    CString title = b.GetText(0, kTitleSize);
    title.TrimRight();
    record.title = title;
    record.assayId = b.GetU16(18);
    return n == kAssayHeaderSize ? 1 : 0;
}

std::array<uint8_t, kCompoundRecordSize> CCompoundRecord::Encode() const
{
    CByteBlock b(kCompoundRecordSize);
    b.PutText(0, name, kNameSize);
    b.PutU8(21, averagingRuns);
    b.PutU8(22, curveType);
    b.PutU8(23, flags);
    b.PutF32(24, calibrationConc);
    b.PutU16(28, TenthsTruncated(retentionTime));
    b.PutF32(30, window);
    // Each point takes 8 bytes, concentration then area: point 4 lies at 70 and 74 and ends at 78,
    // where the k-factor begins.
    for (int i = 0; i < kPointCount; ++i) {
        b.PutF32(38 + 8 * static_cast<size_t>(i), pointConc[i]);
        b.PutF32(42 + 8 * static_cast<size_t>(i), pointArea[i]);
    }
    b.PutF32(78, kFactor);
    b.PutF32(82, alarmLevel);
    // Derived from alarmLevel, not read from alarmLevel2, so a change to that field alone does not
    // travel.
    b.PutF32(86, alarmLevel * 2.0f);
    return ToArray<kCompoundRecordSize>(b);
}

int CCompoundRecord::Decode(const uint8_t* data, size_t length, CCompoundRecord& record)
{
    const size_t n = data ? std::min(length, kCompoundRecordSize) : 0;
    CByteBlock b(kCompoundRecordSize);
    if (n)
        b.Put(0, data, n);
    // Null or empty input gives an empty name and so looks like the record that ends a library;
    // the result tells the two apart.
    record.name = b.GetText(0, kNameSize);
    record.averagingRuns = b.GetU8(21);
    record.curveType = b.GetU8(22);
    record.flags = b.GetU8(23);
    record.calibrationConc = b.GetF32(24);
    record.retentionTime = static_cast<float>(b.GetU16(28) * 0.1);
    record.window = b.GetF32(30);
    for (int i = 0; i < kPointCount; ++i) {
        record.pointConc[i] = b.GetF32(38 + 8 * static_cast<size_t>(i));
        record.pointArea[i] = b.GetF32(42 + 8 * static_cast<size_t>(i));
    }
    record.kFactor = b.GetF32(78);
    record.alarmLevel = b.GetF32(82);
    record.alarmLevel2 = b.GetF32(86);
    return n == kCompoundRecordSize ? 1 : 0;
}
