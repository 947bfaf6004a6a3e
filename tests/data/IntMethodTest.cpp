/*
 * Checks an integration method that keeps two sets of slopes and minimum height, one automatic and
 * one manual, with the mode choosing which set the generic accessors and the printout use. The
 * archive and print tests start from Distinct(), whose values differ from one another, so that a
 * mixed-up field shows.
 */
#include "data/IntMethod.h"

#include "ArchiveKinds.h"
#include "RecordingPrinter.h"

#include <gtest/gtest.h>

namespace {

TEST(IntMethod, NewObjectsCompareEqualUntilOneValueChanges)
{
    CIntMethod a, b;
    EXPECT_TRUE(a == b);
    ASSERT_EQ(a.GetMode(), 1);
    a.SetManualSlopeUp(0.5f);
    EXPECT_TRUE(a != b) << "a manual value counts even in automatic mode";
    EXPECT_EQ(a.GetSlopeUp(), 0.1f) << "automatic mode still reads the automatic value";
}

TEST(IntMethod, SetModeRules)
{
    struct Case
    {
        // The returned value is the mode before the call, so it equals start in each row.
        // Arguments 0 and 1 set the mode, 2 flips it, and 7 or 255 leave it as it was.
        unsigned char start, argument, returned, after;
    };
    const Case cases[] = {
        { 1, 0, 1, 0 },
        { 0, 1, 0, 1 },
        { 1, 2, 1, 0 },
        { 0, 2, 0, 1 },
        { 1, 7, 1, 1 },
        { 0, 7, 0, 0 },
        { 0, 255, 0, 0 },
    };
    for (const Case& c : cases) {
        CIntMethod m;
        m.SetMode(c.start);
        EXPECT_EQ(m.SetMode(c.argument), c.returned) << int(c.start) << " then " << int(c.argument);
        EXPECT_EQ(m.GetMode(), c.after) << int(c.start) << " then " << int(c.argument);
    }
    CIntMethod m;
    m.SetMode(2);
    m.SetMode(2);
    EXPECT_EQ(m.GetMode(), 1) << "toggling twice restores the mode";
}

TEST(IntMethod, ModeSelectsWhichValuesTheGenericAccessorsReach)
{
    CIntMethod m;
    // A new object is in mode 1, so these three calls fill the automatic set; after SetMode(0) the
    // same setters fill the manual set and must leave the first one alone.
    m.SetSlopeUp(1.0f);
    m.SetSlopeDown(2.0f);
    m.SetMinHeight(3.0f);
    m.SetMode(0);
    m.SetSlopeUp(4.0f);
    m.SetSlopeDown(5.0f);
    m.SetMinHeight(6.0f);
    EXPECT_EQ(m.GetAutoSlopeUp(), 1.0f);
    EXPECT_EQ(m.GetAutoSlopeDown(), 2.0f);
    EXPECT_EQ(m.GetAutoMinHeight(), 3.0f);
    EXPECT_EQ(m.GetManualSlopeUp(), 4.0f);
    EXPECT_EQ(m.GetManualSlopeDown(), 5.0f);
    EXPECT_EQ(m.GetManualMinHeight(), 6.0f);
    EXPECT_EQ(m.GetSlopeUp(), 4.0f);
    m.SetMode(1);
    EXPECT_EQ(m.GetSlopeDown(), 2.0f);
    EXPECT_EQ(m.GetMinHeight(), 3.0f);
}

// The slopes and heights go through the setters that name their set, so the mode chosen here does
// not decide where they land.
CIntMethod Distinct()
{
    CIntMethod m;
    m.SetFilterLevel(2);
    m.SetMode(0);
    m.SetMinArea(1.5f);
    m.SetManualMinHeight(0.3f);
    m.SetManualSlopeUp(0.7f);
    m.SetManualSlopeDown(0.9f);
    m.SetAutoMinHeight(1.1f);
    m.SetAutoSlopeUp(1.3f);
    m.SetAutoSlopeDown(1.7f);
    m.SetIntDelay(42);
    return m;
}

class IntMethodArchive : public ::testing::TestWithParam<ArchiveKind>
{ };

TEST_P(IntMethodArchive, RoundTripsEveryField)
{
    // Comparison also covers manual values while the mode is automatic, so the archive has to
    // carry the set that is not in use as well.
    for (unsigned char mode : { 0, 1 }) {
        CIntMethod written = Distinct();
        written.SetMode(mode);
        ArchiveRoundTrip trip(GetParam());
        CQuelArchive& in = trip.WriteThenRead([&](CQuelArchive& out) { written.ArchiveOut(out); });
        CIntMethod read;
        read.ArchiveIn(in);
        EXPECT_TRUE(read == written) << "mode " << int(mode);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, IntMethodArchive, ::testing::Values(ArchiveKind::File, ArchiveKind::String),
    [](const auto& info) { return ArchiveKindName(info.param); });

TEST(IntMethod, ModeWordIsCaseSensitive)
{
    CArchiveString out;
    CIntMethod().ArchiveOut(out);
    CString text = out.GetString();
    size_t at = text.find("\"Automatic\"");
    ASSERT_NE(at, CString::npos);
    // The search finds the opening quote, so at + 1 is the capital A. A new object starts in mode
    // 1; ending in 0 shows that an unknown word is read as manual rather than skipped.
    text.replace(at + 1, 1, "a");
    CArchiveString in(text);
    CIntMethod read;
    read.ArchiveIn(in);
    EXPECT_EQ(read.GetMode(), 0);
}

TEST(IntMethod, PrintShowsTheValuesOfItsMode)
{
    CIntMethod m = Distinct();
    // The printed filter level is one higher than the stored one: 3 appears as 4 below.
    m.SetFilterLevel(3);
    RecordingPrinter p;
    m.Print(p);
    const std::vector<std::string> expected = {
        "INTEGRATION METHOD:\n",
        "Manual Integration\n",
        "SlopeUp     \t0.7    mV/S\n",
        "SlopeDown   \t0.9    mV/S\n",
        "Min Height  \t0.3    mV\n",
        "Min Area    \t1.5    mVS\n",
        "FilterLevel\t4\n",
        "Delay    \t42 Sec\n",
    };
    EXPECT_EQ(p.Texts(), expected);
    // The extra entry is the closing blank space, which Texts() leaves out because it has no text.
    ASSERT_EQ(p.Entries().size(), expected.size() + 1);
    EXPECT_EQ(p.Entries()[0].kind, RecordingPrinter::Kind::Bold);
    EXPECT_EQ(p.Entries()[0].indent, 0);
    EXPECT_EQ(p.Entries()[1].indent, 5);
    EXPECT_EQ(p.Entries().back().kind, RecordingPrinter::Kind::Blank);
    EXPECT_EQ(p.Entries().back().lines, 0.5f);

    // Without clearing, the second printout would follow the first and the indexes below would
    // still point at the manual lines.
    p.Clear();
    m.SetMode(1);
    m.Print(p);
    EXPECT_EQ(p.Texts()[1], "Automatic Integration\n");
    EXPECT_EQ(p.Texts()[2], "SlopeUp     \t1.3    mV/S\n");
    EXPECT_EQ(p.Texts()[4], "Min Height  \t1.1    mV\n");
}

} // namespace
