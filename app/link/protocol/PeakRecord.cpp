/*
 * Converts one CPeak to and from its 48-byte record. Retention time travels in tenths of a second,
 * while start and end travel as indexes on the chromatogram's compressed time axis, so the
 * CChromatogram index conversions used for encoding and decoding must stay matched to each other.
 */
#include "link/protocol/PeakRecord.h"

#include "data/Chromatogram.h"
#include "data/Peak.h"
#include "data/TimeAxis.h"
#include "link/protocol/RecordConvert.h"

#include <cstring>

using RecordConvert::Round;

namespace {

constexpr size_t kNameSize = 20;

uint16_t StoredIndexOf(float seconds)
{
    // The linear axis has 15 points per second, so 2 s is index 30 before compression. A time
    // below 0 is clamped to index 0, as the stored field is unsigned.
    int time = Round<int>(seconds * 15.0);
    return Round<uint16_t>(CChromatogram::ToCompressedIndex(time < 0 ? 0 : time));
}

} // namespace

void EncodePeakRecord(const CPeak& peak, uint8_t* out)
{
    CByteBlock b(kPeakRecordSize);
    b.PutText(0, peak.GetName(), kNameSize);
    b.PutU8(20, peak.GetStatus());
    b.PutU8(21, peak.GetMark());
    b.PutF32(22, peak.GetConcentration());
    b.PutF32(26, peak.GetArea());
    b.PutF32(30, peak.GetBaselineStart());
    b.PutF32(34, peak.GetBaselineEnd());
    b.PutF32(38, peak.GetHeight());
    b.PutU16(42, Round<uint16_t>(peak.GetRetentionTime() * 10.0));
    b.PutU16(44, StoredIndexOf(peak.GetStartTime()));
    b.PutU16(46, StoredIndexOf(peak.GetEndTime()));
    std::memcpy(out, b.Data(), kPeakRecordSize);
}

PeakRecordBytes EncodePeakRecord(const CPeak& peak)
{
    PeakRecordBytes bytes {};
    EncodePeakRecord(peak, bytes.data());
    return bytes;
}

int DecodePeakRecord(const uint8_t* data, size_t length, CPeak& peak)
{
    const size_t n = data ? (length < kPeakRecordSize ? length : kPeakRecordSize) : 0;
    CByteBlock b(kPeakRecordSize);
    if (n)
        b.Put(0, data, n);
    peak.SetName(b.GetText(0, kNameSize));
    peak.SetStatus(b.GetU8(20));
    peak.SetMark(b.GetU8(21));
    peak.SetConcentration(b.GetF32(22));
    peak.SetArea(b.GetF32(26));
    peak.SetBaselineStart(b.GetF32(30));
    peak.SetBaselineEnd(b.GetF32(34));
    peak.SetHeight(b.GetF32(38));
    peak.SetRetentionTime(static_cast<float>(b.GetU16(42) * 0.1));
    peak.SetStartTime(TimeAxis::TimeOfIndex(CChromatogram::ToLinearIndex(b.GetU16(44))));
    peak.SetEndTime(TimeAxis::TimeOfIndex(CChromatogram::ToLinearIndex(b.GetU16(46))));
    // The record carries no reference times, so they are cleared rather than left over from the
    // peak's earlier use.
    peak.SetRefStart(0);
    peak.SetRefEnd(0);
    return n == kPeakRecordSize ? 1 : 0;
}
