// The analysis report pieces printed by the chromatogram and its peaks.

#include "data/Chromatogram.h"

#include "RecordingPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Kind = RecordingPrinter::Kind;

// Start and end are put one second either side of rt, so a test names just the values its printed
// row shows. The status is a bit mask, so several flags can be joined with |.
CPeak MakePeak(const char* name, float conc, float area, float height, float rt, unsigned char status)
{
    CPeak p;
    p.SetName(name);
    p.SetConcentration(conc);
    p.SetArea(area);
    p.SetHeight(height);
    p.SetRetentionTime(rt);
    p.SetStartTime(rt - 1);
    p.SetEndTime(rt + 1);
    p.SetStatus(status);
    return p;
}

// Gives every header field printed by the results section its own value, so two swapped fields
// would show. It sets no notes and adds no peaks; a test that wants those sections adds them
// itself.
CChromatogram MakeReport()
{
    CChromatogram c;
    c.SetTime(CQuelTime(2003, 7, 4, 16, 5, 9));
    c.SetInstrument("Peregrix 12");
    c.SetDetector(1);
    c.SetColumn(2);
    c.SetResultNumber(321);
    c.SetTag("Well 7");
    c.SetColumnTemp(41.3f);
    c.SetDetectorTemp(60.0f);
    c.SetAmbientTemp(18.5f);
    return c;
}

TEST(PeakPrint, HeaderLines)
{
    RecordingPrinter p;
    CPeak::PrintHeader(&p);
    // An assertion rather than an expectation, because the lines below index the two entries
    // directly.
    ASSERT_EQ(p.Entries().size(), 2u);
    EXPECT_EQ(p.Entries()[0].kind, Kind::Plain);
    EXPECT_EQ(p.Entries()[0].text, " # Name                \t\tConc \tArea  \tHeight\tR.T.\tStatus \n");
    EXPECT_EQ(p.Entries()[1].kind, Kind::Underline);
    EXPECT_EQ(
        p.Entries()[1].text, "                       \t\t(PPM)\t(mVS) \t (mV) \t (S)                              ");
    EXPECT_EQ(p.Entries()[1].indent, 5);
}

TEST(PeakPrint, RowsByConcentrationDecimalsAndStatus)
{
    struct Case
    {
        CPeak peak;
        int number;
        const char* line;
    };
    // The decimals shrink as a value grows, which keeps the columns in width: area 5.5 prints as
    // 5.500, 50 as 50.0 and 1234 as 1234. A concentration of 0.0005 leaves its column blank, while
    // 0.001 still prints. One status word is shown even when two bits are set: ALARM goes before
    // ALARM2, and ALARM2 before Cal.
    const Case cases[] = {
        { MakePeak("Benzene", 12.34f, 5.5f, 2.25f, 10.0f, CPeak::kAlarm | CPeak::kAlarm2), 1,
            " 1 Benzene                  \t   12.3\t  5.500\t   2.250\t   10.0\t ALARM\n" },
        { MakePeak("Unknown", 0.0005f, 50.0f, 150.0f, 31.5f, 0), 3,
            " 3 Unknown                  \t       \t   50.0\t     150\t   31.5\t      \n" },
        { MakePeak("Toluene", 0.001f, 1234.0f, 99.9f, 40.0f, CPeak::kCalibration), 4,
            " 4 Toluene                  \t  0.001\t   1234\t    99.9\t   40.0\t   Cal\n" },
        { MakePeak("Xylene", 150.0f, 1.0f, 1.0f, 1.0f, CPeak::kAlarm2 | CPeak::kCalibration), 12,
            "12 Xylene                   \t    150\t  1.000\t   1.000\t    1.0\tALARM2\n" },
    };
    for (const Case& c : cases) {
        RecordingPrinter p;
        c.peak.Print(&p, c.number);
        ASSERT_EQ(p.Entries().size(), 1u);
        EXPECT_EQ(p.Entries()[0].text, c.line);
        EXPECT_EQ(p.Entries()[0].indent, 5);
        EXPECT_EQ(p.Entries()[0].kind, Kind::Plain);
    }
}

// The notes and the peak are there so that the empty output comes from the section mask of 0 and
// not from a lack of content.
TEST(ChromatogramPrint, NoSectionsPrintsNothingButSetsTheMargin)
{
    CChromatogram c = MakeReport();
    c.SetNotes("n");
    c.AddPeak(MakePeak("A", 1, 1, 1, 1, 0));
    RecordingPrinter p;
    c.Print(&p, 0);
    EXPECT_TRUE(p.Entries().empty());
    EXPECT_EQ(p.LeftMargin(), 5);
}

TEST(ChromatogramPrint, ResultsSection)
{
    CChromatogram c = MakeReport();
    RecordingPrinter p;
    c.Print(&p, CChromatogram::kPrintResults);
    // Date and time are two forms of the single SetTime value. Detector 1 prints as PID and column
    // 2 as the letter C.
    const std::vector<std::string> expected = {
        "RESULTS:\n",
        "Date     \tJul 04, 2003        \n",
        "Time     \t16:05:09            \n",
        "Instrument\tPeregrix 12         \n",
        "Detector \tPID                 \n",
        "Column   \tC\n",
        "Analysis#\t321       \n",
        "Tag      \tWell 7    \n",
        "Column Temp\t41.3   C\n",
        "Det Temp   \t60.0   C\n",
        "Ambient Temp\t18.5   C\n",
    };
    EXPECT_EQ(p.Texts(), expected);
    EXPECT_EQ(p.Entries()[0].kind, Kind::Bold);
    EXPECT_EQ(p.Entries()[0].indent, 0);
    // The range skips the bold heading at the front and the half-line gap at the back, which is an
    // entry but adds no string to Texts.
    EXPECT_TRUE(std::all_of(p.Entries().begin() + 1, p.Entries().end() - 1,
        [](const RecordingPrinter::Entry& e) { return e.indent == 5 && e.kind == Kind::Plain; }));
    EXPECT_EQ(p.Entries().back().kind, Kind::Blank);
    EXPECT_EQ(p.Entries().back().lines, 0.5f);

    c.SetDetector(0);
    // The recorder collects across Print calls; without clearing it, index 4 would still be the
    // PID line of the first report.
    p.Clear();
    c.Print(&p, CChromatogram::kPrintResults);
    EXPECT_EQ(p.Texts()[4], "Detector \tECD                 \n");
}

// Section headings are the bold entries, so this list gives the sections in the order they were
// printed.
std::vector<std::string> BoldTexts(const RecordingPrinter& p)
{
    std::vector<std::string> bold;
    for (const auto& e : p.Entries())
        if (e.kind == Kind::Bold)
            bold.push_back(e.text);
    return bold;
}

TEST(ChromatogramPrint, FullReportOrderAndMethodStateLine)
{
    CChromatogram c = MakeReport();
    // Covers a percent sign, an empty middle line and a closing line break. The last break ends
    // the third line and does not start a fourth, so the next heading follows at once.
    c.SetNotes("first 100%\r\n\r\nthird\r\n");
    c.AddPeak(MakePeak("Benzene", 1, 2, 3, 4, 0));
    RecordingPrinter p;
    // 31 is 1 + 2 + 4 + 8 + 16, all five section bits, and five headings come out.
    c.Print(&p, 31);
    EXPECT_EQ(BoldTexts(p),
        (std::vector<std::string> {
            "RESULTS:\n", "METHOD:\n", "INTEGRATION METHOD:\n", "NOTES:\n", "PEAK REPORT:\n" }));
    auto texts = p.Texts();
    auto notes = std::find(texts.begin(), texts.end(), "NOTES:\n");
    ASSERT_NE(notes, texts.end());
    EXPECT_EQ(notes[1], "first 100%\n") << "notes are printed as text, not as a format";
    EXPECT_EQ(notes[2], "\n");
    EXPECT_EQ(notes[3], "third\n");
    EXPECT_EQ(notes[4], "PEAK REPORT:\n");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "PID State    \tHigh Sense\n"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "ECD State    \tHigh Sense\n"), 0);

    // The same mask with no notes: the NOTES heading goes too, although its bit is still set.
    c.SetDetector(0);
    c.SetNotes("");
    p.Clear();
    c.Print(&p, 31);
    texts = p.Texts();
    // Both state lines start with a three-letter detector name and a space, so "State" is found at
    // position 4 in either of them.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.find("State") == 4; }), 0)
        << "an ECD analysis prints no state line";
    EXPECT_EQ(BoldTexts(p),
        (std::vector<std::string> { "RESULTS:\n", "METHOD:\n", "INTEGRATION METHOD:\n", "PEAK REPORT:\n" }));

    p.Clear();
    // With an empty peak list even the heading and the column header are left out.
    CChromatogram noPeaks = MakeReport();
    noPeaks.Print(&p, CChromatogram::kPrintPeaks);
    EXPECT_TRUE(p.Entries().empty());
}

TEST(ChromatogramPrint, PeakReportLeavesOutSmallPeaksAndNumbersByListPosition)
{
    CChromatogram c = MakeReport();
    // The bound is inclusive: area 0.9 is dropped and 1.0 stays. The rows keep their list numbers
    // 2 and 3 instead of being renumbered from 1.
    c.SetMinArea(1.0f);
    c.AddPeak(MakePeak("Small", 0, 0.9f, 1, 5, 0));
    c.AddPeak(MakePeak("Edge", 0, 1.0f, 1, 6, 0));
    c.AddPeak(MakePeak("Big", 0, 20.0f, 1, 7, 0));
    RecordingPrinter p;
    c.Print(&p, CChromatogram::kPrintPeaks);
    auto texts = p.Texts();
    ASSERT_EQ(texts.size(), 5u) << "heading, two header lines, two peaks";
    EXPECT_EQ(texts[0], "PEAK REPORT:\n");
    EXPECT_EQ(texts[3].substr(0, 8), " 2 Edge ");
    EXPECT_EQ(texts[4].substr(0, 7), " 3 Big ");
}

} // namespace
