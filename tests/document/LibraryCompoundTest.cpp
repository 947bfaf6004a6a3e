// Library compounds: fields, equality, the compound line, calibration,
// quantitation and the instrument record.

#include "document/LibraryCompound.h"
#include "ArchiveKinds.h"
#include "DocumentTestSupport.h"
#include "ScriptedUiServices.h"
#include "data/LittleEndian.h"
#include "link/protocol/AssayRecords.h"

#include <gtest/gtest.h>

#include <cstring>

// Checks a library compound in the forms it takes: fields in memory, a line of text in an archive,
// a calibration curve that turns area into concentration, and the packed record for the
// instrument. A curve starts with the origin alone and needs a second point before it yields a
// concentration, so the quantitation tests add points or calibrate first. The record tests read
// single bytes by offset and then pass the same layout through the link's own decoder, which ties
// the two implementations together.
TEST(LibraryCompound, NewCompoundHasTheDefaults)
{
    CLibraryCompound c;
    // Starts out non-empty, so the check below proves that GetFields overwrites it.
    CString name = "x";
    float alarm, rt, conc, window;
    int cal, avg, runs, mode, fit;
    c.GetFields(name, alarm, rt, cal, avg, runs, conc, window, mode, fit);
    EXPECT_EQ(name, "");
    EXPECT_EQ(alarm, 100.0f);
    EXPECT_EQ(rt, 0.0f);
    EXPECT_EQ(cal, 1);
    EXPECT_EQ(avg, 0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(conc, 100.0f);
    EXPECT_EQ(window, 3.0f);
    EXPECT_EQ(mode, kCalibrateClosest);
    EXPECT_EQ(fit, 0);
    EXPECT_EQ(c.GetKFactor(), 1.0f);
    EXPECT_EQ(c.GetFitCount(), 1);
}

TEST(LibraryCompound, NamesKeepAtMostTwentyCharacters)
{
    CLibraryCompound c;
    // The name has 24 characters, of which the last four are dropped.
    c.SetFields("1,2,4-Trimethylbenzene-d", 1, 1, 1, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(c.GetName(), "1,2,4-Trimethylbenze");
    EXPECT_EQ(c.GetName().size(), 20u);
    EXPECT_EQ(c.GetAveragingRuns(), 1); // 0 runs become 1

    uint8_t record[CLibraryCompound::kRecordSize];
    c.PackRecord(record);
    // A full-length name fills the 20 bytes completely, so a reader must stop at the field's width
    // and not look for a zero.
    EXPECT_EQ(std::memcmp(record, "1,2,4-Trimethylbenze", 20), 0); // no terminator
}

TEST(LibraryCompound, EqualityCoversCurveAndEveryField)
{
    CLibraryCompound a = MakeCompound("Benzene", 120.0f);
    CLibraryCompound b = a;
    EXPECT_TRUE(a == b);
    b.SetAlarmLevel(50.0f);
    EXPECT_TRUE(a != b);
    // Copied afresh before each change, so that every inequality has a single cause.
    b = a;
    b.AddFitPoint(10.0f, 5.0f);
    EXPECT_TRUE(a != b);
    b = a;
    // Differs in case alone: names are compared case-sensitively.
    b.SetName("benzene");
    EXPECT_TRUE(a != b);
}

class CompoundLine : public ::testing::TestWithParam<ArchiveKind>
{ };

TEST_P(CompoundLine, QuadraticLargestCompoundRoundTrips)
{
    CLibraryCompound c;
    // Nearly all values differ from the defaults, so a field lost on the way shows up in the final
    // comparison.
    c.SetFields("Toluene", 12.5f, 150.25f, 0, 1, 7, 33.3f, 4.5f, kCalibrateLargest, 1);
    c.SetKFactor(1.125f);
    // Points (0, 0) and (150.5, 10).
    ASSERT_EQ(c.AddFitPoint(150.5f, 10.0f), 1);
    c.RecalcFit();

    ArchiveRoundTrip trip(GetParam());
    CQuelArchive& in = trip.WriteThenRead([&](CQuelArchive& out) { c.ArchiveOut(out); });
    CLibraryCompound back;
    ASSERT_EQ(back.ArchiveIn(in), 1);
    EXPECT_EQ(back.GetName(), "Toluene");
    EXPECT_EQ(back.GetFitType(), FitQuadratic);
    EXPECT_EQ(back.GetCalibrateOn(), kCalibrateLargest);
    ASSERT_EQ(back.GetFitCount(), 2);
    float x = -1, y = -1;
    back.GetFitPoint(1, &x, &y);
    EXPECT_EQ(x, 150.5f);
    EXPECT_EQ(y, 10.0f);
    EXPECT_EQ(back.GetAveragingRuns(), 1); // not on the line
    // Set by hand because the line does not carry the run count; without this the comparison would
    // fail on 1 against 7.
    back.SetAveragingRuns(7);
    EXPECT_TRUE(back == c);
    // Nothing more to read: the reader reports it and changes nothing.
    EXPECT_EQ(back.ArchiveIn(in), 0);
    EXPECT_EQ(back.GetName(), "Toluene");
}

INSTANTIATE_TEST_SUITE_P(Kinds, CompoundLine, ::testing::Values(ArchiveKind::File, ArchiveKind::String),
    [](const auto& info) { return ArchiveKindName(info.param); });

TEST(LibraryCompound, LineWordsAndUntrustedPointCount)
{
    // Any fit word but "Linear" is quadratic, any mode word but "Closest" is
    // largest; a point count larger than the line holds reads what is there.
    CArchiveString in(CString("\"Xylene\" 1 100 60 1 0 100 3 \"linear\" \"closest\" 1000000 0 0 20 5\r\n"));
    CLibraryCompound c;
    ASSERT_EQ(c.ArchiveIn(in), 1);
    EXPECT_EQ(c.GetFitType(), FitQuadratic);
    EXPECT_EQ(c.GetCalibrateOn(), kCalibrateLargest);
    // After the announced million, the line holds the pairs (0, 0) and (20, 5), so reading stops
    // at two points.
    EXPECT_EQ(c.GetFitCount(), 2);
}

TEST(LibraryCompound, ConcentrationNeedsTwoPointsAndAppliesTheKFactor)
{
    CLibraryCompound c = MakeCompound("Benzene", 100.0f);
    EXPECT_EQ(c.GetConcentration(500.0f, 1), 0.0f); // origin only
    // The line through the origin and (50, 100) has slope 2, so area 10 gives 20. The second
    // argument decides whether the k-factor applies: with 1 the result is 20 x 2 = 40.
    c.AddFitPoint(50.0f, 100.0f);
    c.SetKFactor(2.0f);
    EXPECT_FLOAT_EQ(c.GetConcentration(10.0f, 0), 20.0f);
    EXPECT_FLOAT_EQ(c.GetConcentration(10.0f, 1), 40.0f);
}

TEST(LibraryCompound, CalibrateAddsTheFirstPointThenScalesTheResponse)
{
    CLibraryCompound c = MakeCompound("Benzene", 90.0f);
    c.SetKFactor(3.0f);
    c.Calibrate(MakePeak(101.0f, 0.0f)); // zero area: nothing happens
    EXPECT_EQ(c.GetFitCount(), 1);
    EXPECT_EQ(c.GetRetentionTime(), 90.0f);

    // The first usable peak becomes the curve's second point, with the compound's calibration
    // concentration of 100 as its y value. The old k-factor of 3 is reset to 1 and the retention
    // time moves to the peak's.
    c.Calibrate(MakePeak(101.0f, 50.0f));
    ASSERT_EQ(c.GetFitCount(), 2);
    float x, y;
    c.GetFitPoint(1, &x, &y);
    EXPECT_EQ(x, 50.0f);
    EXPECT_EQ(y, 100.0f);
    EXPECT_EQ(c.GetKFactor(), 1.0f);
    EXPECT_EQ(c.GetRetentionTime(), 101.0f);

    // With two points present the curve stays and the k-factor makes up the difference: 50 / 40 =
    // 1.25. Area 40 reads as 80 on the curve, and 80 x 1.25 is again 100.
    c.Calibrate(MakePeak(102.0f, 40.0f));
    EXPECT_EQ(c.GetFitCount(), 2);
    EXPECT_FLOAT_EQ(c.GetKFactor(), 50.0f / 40.0f);
    EXPECT_EQ(c.GetRetentionTime(), 102.0f);
}

TEST(LibraryCompound, StoreFitPoint)
{
    ScriptedUiServices ui;
    CLibraryCompound c = MakeCompound("Benzene", 90.0f);
    c.SetKFactor(2.0f);
    EXPECT_EQ(c.StoreFitPoint(50.0f, 10.0f), 1);
    EXPECT_EQ(c.GetKFactor(), 1.0f); // the curve now has two points
    // Set again to show that a third point, unlike the second, leaves the k-factor alone.
    c.SetKFactor(2.0f);
    EXPECT_EQ(c.StoreFitPoint(100.0f, 20.0f), 1);
    EXPECT_EQ(c.GetKFactor(), 2.0f);
    EXPECT_TRUE(ui.messages.empty());
    // Larger area, smaller concentration: does not fit.
    EXPECT_EQ(c.StoreFitPoint(200.0f, 15.0f), 0);
    // The refused point is not kept: the origin and the two accepted points remain.
    EXPECT_EQ(c.GetFitCount(), 3);
    ASSERT_EQ(ui.Texts(), std::vector<CString> { "New point cannot be fit into table!" });
}

TEST(LibraryCompound, InstrumentRecord)
{
    CLibraryCompound c;
    c.SetFields("Benzene", 25.0f, 123.46f, 0, 1, 4, 50.0f, 3.5f, kCalibrateClosest, 1);
    c.SetKFactor(1.5f);
    // With the origin this makes seven points, more than the five the record has room for.
    for (int i = 1; i <= 6; ++i)
        c.AddFitPoint(10.0f * static_cast<float>(i), 1.0f * static_cast<float>(i));
    uint8_t r[CLibraryCompound::kRecordSize];
    // A filler other than zero exposes bytes that PackRecord leaves unwritten.
    std::memset(r, 0xEE, sizeof r);
    c.PackRecord(r);
    CByteBlock b(r, sizeof r);
    EXPECT_EQ(b.GetText(0, 20), "Benzene");
    EXPECT_EQ(b.GetU8(19), 0);
    EXPECT_EQ(b.GetU8(20), 0);
    EXPECT_EQ(b.GetU8(21), 4); // averaging on, 4 runs
    EXPECT_EQ(b.GetU8(22), 2); // quadratic
    EXPECT_EQ(b.GetU8(23), 2); // not a calibration compound
    EXPECT_EQ(b.GetF32(24), 50.0f);
    // The time is stored in whole tenths and cut, not rounded: 123.46 gives 1234.
    EXPECT_EQ(b.GetU16(28), 1234);
    EXPECT_EQ(b.GetF32(30), 3.5f);
    EXPECT_EQ(b.GetU32(34), 0u);
    // The first five points, concentration first: the origin and four more.
    EXPECT_EQ(b.GetF32(38), 0.0f);
    // Pair i has its concentration at 38 + 8i and its area at 42 + 8i, so the fifth pair is at 70
    // and 74 and the k-factor follows at 78.
    EXPECT_EQ(b.GetF32(46), 1.0f);
    EXPECT_EQ(b.GetF32(50), 10.0f);
    EXPECT_EQ(b.GetF32(70), 4.0f);
    EXPECT_EQ(b.GetF32(74), 40.0f);
    EXPECT_EQ(b.GetF32(78), 1.5f);
    EXPECT_EQ(b.GetF32(82), 25.0f);
    // The second alarm level is twice the first, 2 x 25.
    EXPECT_EQ(b.GetF32(86), 50.0f);

    CLibraryCompound terminator;
    // Packs a default compound into the buffer already used, so the zero at offset 46 also shows
    // that the earlier 1.0 was overwritten.
    terminator.PackRecord(r);
    CByteBlock t(r, sizeof r);
    EXPECT_EQ(t.GetText(0, 20), "");
    EXPECT_EQ(t.GetU8(21), 1);
    EXPECT_EQ(t.GetU8(22), 0);
    EXPECT_EQ(t.GetU8(23), 3);
    EXPECT_EQ(t.GetF32(46), 0.0f); // no second point
}

TEST(LibraryCompound, InstrumentRecordReadsBackThroughTheLinkCodec)
{
    CLibraryCompound c;
    // Averaging is off while the run count is 7, so the record has to carry 1 and not 7.
    c.SetFields("Toluene", 0.5f, 99.99f, 1, 0, 7, 2.5f, 12.0f, kCalibrateLargest, 0);
    c.AddFitPoint(40.0f, 2.0f);
    uint8_t r[CLibraryCompound::kRecordSize];
    c.PackRecord(r);
    CCompoundRecord decoded;
    ASSERT_EQ(CCompoundRecord::Decode(r, sizeof r, decoded), 1);
    EXPECT_EQ(decoded.name, "Toluene");
    EXPECT_EQ(decoded.averagingRuns, 1); // averaging off
    EXPECT_EQ(decoded.curveType, 0);
    EXPECT_TRUE(decoded.IsCalibrationCompound());
    EXPECT_EQ(decoded.calibrationConc, 2.5f);
    EXPECT_FLOAT_EQ(decoded.retentionTime, 99.9f); // tenths, truncated
    EXPECT_EQ(decoded.window, 12.0f);
    EXPECT_EQ(decoded.pointConc[1], 2.0f);
    EXPECT_EQ(decoded.pointArea[1], 40.0f);
    // Pairs beyond the stored points are filled with zeros.
    EXPECT_EQ(decoded.pointArea[2], 0.0f);
    EXPECT_EQ(decoded.alarmLevel, 0.5f);
    EXPECT_EQ(decoded.alarmLevel2, 1.0f);
    // Encoding the decoded record gives the same bytes.
    auto again = decoded.Encode();
    // Equal bytes show that the codec loses nothing PackRecord wrote, so a change to the layout
    // has to be made on both sides.
    EXPECT_EQ(std::memcmp(again.data(), r, sizeof r), 0);
}
