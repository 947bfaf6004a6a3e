// The review listings, compound history and report lines, without widgets.

#include "ReviewFiles.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"
#include "print/PrinterString.h"
#include "review/CompoundHistory.h"
#include "review/CompoundHistoryData.h"
#include "review/LogListing.h"
#include "review/ReviewReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Read in binary so that line ends compare byte for byte. A file that cannot be opened gives an
// empty string, which then fails the caller's comparison.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and the
// next line of a test can already read it. A failed write is not reported.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The entry is not const because it reads its file when a text is first wanted; after this call
// its status and alarm peak are filled in as well.
std::vector<CString> Cells(LogListEntry& entry)
{
    std::vector<CString> cells;
    for (int i = 0; i < LogListEntry::kColumnCount; ++i)
        cells.push_back(entry.GetColumnText(i));
    return cells;
}

TEST(LogListEntryTest, AnalysisCellsFollowTheirFormats)
{
    TempDir dir;
    ReviewAnalysis fields;
    fields.column = 1;
    fields.detector = 0;
    fields.channel = 1;
    // The count cell expected below is 44 for these 300 peaks, that is 300 - 256: the count shown
    // wraps at one byte.
    for (int i = 0; i < 300; ++i)
        fields.peaks.push_back({ "Benzene", 1, 1, 1 });
    ASSERT_TRUE(WriteReviewAnalysis(dir.File("RUN1.ECD"), fields));

    LogListEntry entry(dir.File("RUN1.ECD"));
    EXPECT_FALSE(entry.IsRead());
    // Column 1 shows as B, detector 0 as ECD and channel 1 as Cal. The blanks are part of the
    // texts, as the cells are padded to fixed widths: the tag to 10 characters, the assay to 15.
    const std::vector<CString> expected = { "RUN1.ECD", "Mar 05, 26", "14:07", "     SITE1", "   PX-0042", " B ", "ECD",
        "           BTEX", "  44 ", "     Cal" };
    EXPECT_EQ(Cells(entry), expected);
    EXPECT_EQ(entry.status, 1);
}

TEST(LogListEntryTest, AlarmPeakSetsTheAlarmStatus)
{
    TempDir dir;
    ReviewAnalysis fields;
    // Toluene and Xylene carry different alarm bits and either one counts. The entry keeps the
    // first alarm peak in list order, here Toluene.
    fields.peaks
        = { { "Benzene", 1, 1, 1 }, { "Toluene", 9, 1, 1, CPeak::kAlarm2 }, { "Xylene", 9, 1, 1, CPeak::kAlarm } };
    ASSERT_TRUE(WriteReviewAnalysis(dir.File("A.PID"), fields));
    LogListEntry entry(dir.File("A.PID"));
    EXPECT_EQ(entry.GetColumnText(9), "   ALARM");
    EXPECT_EQ(entry.alarmPeak.GetName(), "Toluene");
}

TEST(LogListEntryTest, TvocEntryCells)
{
    TempDir dir;
    ASSERT_TRUE(WriteReviewVoc(dir.File("T.VOC"), 12.5f, 2));
    LogListEntry entry(dir.File("T.VOC"));
    std::vector<CString> cells = Cells(entry);
    // A TVOC entry shows its reading where an analysis shows its tag, and has a fixed text for
    // column and assay. Its peak count is 0, and status 2 reads as ALARM.
    EXPECT_EQ(cells[3], "  12.5 PPM");
    EXPECT_EQ(cells[5], "TVOC");
    EXPECT_EQ(cells[6], "PID");
    EXPECT_EQ(cells[7], "           TVOC");
    EXPECT_EQ(cells[8], "   0 ");
    EXPECT_EQ(cells[9], "   ALARM");
}

// Two failures are told apart. A file that opens but holds no record gives "?" cells and "Bad
// file" without a message; a file that cannot be opened gives "?" in the status cell too and one
// message to the user.
TEST(LogListEntryTest, FilesThatAreNotRecordsGetRowsThatSaySo)
{
    TempDir dir;
    ScriptedUiServices ui;
    WriteBytes(dir.File("JUNK.PID"), "This is not an analysis at all");
    WriteBytes(dir.File("EMPTY.ECD"), "");
    WriteBytes(dir.File("BAD.VOC"), "Gravik  V 1.0 ");
    for (const char* name : { "JUNK.PID", "EMPTY.ECD", "BAD.VOC" }) {
        LogListEntry entry(dir.File(name));
        EXPECT_EQ(entry.GetColumnText(0), name);
        EXPECT_EQ(entry.GetColumnText(1), "?");
        EXPECT_EQ(entry.GetColumnText(9), "Bad file");
    }
    EXPECT_TRUE(ui.messages.empty());

    // Two cells are asked for but only one message comes, so the entry remembers the failed read
    // and does not try again for each cell.
    LogListEntry missing(dir.File("GONE.PID"));
    EXPECT_EQ(missing.GetColumnText(3), "?");
    EXPECT_EQ(missing.GetColumnText(9), "?");
    ASSERT_EQ(ui.messages.size(), 1u); // once per entry
    EXPECT_EQ(ui.messages[0].text, "Could not open file: " + dir.File("GONE.PID") + "!");
}

TEST(LogListingTest, FillListsByDisplayModeWithoutReading)
{
    TempDir dir;
    ReviewAnalysis fields;
    ASSERT_TRUE(WriteReviewAnalysis(dir.File("B.PID"), fields));
    ASSERT_TRUE(WriteReviewAnalysis(dir.File("A.ECD"), fields));
    ASSERT_TRUE(WriteReviewAnalysis(dir.File("a.pid"), fields));
    ASSERT_TRUE(WriteReviewVoc(dir.File("C.VOC"), 1));
    WriteBytes(dir.File("notes.txt"), "x");

    LogListing listing;
    listing.Fill(dir.Path().string(), "GC & TVOC");
    std::vector<CString> names;
    for (const LogListEntry& e : listing.Entries()) {
        names.push_back(ReviewFileName(e.path));
        EXPECT_FALSE(e.IsRead());
    }
    // The extensions come in the order PID, ECD, VOC, with byte order inside each, so "B.PID"
    // stands before "a.pid" (0x42 before 0x61). The extension matches in either case, and
    // notes.txt is left out.
    EXPECT_EQ(names, (std::vector<CString> { "B.PID", "a.pid", "A.ECD", "C.VOC" }));
    // Each Fill replaces what the listing held: the counts are 1 and then 3, not sums, and an
    // empty directory leaves it empty.
    listing.Fill(dir.Path().string(), "TVOC");
    EXPECT_EQ(listing.GetCount(), 1);
    listing.Fill(dir.Path().string(), "GC");
    EXPECT_EQ(listing.GetCount(), 3);
    TempDir empty;
    listing.Fill(empty.Path().string(), "GC & TVOC");
    EXPECT_TRUE(listing.IsEmpty());
}

TEST(LogListingTest, FillTakesRegularFilesAndLinksToThemInByteOrder)
{
    TempDir dir;
    // Names that share their first eight bytes, shorter ones, bytes above
    // 0x7F; a directory, a link to a file and a dangling link with the
    // extension.
    const std::vector<std::string> files = { "RUN00001B.PID", "RUN00001A.PID", "RUN00001.PID", "Z.PID", "A.PID",
        "RUN0000.PID", "\xC3\xA9T\xC3\xA9.PID", "run00001.PID", "2.PID", "10.PID", "Z.PID.PID" };
    // One byte of content is enough, as Fill goes by name and file type and does not read the
    // files.
    for (const std::string& f : files)
        WriteBytes(dir.File(f), "x");
    // The directory and the dangling link must not be listed although their extension fits;
    // LINK.PID must be, since it leads to a regular file.
    std::filesystem::create_directory(dir.File("FOLDER.PID"));
    std::filesystem::create_symlink(dir.File("A.PID"), dir.File("LINK.PID"));
    std::filesystem::create_symlink(dir.File("NONE"), dir.File("DANGLING.PID"));

    LogListing listing;
    listing.Fill(dir.Path().string(), "GC");
    std::vector<CString> names;
    for (const LogListEntry& e : listing.Entries())
        names.push_back(ReviewFileName(e.path));
    std::vector<CString> expected(files.begin(), files.end());
    expected.push_back("LINK.PID");
    // In byte order "10.PID" comes before "2.PID", "RUN0000.PID" before "RUN00001.PID" because '.'
    // is below '1', and the names that begin with 0xC3 come last.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

TEST(LogListingTest, SortComparesCellTextsThenPaths)
{
    TempDir dir;
    ReviewAnalysis fields;
    const struct
    {
        const char* name;
        int month;
        const char* tag;
    } files[] = { { "1.PID", 1, "b" }, { "2.PID", 4, "B" }, { "3.PID", 1, "a" }, { "4.PID", 12, "c" } };
    for (const auto& f : files) {
        fields.time = CQuelTime(2026, f.month, 10, 8, 0, 0);
        fields.tag = f.tag;
        ASSERT_TRUE(WriteReviewAnalysis(dir.File(f.name), fields));
    }
    LogListing listing;
    listing.Fill(dir.Path().string(), "GC");
    // Sorts a fresh list of the four indexes by one column and gives back the file names. Fill put
    // the files in name order, so index 0 is 1.PID and index 3 is 4.PID.
    auto sorted = [&](int column) {
        std::vector<int> order = { 0, 1, 2, 3 };
        EXPECT_TRUE(listing.Sort(order, column));
        std::vector<CString> names;
        for (int i : order)
            names.push_back(ReviewFileName(listing.At(i).path));
        return names;
    };
    // Month names sort as text: Apr, Dec, Jan; equal dates by path.
    EXPECT_EQ(sorted(1), (std::vector<CString> { "2.PID", "4.PID", "1.PID", "3.PID" }));
    // Tags without regard to case, "b" and "B" then by path.
    EXPECT_EQ(sorted(3), (std::vector<CString> { "3.PID", "1.PID", "2.PID", "4.PID" }));

    // Index 7 lies outside the four entries. Sort still returns true, and the order stays as it
    // was given.
    std::vector<int> outside = { 7, 0 };
    EXPECT_TRUE(listing.Sort(outside, 1));
    EXPECT_EQ(outside, (std::vector<int> { 7, 0 }));
}

TEST(LogListingTest, SortStopsWhenProgressSaysSo)
{
    TempDir dir;
    ReviewAnalysis fields;
    for (const char* name : { "1.PID", "2.PID", "3.PID" })
        ASSERT_TRUE(WriteReviewAnalysis(dir.File(name), fields));
    LogListing listing;
    listing.Fill(dir.Path().string(), "GC");
    std::vector<int> order = { 2, 1, 0 };
    // The callback asks for a stop once done reaches 2. An interrupted sort returns false and must
    // leave the order untouched, never half sorted. Entries are read in the order given, 2, 1, 0,
    // so entry 0 has not been read when the sort stops.
    EXPECT_FALSE(listing.Sort(order, 1, [](int done, int) { return done < 2; }));
    EXPECT_EQ(order, (std::vector<int> { 2, 1, 0 }));
    EXPECT_FALSE(listing.At(0).IsRead());
}

// A comma, a quote, a line feed or a carriage return puts a field in quotes, and a quote inside it
// is doubled. Blanks alone do not, so padded cells are written as they are.
TEST(LogListingTest, LogFileQuotesFieldsThatWouldBreakARow)
{
    const struct
    {
        CString field;
        CString written;
    } cases[] = {
        { "plain", "plain" },
        { "a,b", "\"a,b\"" },
        { "say \"hi\"", "\"say \"\"hi\"\"\"" },
        { "two\nlines", "\"two\nlines\"" },
        { "cr\rhere", "\"cr\rhere\"" },
        { "  padded  ", "  padded  " },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogListing::LogFileLine({ c.field, "x" }), c.written + ",x\n") << c.field;

    TempDir dir;
    ReviewAnalysis fields;
    fields.tag = "N,1";
    fields.assay = "Q\"A";
    ASSERT_TRUE(WriteReviewAnalysis(dir.File("R.PID"), fields));
    LogListing listing;
    listing.Fill(dir.Path().string(), "GC");
    ASSERT_EQ(LogListing::SaveLogFile(dir.File("out.LOG"), listing.Entries()), 1);
    // The row starts with the date, without the file name column. Cells keep their list padding
    // inside the quotes: the assay Q"A is filled up to 15 characters first, and then its quote is
    // doubled.
    EXPECT_EQ(ReadAll(dir.File("out.LOG")),
        "\"Mar 05, 26\",14:07,\"       N,1\",   PX-0042, A ,PID,\"            Q\"\"A\",   0 ,  Sample\n");
}

TEST(LogListingTest, LogFileThatCannotBeCreatedWritesNothing)
{
    TempDir dir;
    std::vector<LogListEntry> entries;
    // Directories that do not exist are not made on the way; the result is 0, where a written file
    // gives 1.
    EXPECT_EQ(LogListing::SaveLogFile(dir.File("no/such/dir/x.LOG"), entries), 0);
}

// The list stays sorted and leaves out "Unknown" in any case. A new name is dropped when a listed
// name begins with it, case ignored. The check goes one way only, so the result depends on the
// order of arrival: "Benz" after "Benzene" is dropped, but "Xylene" after "Xyl" is added.
TEST(CompoundHistoryTest, NamesFollowTheUnknownAndPrefixRules)
{
    std::vector<CString> names;
    for (const char* name :
        { "Toluene", "Unknown", "UNKNOWN", "unknown", "Benzene", "Benz", "BENZENE", "Xyl", "Xylene" })
        CompoundHistory::AddCompoundName(names, name);
    // "Benz" and "BENZENE" begin "Benzene"; "Xylene" does not begin "Xyl".
    EXPECT_EQ(names, (std::vector<CString> { "Benzene", "Toluene", "Xyl", "Xylene" }));
}

TEST(CompoundHistoryTest, HistoryRowsFromSelectedAnalyses)
{
    TempDir dir;
    ReviewAnalysis one;
    one.peaks = { { "Benzene", 0.5f, 12, 3 }, { "Benzene", 2, 40, 9 }, { "benzene", 7, 1, 1 }, { "Unknown", 1, 1, 1 } };
    ReviewAnalysis two;
    two.tag = "SITE2";
    two.column = 3;
    two.peaks = { { "Benzene", 0.05f, 1500, 0.0005f, CPeak::kAlarm | CPeak::kCalibration }, { "Toluene", 3, 3, 3 } };
    ReviewAnalysis three; // not selected
    three.peaks = { { "Benzene", 9, 9, 9 }, { "Styrene", 9, 9, 9 } };
    ASSERT_TRUE(WriteReviewAnalysis(dir.File("1.PID"), one));
    ASSERT_TRUE(WriteReviewAnalysis(dir.File("2.PID"), two));
    ASSERT_TRUE(WriteReviewAnalysis(dir.File("3.PID"), three));
    std::vector<LogListEntry> entries = { LogListEntry(dir.File("1.PID")), LogListEntry(dir.File("2.PID")),
        LogListEntry(dir.File("3.PID")), LogListEntry(dir.File("missing.PID")) };
    // The fourth entry is selected but has no file behind it; it must add neither names nor rows.
    entries[0].selected = entries[1].selected = entries[3].selected = 1;

    EXPECT_EQ(CompoundHistory::CompoundNames(entries), (std::vector<CString> { "Benzene", "Toluene" }));
    // Each matching peak gives a row, so the first file gives two. Here case counts, unlike in the
    // name list: the "benzene" peak of 7 ppm gives no row. With the one from the second file that
    // makes three.
    std::vector<CompoundHistoryRow> rows = CompoundHistory::Build(entries, "Benzene");
    ASSERT_EQ(rows.size(), 3u);
    auto cells = [](const CompoundHistoryRow& row) {
        std::vector<CString> c;
        for (int i = 0; i < CompoundHistoryRow::kColumnCount; ++i)
            c.push_back(row.GetColumnText(i));
        return c;
    };
    EXPECT_EQ(cells(rows[0]),
        (std::vector<CString> {
            "Mar 05, 26", "14:07", "     SITE1", "   500 PPB", "   3.000", "    12.0", " A ", "PID", "Sample" }));
    EXPECT_EQ(rows[1].GetColumnText(0), rows[0].GetColumnText(0));
    EXPECT_EQ(rows[1].GetColumnText(1), rows[0].GetColumnText(1));
    EXPECT_EQ(rows[1].GetColumnText(3), "  2.00 PPM");
    // The second file's peak has both the alarm and the calibration bit, and Cal is what shows.
    // Column 3 reads VOC, and the height of 0.0005 is small enough to be left blank.
    EXPECT_EQ(cells(rows[2]),
        (std::vector<CString> {
            "Mar 05, 26", "14:07", "     SITE2", " 50.00 PPB", "", "    1500", "VOC", "PID", "Cal" }));
    EXPECT_TRUE(CompoundHistory::Build(entries, "").empty());
}

TEST(CompoundHistoryTest, TextsAndTheirTextSort)
{
    // Values below 1 ppm are shown in PPB, so 0.05 becomes 50.00 PPB. Larger numbers drop their
    // decimals, and each text is 10 characters wide, which keeps the columns straight.
    const struct
    {
        float ppm;
        const char* text;
    } concs[] = { { 0.5f, "   500 PPB" }, { 0.05f, " 50.00 PPB" }, { 2, "  2.00 PPM" }, { 150, "   150 PPM" },
        { 1.5f, "  1.50 PPM" } };
    for (const auto& c : concs)
        EXPECT_EQ(CompoundHistoryRow::ConcentrationText(c.ppm), c.text);
    // Texts are 8 wide, with fewer decimals as the number grows: 5 gets three, 99.94 one, 250
    // none. Values just under 0.001 on either side of zero stay blank. -12.25 is exact in a float,
    // so it is a true tie and prints as -12.2.
    const struct
    {
        float value;
        const char* text;
    } numbers[] = { { 0.0009f, "" }, { -0.0009f, "" }, { 5, "   5.000" }, { -12.25f, "   -12.2" },
        { 99.94f, "    99.9" }, { 250, "     250" } };
    for (const auto& n : numbers)
        EXPECT_EQ(CompoundHistoryRow::NumberText(n.value), n.text) << n.value;

    std::vector<CompoundHistoryRow> rows(2);
    rows[0].concentration = 0.05f; // " 50.00 PPB"
    rows[1].concentration = 1.5f; // "  1.50 PPM"
    // Column 3 sorts by its text, not its number. Both texts begin with a blank; then the second
    // blank of "  1.50 PPM" is below the '5' of " 50.00 PPB", so row 1 comes first although its
    // concentration is higher.
    EXPECT_EQ(CompoundHistory::SortOrder(rows, 3), (std::vector<int> { 1, 0 }));
}

TEST(CompoundHistoryDataTest, BarsFitAndHighlight)
{
    CompoundHistoryData data;
    data.SetBars({ 2, 8, 4, 6 }, true);
    ASSERT_EQ(data.GetRectCount(), 4);
    // The bars share a time axis of 1000, so four bars are 250 wide each and bar 1 covers 250 to
    // 500. The window reaches a tenth above the tallest bar, 8 * 1.1 = 8.8.
    EXPECT_FLOAT_EQ(data.GetRect(1).left, 250);
    EXPECT_FLOAT_EQ(data.GetRect(1).right, 500);
    EXPECT_FLOAT_EQ(data.GetRect(1).top, 8);
    EXPECT_FLOAT_EQ(data.GetRect(1).bottom, 0);
    EXPECT_FLOAT_EQ(data.GetWindow().top, 8.8f);
    EXPECT_EQ(data.GetHighlightedBar(), -1);
    // Only one bar is highlighted at a time; the later call takes over from the earlier one.
    data.HighlightBar(2);
    data.HighlightBar(3);
    EXPECT_EQ(data.GetHighlightedBar(), 3);
    EXPECT_EQ(data.CvtToTime(12.0f, 1), "");
    // The second argument decides the decimals: 12.5 reads "12" against 1000 and "12.500" against
    // 1, both 6 characters wide.
    EXPECT_EQ(data.CvtToSignal(12.5f, 1000), "    12");
    EXPECT_EQ(data.CvtToSignal(12.5f, 1), "12.500");
    EXPECT_EQ(data.GetSignalUnits(1), "PPM");
    // 499 / 250 is just under 2, so it still belongs to row 1. The right end is not part of the
    // last bar: 1000 gives -1.
    EXPECT_EQ(CompoundHistoryData::RowAtTime(499, 4), 1);
    EXPECT_EQ(CompoundHistoryData::RowAtTime(1000, 4), -1);
    data.SetBars({}, true);
    EXPECT_EQ(data.GetRectCount(), 0);
}

TEST(ReviewReportsTest, LogReportLines)
{
    TempDir dir;
    ReviewAnalysis fields;
    fields.peaks = { { "Benzene", 1, 1, 1, CPeak::kAlarm } };
    ASSERT_TRUE(WriteReviewAnalysis(dir.File("A.PID"), fields));
    ASSERT_TRUE(WriteReviewVoc(dir.File("B.VOC"), 3, 1));
    std::vector<LogListEntry> entries = { LogListEntry(dir.File("A.PID")), LogListEntry(dir.File("B.VOC")) };
    CPrinterString printer;
    ReviewReports::PrintLog(printer, entries);
    EXPECT_EQ(static_cast<std::string>(printer.GetPrintString()),
        std::string("\n"
                    "     Date and Time    Tag       Instrument Col Det Assay            Peaks Status        \n")
            + std::string(5, ' ') + std::string(std::strlen(ReviewReports::kLogHeader), '-')
            + "\n"
              "     Mar 05, 26 14:07      SITE1    PX-0042  A  PID            BTEX    1     ALARM \n"
              "               *** The compound Benzene caused the ALARM *** \n"
              "     Apr 02, 26 09:30       VOC1    PX-0042 TVOC PID            TVOC    0     ALARM \n"
              "               TVOC concentration 3.0 PPM \n");

    std::vector<LogListEntry> none;
    CPrinterString empty;
    ReviewReports::PrintLog(empty, none);
    // A log without entries still prints its heading.
    EXPECT_NE(empty.GetPrintString().find(ReviewReports::kLogHeader), CString::npos);
}

TEST(ReviewReportsTest, TitlesAndCompoundLines)
{
    CChromatogram analysis;
    // The title ends in a blank even without a file, which is why two blanks stand before the dash
    // once a name follows. The directory part of the name is dropped.
    EXPECT_EQ(ReviewReports::AnalysisTitle(analysis), "Orvane Analysis Report ");
    analysis.SetFileName("/data/site/RUN7.PID");
    EXPECT_EQ(ReviewReports::AnalysisTitle(analysis), "Orvane Analysis Report  - RUN7.PID");
    EXPECT_EQ(ReviewReports::CompoundTitle("Benzene"), "Orvane Compound Report - Benzene");

    // The fields not set here show their defaults in the expected line: the time Jan 01, 96 12:00,
    // column A, PID and Sample.
    CompoundHistoryRow row;
    row.tag = "T";
    row.concentration = 2;
    row.height = 5;
    row.area = 50;
    CPrinterString printer;
    ReviewReports::PrintCompound(printer, { row });
    const CString text = printer.GetPrintString();
    EXPECT_NE(
        text.find("     Jan 01, 96 12:00          T   2.00 PPM    5.000     50.0  A  PID Sample \n"), CString::npos)
        << text;
}

} // namespace
