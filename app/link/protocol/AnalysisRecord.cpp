/*
 * Translates between a CChromatogram and the flat bytes of an analysis record. The two embedded
 * methods and the peaks are handed to their own record converters at fixed offsets. On receipt,
 * Held bounds what may be read and the peak count at byte 132 is checked against it; header and
 * peaks can be decoded separately or together. CAnalysisRecord::FromBytes takes whole records
 * only, whereas the Decode functions also work on short ones, and those that return an int report
 * this through it.
 */
#include "link/protocol/AnalysisRecord.h"

#include "data/Chromatogram.h"
#include "data/QuelTime.h"
#include "link/protocol/IntMethodRecord.h"
#include "link/protocol/MethodRecord.h"
#include "link/protocol/PeakRecord.h"
#include "link/protocol/RecordConvert.h"

#include <algorithm>
#include <cstring>

using RecordConvert::Round;

namespace {

constexpr size_t kNameSize = 18;
constexpr size_t kTagOffset = 139;
constexpr size_t kTagSize = 11;
constexpr size_t kIntMethodOffset = 152;
constexpr size_t kMethodOffset = 186;
constexpr size_t kPeaksOffset = 220;
constexpr size_t kHeaderEnd = kPeaksOffset; // header and both methods

// Pads a short or null record with zeros to full size, so that the header decoder can read at any
// fixed offset without a length check; bytes past 1420 are dropped.
CByteBlock Block(const uint8_t* data, size_t length)
{
    CByteBlock b(kAnalysisRecordSize);
    if (data)
        b.Put(0, data, std::min(length, kAnalysisRecordSize));
    return b;
}

// The number of bytes that may be read through data itself. It is 0 for null, so each length test
// below also covers a null pointer.
size_t Held(const uint8_t* data, size_t length)
{
    return data ? std::min(length, kAnalysisRecordSize) : 0;
}

} // namespace

size_t AnalysisPeakCount(const uint8_t* data, size_t length)
{
    const size_t held = Held(data, length);
    if (held < 134)
        return 0;
    size_t count = std::min<size_t>(data[132] | (data[133] << 8), kMaxPeakRecords);
    // Only complete 48-byte records count: 300 held bytes leave 80 after the header, so room is 1
    // even when the count says 3.
    size_t room = held > kPeaksOffset ? (held - kPeaksOffset) / kPeakRecordSize : 0;
    return std::min(count, room);
}

bool IsWholeAnalysisRecord(const uint8_t* data, size_t length)
{
    const size_t held = Held(data, length);
    if (held < kHeaderEnd)
        return false;
    // The count is capped at 25 before the comparison, so the length asked for never exceeds 1420;
    // a count of 3 asks for 220 + 144 = 364.
    const size_t sent = std::min<size_t>(data[132] | (data[133] << 8), kMaxPeakRecords);
    return held >= kPeaksOffset + sent * kPeakRecordSize;
}

bool CAnalysisRecord::FromBytes(const uint8_t* data, size_t length, CAnalysisRecord& record)
{
    if (!IsWholeAnalysisRecord(data, length))
        return false;
    record.length = std::min(length, kAnalysisRecordSize);
    // Only length bytes are replaced, so a reused record may keep older bytes beyond them; length
    // is what keeps those from being decoded.
    std::memcpy(record.bytes.data(), data, record.length);
    return true;
}

bool IsLogEntryWaiting(const uint8_t* data, size_t length)
{
    return Held(data, length) > 120 && (data[120] & kAnalysisLogWaiting) != 0;
}

int DecodeAnalysisHeader(const uint8_t* data, size_t length, CChromatogram& c, const CQuelTime& now)
{
    const CByteBlock b = Block(data, length);
    std::string name;
    for (size_t i = 0; i < kNameSize && b.GetU8(i) != 0; ++i)
        name += static_cast<char>(b.GetU8(i));
    c.SetAssayName(name.c_str());
    c.SetAssayID(b.GetS16(18));
    for (int i = 0; i < CChromatogram::kKFactorCount; ++i)
        c.SetKFactor(i, b.GetF32(20 + 4 * static_cast<size_t>(i)));
    const uint8_t flags = b.GetU8(120);
    c.SetChannel((flags & kAnalysisChannel1) ? 1 : (flags & kAnalysisChannel2) ? 2 : 0);
    if (b.GetU8(123) == 0)
        c.SetTime(now);
    else
        c.SetTime(CQuelTime(1900 + b.GetU8(123), b.GetU8(124), b.GetU8(125), b.GetU8(127), b.GetU8(128), b.GetU8(129)));
    c.SetResultNumber(b.GetU16(130));
    c.SetColumn(b.GetU8(134));
    c.SetDetector(b.GetU8(135) == 0 ? 1 : 0);
    c.SetColumnTemp(b.GetU8(136));
    c.SetDetectorTemp(b.GetU8(137));
    c.SetAmbientTemp(b.GetU8(138));
    c.SetTag(b.GetText(kTagOffset, kTagSize));

    CIntMethod intMethod;
    c.GetIntMethod(&intMethod);
    DecodeIntMethodRecord(b.Data() + kIntMethodOffset, kIntMethodRecordSize, intMethod);
    c.SetIntMethod(intMethod);
    // Starts from the method the chromatogram already has, because the decoder sets only the
    // fields the record carries; gain and dilution factor would otherwise be lost.
    CMethod method;
    c.GetMethod(&method);
    DecodeMethodRecord(b.Data() + kMethodOffset, kMethodRecordSize, method);
    c.SetMethod(method);
    // The setters above have run even on a short record, with zeros for what was missing; only the
    // result tells the caller.
    return Held(data, length) >= kHeaderEnd ? 1 : 0;
}

int DecodeAnalysisHeader(const uint8_t* data, size_t length, CChromatogram& chromatogram)
{
    return DecodeAnalysisHeader(data, length, chromatogram, CQuelTime::GetCurrentTime());
}

std::vector<CPeak> DecodeAnalysisPeaks(const uint8_t* data, size_t length)
{
    std::vector<CPeak> peaks(AnalysisPeakCount(data, length));
    // Data is read in place, without padding: AnalysisPeakCount admits only records that lie
    // wholly inside it and gives 0 for null.
    for (size_t i = 0; i < peaks.size(); ++i)
        DecodePeakRecord(data + kPeaksOffset + i * kPeakRecordSize, kPeakRecordSize, peaks[i]);
    return peaks;
}

int DecodeAnalysisRecord(const uint8_t* data, size_t length, CChromatogram& chromatogram)
{
    chromatogram.RemoveAllPeaks();
    for (const CPeak& peak : DecodeAnalysisPeaks(data, length))
        chromatogram.AddPeak(peak);
    int header = DecodeAnalysisHeader(data, length, chromatogram);
    const size_t held = Held(data, length);
    const size_t sent = held >= 134 ? std::min<size_t>(data[132] | (data[133] << 8), kMaxPeakRecords) : 0;
    // Compares records decoded with records announced, so a header followed by 1 of 3 peaks gives
    // 0 although that peak was added.
    return header && AnalysisPeakCount(data, length) == sent ? 1 : 0;
}

AnalysisRecordBytes EncodeAnalysisRecord(const CChromatogram& c, bool logEntryWaiting)
{
    CByteBlock b(kAnalysisRecordSize);
    std::string name(c.GetAssayName().substr(0, kNameSize));
    name.resize(kNameSize, ' ');
    b.PutText(0, name, kNameSize);
    b.PutS16(18, static_cast<int16_t>(c.GetAssayID()));
    for (int i = 0; i < CChromatogram::kKFactorCount; ++i)
        b.PutF32(20 + 4 * static_cast<size_t>(i), c.GetKFactor(i));
    uint8_t flags = c.GetChannel() == 1 ? kAnalysisChannel1 : c.GetChannel() == 2 ? kAnalysisChannel2 : 0;
    if (logEntryWaiting)
        flags |= kAnalysisLogWaiting;
    b.PutU8(120, flags);
    const CQuelTime& t = c.GetTime();
    // One byte covers the years 1900 to 2155, 2024 travelling as 124; 1900 itself gives 0, which
    // the decoder takes as no date.
    b.PutU8(123, Round<uint8_t>(t.GetYear() - 1900));
    b.PutU8(124, Round<uint8_t>(t.GetMonth()));
    b.PutU8(125, Round<uint8_t>(t.GetDay()));
    b.PutU8(127, Round<uint8_t>(t.GetHour()));
    b.PutU8(128, Round<uint8_t>(t.GetMinute()));
    b.PutU8(129, Round<uint8_t>(t.GetSecond()));
    b.PutU16(130, Round<uint16_t>(c.GetResultNumber()));
    // The same capped number is stored as the count and drives the loop below, so the two agree;
    // without the cap a 26th peak would be written past the block's 1420 bytes.
    const size_t peaks = std::min<size_t>(static_cast<size_t>(c.GetPeakCount()), kMaxPeakRecords);
    b.PutU16(132, static_cast<uint16_t>(peaks));
    b.PutU8(134, c.GetColumn());
    b.PutU8(135, c.IsPID() ? 0 : 1);
    b.PutU8(136, Round<uint8_t>(c.GetColumnTemp()));
    b.PutU8(137, Round<uint8_t>(c.GetDetectorTemp()));
    b.PutU8(138, Round<uint8_t>(c.GetAmbientTemp()));
    b.PutText(kTagOffset, c.GetTag(), kTagSize);
    CIntMethod intMethod;
    c.GetIntMethod(&intMethod);
    EncodeIntMethodRecord(intMethod, b.Data() + kIntMethodOffset);
    CMethod method;
    c.GetMethod(&method);
    EncodeMethodRecord(method, b.Data() + kMethodOffset);
    for (size_t i = 0; i < peaks; ++i)
        EncodePeakRecord(*c.PeakAt(static_cast<int>(i)), b.Data() + kPeaksOffset + i * kPeakRecordSize);
    AnalysisRecordBytes bytes {};
    std::memcpy(bytes.data(), b.Data(), kAnalysisRecordSize);
    return bytes;
}
