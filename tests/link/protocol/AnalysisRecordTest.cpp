// The analysis record into and out of a chromatogram: header, methods, peaks,
// and the edge cases of the date, the detector byte, the peak count and
// full-length text fields.

#include "link/protocol/AnalysisRecord.h"
#include "link/protocol/IntMethodRecord.h"
#include "link/protocol/MethodRecord.h"
#include "link/protocol/PeakRecord.h"

#include "data/Chromatogram.h"
#include "data/QuelTime.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <vector>

namespace {

// The concentration, area, baselines and height are exact in binary, so the tests can compare them
// with plain equality after a trip through the record. The times are parameters because start and
// end are stored as time indexes and can lose precision.
CPeak MakePeak(const char* name, float rt, float start, float end, unsigned char status)
{
    CPeak p;
    p.SetName(name);
    p.SetStatus(status);
    p.SetMark(4);
    p.SetConcentration(12.5f);
    p.SetArea(345.75f);
    p.SetBaselineStart(1.5f);
    p.SetBaselineEnd(1.75f);
    p.SetHeight(22.25f);
    p.SetRetentionTime(rt);
    p.SetStartTime(start);
    p.SetEndTime(end);
    return p;
}

CChromatogram MakeAnalysis()
{
    CChromatogram c;
    c.SetAssayName("BTEX 18 CHARACTERS"); // fills the field
    c.SetAssayID(-1234);
    // Each factor differs from its neighbours, so a shifted index shows up. The last one checked,
    // index 24, is 1.0 + 0.5 * 24 = 13.0.
    for (int i = 0; i < CChromatogram::kKFactorCount; ++i)
        c.SetKFactor(i, 1.0f + 0.5f * static_cast<float>(i));
    c.SetChannel(2);
    c.SetTime(CQuelTime(1998, 10, 1, 13, 45, 30));
    c.SetResultNumber(4711);
    c.SetColumn(1);
    c.SetDetector(1);
    c.SetColumnTemp(51);
    c.SetDetectorTemp(45);
    c.SetAmbientTemp(22);
    c.SetTag("TAG-ELEVEN!"); // 11 characters, the whole field
    CMethod method;
    method.SetAnalysisTime(90.0f);
    method.SetPIDState(1);
    method.SetECDState(0);
    c.SetMethod(method);
    CIntMethod intMethod;
    intMethod.SetFilterLevel(3);
    intMethod.SetAutoSlopeUp(0.3f);
    intMethod.SetIntDelay(5);
    c.SetIntMethod(intMethod);
    // Times on the compressed axis: 70 s lies beyond the first 960 positions,
    // where a stored index stands for two.
    c.AddPeak(MakePeak("BENZENE-TWENTY-CHARS", 25.3f, 24.0f, 27.0f, CPeak::kAlarm));
    c.AddPeak(MakePeak("Toluene", 48.7f, 47.2f, 50.4f, CPeak::kCalibration));
    // There are 15 time indexes per second, so position 960 is reached at 64 s and this whole peak
    // lies on the compressed part. The two peaks above end before it.
    c.AddPeak(MakePeak("", 70.0f, 68.0f, 72.2f, 0));
    return c;
}

TEST(AnalysisRecord, RoundTripThroughAChromatogram)
{
    CChromatogram sent = MakeAnalysis();
    AnalysisRecordBytes bytes = EncodeAnalysisRecord(sent, true);
    // The flag byte combines the channel with the log-waiting mark, which the second argument of
    // the encoder sets.
    EXPECT_EQ(bytes[120], kAnalysisChannel2 | kAnalysisLogWaiting);
    // The year is sent as an offset from 1900: 1998 becomes 98.
    EXPECT_EQ(bytes[123], 98);
    // The detector byte is the reverse of the chromatogram's number: detector 1, the PID, travels
    // as 0.
    EXPECT_EQ(bytes[135], 0); // PID
    EXPECT_TRUE(IsLogEntryWaiting(bytes.data(), bytes.size()));
    EXPECT_EQ(AnalysisPeakCount(bytes.data(), bytes.size()), 3u);
    // The methods sit at their places as their own records.
    CMethod method;
    sent.GetMethod(&method);
    // The two method records lie back to back and close the header: 152 + 34 = 186 for the
    // integration method, 186 + 34 = 220 for the method. The first peak record starts at 220.
    EXPECT_EQ(std::memcmp(&bytes[186], EncodeMethodRecord(method).data(), 34), 0);
    CIntMethod intMethod;
    sent.GetIntMethod(&intMethod);
    EXPECT_EQ(std::memcmp(&bytes[152], EncodeIntMethodRecord(intMethod).data(), 34), 0);

    CChromatogram got;
    // A peak already present must be replaced and not added to; the count of 3 below would
    // otherwise be 4.
    got.AddPeak(MakePeak("Stale", 1, 0, 2, 0));
    ASSERT_EQ(DecodeAnalysisRecord(bytes.data(), bytes.size(), got), 1);
    EXPECT_EQ(got.GetAssayName(), "BTEX 18 CHARACTERS");
    EXPECT_EQ(got.GetAssayID(), -1234);
    EXPECT_EQ(got.GetKFactor(24), 13.0f);
    EXPECT_EQ(got.GetChannel(), 2);
    EXPECT_EQ(got.GetTime(), CQuelTime(1998, 10, 1, 13, 45, 30));
    EXPECT_EQ(got.GetResultNumber(), 4711);
    EXPECT_EQ(got.GetColumn(), 1);
    EXPECT_EQ(got.GetDetector(), 1);
    EXPECT_EQ(got.GetColumnTemp(), 51.0f);
    EXPECT_EQ(got.GetDetectorTemp(), 45.0f);
    EXPECT_EQ(got.GetAmbientTemp(), 22.0f);
    EXPECT_EQ(got.GetTag(), "TAG-ELEVEN!");
    EXPECT_FLOAT_EQ(got.GetAnalysisTime(), 90.0f);
    EXPECT_EQ(got.GetPIDState(), 1);
    EXPECT_EQ(got.GetECDState(), 0);
    EXPECT_EQ(got.GetFilterSetting(), 3);
    EXPECT_EQ(got.GetAutoSlopeUp(), 0.3f);
    EXPECT_EQ(got.GetIntDelay(), 5);

    ASSERT_EQ(got.GetPeakCount(), 3);
    const CPeak& first = *got.PeakAt(0);
    EXPECT_EQ(first.GetName(), "BENZENE-TWENTY-CHARS");
    EXPECT_EQ(first.GetStatus(), CPeak::kAlarm);
    EXPECT_EQ(first.GetMark(), 4);
    EXPECT_EQ(first.GetConcentration(), 12.5f);
    EXPECT_EQ(first.GetArea(), 345.75f);
    EXPECT_EQ(first.GetBaselineStart(), 1.5f);
    EXPECT_EQ(first.GetBaselineEnd(), 1.75f);
    EXPECT_EQ(first.GetHeight(), 22.25f);
    // 25.3 s would be index 379.5, so getting it back exactly shows that the retention time is not
    // rounded to a whole index. The start and end, 24 s and 27 s, are the whole indexes 360 and
    // 405.
    EXPECT_FLOAT_EQ(first.GetRetentionTime(), 25.3f);
    EXPECT_FLOAT_EQ(first.GetStartTime(), 24.0f);
    EXPECT_FLOAT_EQ(first.GetEndTime(), 27.0f);
    EXPECT_EQ(first.GetRefStart(), 0.0f);
    EXPECT_EQ(got.PeakAt(1)->GetStatus(), CPeak::kCalibration);
    EXPECT_EQ(got.PeakAt(2)->GetName(), "Unknown"); // an empty name, as the peak list names it
    // 68 s is time index 1020, stored index 990 (two positions each past 960).
    EXPECT_EQ(bytes[220 + 2 * 48 + 44] | (bytes[220 + 2 * 48 + 45] << 8), 990);
    EXPECT_FLOAT_EQ(got.PeakAt(2)->GetStartTime(), 68.0f);
    // 72.2 s is index 1083. Stored, it is 960 + 123 / 2 = 1021 with the half dropped, which reads
    // back as index 1082, or 72.1333 s: one index of 1/15 s too early.
    EXPECT_FLOAT_EQ(got.PeakAt(2)->GetEndTime(), 72.2f - 0.0666667f); // 72.2 s lies between two stored indexes

    // The encoder gives back the same bytes.
    AnalysisRecordBytes again = EncodeAnalysisRecord(got, true);
    // The comparison covers the 220 header bytes with both method records; the peaks were checked
    // field by field above.
    EXPECT_EQ(std::memcmp(again.data(), bytes.data(), 220), 0);
}

TEST(AnalysisRecord, AssayNameIsBlankPaddedAndCutOnReceipt)
{
    CChromatogram c;
    c.SetAssayName("BTEX");
    AnalysisRecordBytes bytes = EncodeAnalysisRecord(c, false);
    // Four letters and 14 blanks fill the 18 bytes, with no terminating zero. The decoder drops
    // the trailing blanks again.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 18), "BTEX              ");
    EXPECT_EQ(bytes[120], kAnalysisChannel1); // a new chromatogram's channel is 1
    EXPECT_FALSE(IsLogEntryWaiting(bytes.data(), bytes.size()));
    CChromatogram got;
    DecodeAnalysisHeader(bytes.data(), bytes.size(), got);
    EXPECT_EQ(got.GetAssayName(), "BTEX");
}

TEST(AnalysisRecord, YearByteZeroTakesTheReceivingClock)
{
    AnalysisRecordBytes bytes = EncodeAnalysisRecord(MakeAnalysis(), false);
    // Taken literally, 0 would mean 1900. It marks an instrument date that is not to be used, and
    // the whole time is replaced, not just the year.
    bytes[123] = 0;
    CChromatogram got;
    DecodeAnalysisHeader(bytes.data(), bytes.size(), got, CQuelTime(2026, 12, 18, 9, 8, 7));
    EXPECT_EQ(got.GetTime(), CQuelTime(2026, 12, 18, 9, 8, 7));

    // Without a clock given: the computer's time now.
    CQuelTime before = CQuelTime::GetCurrentTime();
    // The exact second cannot be known, so the result is checked to lie between two clock readings
    // taken around the call.
    DecodeAnalysisHeader(bytes.data(), bytes.size(), got);
    CQuelTime after = CQuelTime::GetCurrentTime();
    EXPECT_GE(got.GetTime().GetTotalSeconds(), before.GetTotalSeconds());
    EXPECT_LE(got.GetTime().GetTotalSeconds(), after.GetTotalSeconds());
}

// A byte put into the record and the value the decoder should give for it. Both the detector and
// the channel cases use it.
struct ByteCase
{
    uint8_t value;
    unsigned char expected;
};

// GoogleTest finds this by argument lookup and uses it to name a failing case. The cast matters,
// since a uint8_t would be streamed as a character.
void PrintTo(const ByteCase& c, std::ostream* os)
{
    *os << "byte " << static_cast<int>(c.value);
}

class DetectorByte : public ::testing::TestWithParam<ByteCase>
{ };

TEST_P(DetectorByte, ZeroIsPidAnythingElseEcd)
{
    AnalysisRecordBytes bytes = EncodeAnalysisRecord(MakeAnalysis(), false);
    // The byte is changed after encoding, because the chromatogram's own settings would not
    // produce values such as 2 or 255.
    bytes[135] = GetParam().value;
    CChromatogram got;
    DecodeAnalysisHeader(bytes.data(), bytes.size(), got);
    EXPECT_EQ(got.GetDetector(), GetParam().expected);
    EXPECT_EQ(got.IsPID(), GetParam().expected == 1);
}

INSTANTIATE_TEST_SUITE_P(
    All, DetectorByte, ::testing::Values(ByteCase { 0, 1 }, ByteCase { 1, 0 }, ByteCase { 2, 0 }, ByteCase { 255, 0 }));

class ChannelFlags : public ::testing::TestWithParam<ByteCase>
{ };

// Bit 0 is looked at first and wins when both are set, so 0x03 is channel 1. Other bits are
// ignored: 0xFA has bit 0 clear and bit 1 set and gives 2, while 0x08 has neither and gives 0.
TEST_P(ChannelFlags, BitZeroThenBitOne)
{
    AnalysisRecordBytes bytes = EncodeAnalysisRecord(MakeAnalysis(), false);
    bytes[120] = GetParam().value;
    CChromatogram got;
    DecodeAnalysisHeader(bytes.data(), bytes.size(), got);
    EXPECT_EQ(got.GetChannel(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(All, ChannelFlags,
    ::testing::Values(ByteCase { 0x00, 0 }, ByteCase { 0x01, 1 }, ByteCase { 0x02, 2 }, ByteCase { 0x03, 1 },
        ByteCase { 0x08, 0 }, ByteCase { 0xFA, 2 }));

TEST(AnalysisRecord, PeakCountIsBoundByTwentyFiveAndByTheData)
{
    AnalysisRecordBytes bytes = EncodeAnalysisRecord(MakeAnalysis(), false);
    bytes[132] = 0xFF; // 65535 peaks claimed
    bytes[133] = 0xFF;
    // The count is the smallest of the number claimed, 25, and the whole peak records present. The
    // full record has room for exactly 25, as 220 + 25 * 48 = 1420 bytes.
    EXPECT_EQ(AnalysisPeakCount(bytes.data(), bytes.size()), 25u);
    CChromatogram got;
    EXPECT_EQ(DecodeAnalysisRecord(bytes.data(), bytes.size(), got), 1);
    // The count field decides, not the contents: the 22 records that were not filled are taken in
    // as peaks too.
    EXPECT_EQ(got.GetPeakCount(), 25);

    bytes[132] = 3;
    bytes[133] = 0;
    // After the header 95 bytes remain, which is one whole record of 48 and 47 bytes of the next,
    // so one peak counts.
    const size_t cut = 220 + 48 + 47; // the second peak record lacks its last byte
    EXPECT_EQ(AnalysisPeakCount(bytes.data(), cut), 1u);
    // Return value 0 reports short data, yet what did arrive is kept: the header and the whole
    // peak. The 25 peaks from the decode above are gone.
    EXPECT_EQ(DecodeAnalysisRecord(bytes.data(), cut, got), 0);
    EXPECT_EQ(got.GetPeakCount(), 1);
    EXPECT_EQ(got.GetAssayName(), "BTEX 18 CHARACTERS");

    // With less than a header there can be no peak, and the peak from the previous call must not
    // stay behind.
    EXPECT_EQ(DecodeAnalysisRecord(bytes.data(), 100, got), 0);
    EXPECT_EQ(got.GetPeakCount(), 0);
    // A null pointer is refused even when the length given is that of a full record.
    EXPECT_EQ(DecodeAnalysisRecord(nullptr, 1420, got), 0);
}

TEST(AnalysisRecord, TextsLongerThanTheirFieldsAreCut)
{
    CChromatogram c = MakeAnalysis();
    c.SetAssayName("AN ASSAY NAME OF TWENTY-SIX");
    c.SetTag("A TAG OF FIFTEEN");
    c.RemoveAllPeaks();
    c.AddPeak(MakePeak("A COMPOUND NAME OF 30 CHARACTERS", 10, 9, 11, 0));
    AnalysisRecordBytes bytes = EncodeAnalysisRecord(c, false);
    // The name takes bytes 0 to 17, so an overrun would hit the ID first. -1234 is 0xFB2E, and its
    // low byte 0x2E belongs here.
    EXPECT_EQ(bytes[18], static_cast<uint8_t>(-1234 & 0xFF)); // the ID after the name is intact
    EXPECT_EQ(bytes[150], 0);
    CChromatogram got;
    DecodeAnalysisRecord(bytes.data(), bytes.size(), got);
    // The cuts are at 18 characters for the assay name, 11 for the tag and 20 for the compound
    // name. Each text fills its field, so the decoder has to stop at the field's end without
    // finding a zero.
    EXPECT_EQ(got.GetAssayName(), "AN ASSAY NAME OF T");
    EXPECT_EQ(got.GetTag(), "A TAG OF FI");
    EXPECT_EQ(got.PeakAt(0)->GetName(), "A COMPOUND NAME OF 3");
    EXPECT_EQ(got.PeakAt(0)->GetStatus(), 0);
}

} // namespace
