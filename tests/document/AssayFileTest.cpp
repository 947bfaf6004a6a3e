// The assay record and assay files: the blocks written, the reading rules,
// the ".APP" rule, embedded and older sample chromatograms, failures.

#include "DocumentTestSupport.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"
#include "document/GravikDoc.h"
#include "quelio/ArchiveFile.h"
#include "quelio/ArchiveString.h"

#include <gtest/gtest.h>

#include <iterator>

#include <cmath>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Runs assay records through CGravikDoc in both directions and compares what comes back. SaveAssay
// and OpenAssay work on files in a temporary directory, ArchiveOut and ArchiveIn on strings. Where
// a normal save would not give the wanted content, WriteRecord lets a test compose the record
// block by block, with wrong counts, duplicate names or older blocks. FillAssay and SampleAnalysis
// give tables and detectors differing values, so that mixed-up data shows. Documents report
// through the fixture's message lists, which the tests read after the call.
CString ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return CString(s.str());
}

// Collects the header names in file order by searching for a line break followed by "[", then for
// "]" and a line break. In "\r\n[RawData]\r\n" the header starts at 0 and its end is at 10, so the
// name is the 7 characters from position 3.
std::vector<CString> BlockNames(const CString& text)
{
    std::vector<CString> names;
    size_t at = 0;
    while ((at = text.find("\r\n[", at)) != CString::npos) {
        size_t end = text.find("]\r\n", at);
        if (end == CString::npos)
            break;
        names.push_back(CString(text.substr(at + 3, end - at - 3)));
        // The search resumes at the closing bracket, not after its line break, because in an empty
        // block that same line break also opens the next header.
        at = end;
    }
    // A header at the very start has no line break before it, so the loop misses it. It goes to
    // the front to keep file order: in "[Assay Notes]" the bracket is at 12, which gives 11
    // characters from position 1.
    if (text.rfind("[", 0) == 0)
        names.insert(names.begin(), CString(text.substr(1, text.find(']') - 1)));
    return names;
}

// Returns void because the ASSERT macros leave the function they stand in with a plain return.
void WriteRecord(const std::string& path, const std::function<void(CQuelArchive&)>& write)
{
    CArchiveFile out;
    ASSERT_EQ(out.Open(path.c_str(), 0x1001), 1);
    write(out);
    // Closed before returning, since the test opens the same path next.
    ASSERT_EQ(out.Close(), 1);
}

CString AssayText(CGravikDoc& doc)
{
    CArchiveString out;
    doc.ArchiveOut(out);
    return out.GetString();
}

// Gives the detectors different sample ranges: 0 to 2793 for detector 0 and 1000 to 3793 for
// detector 1. Callers also pass differing peak counts, so a swapped or stale sample is noticed.
CChromatogram SampleAnalysis(int detector, int peaks)
{
    CChromatogram c;
    std::vector<int32_t> samples;
    for (int i = 0; i < 400; ++i)
        samples.push_back(1000 * detector + i * 7);
    c.SetData(static_cast<int>(samples.size()), samples.data(), 399);
    c.SetDetector(static_cast<unsigned char>(detector));
    for (int i = 0; i < peaks; ++i)
        c.AddPeak(MakePeak(20.0f + 10.0f * static_cast<float>(i), 100.0f));
    return c;
}

// An assay with something in every table.
void FillAssay(CGravikDoc& doc)
{
    doc.SetNotes("Field assay\r\nsecond line");
    doc.SetWizardWindow(1.5f);
    doc.SetRefLibWindow(12.0f);
    doc.SetSerialNumber("PX-0815");
    for (int col = 0; col < 3; ++col)
        doc.SetColumnName(col, QuelFormat("Column %c", 'A' + col));
    for (int det = 0; det < 2; ++det) {
        for (int col = 0; col < 3; ++col) {
            // The calls below act on the selected detector and column, so both are selected before
            // anything is stored.
            doc.SetDetector(det);
            doc.SetColumn(col);
            CMethod method;
            // Methods are kept per column, not per detector. The second detector pass therefore
            // stores the same value again, which is why it depends on col alone.
            method.SetAnalysisTime(100.0f + static_cast<float>(col));
            doc.SetMethod(method);
            CIntMethod intMethod;
            // Integration methods are kept per detector and column; the six values 0, 1, 2, 10, 11
            // and 12 tell the tables apart.
            intMethod.SetMinArea(static_cast<float>(det * 10 + col));
            doc.SetIntMethod(intMethod);
            // Three entries in each of the 2 x 3 tables make 18 library entries, the number by
            // which the round trip expects the assay ID to rise.
            for (int k = 0; k < 3; ++k) {
                CLibraryCompound c = MakeCompound(QuelFormat("D%dC%dK%d", det, col, k), 50.0f + 10.0f * k);
                c.AddFitPoint(10.0f * (k + 1), 3.0f * (k + 1));
                doc.AddCompound(c);
                // The times fall (70, 69, 68) because reference libraries keep the order of
                // adding. Sorting them on reading would change the record.
                doc.AddRefCompound(MakeCompound(QuelFormat("Ref %d", k), 70.0f - k));
            }
        }
    }
    doc.SetDetector(1);
    doc.SetColumn(0);
}

} // namespace

// GoogleTest constructs the fixture anew for each test, so messages and busy counts come from that
// test alone. As members, the recorders also outlive the documents created in the test bodies.
class AssayFile : public ::testing::Test
{
protected:
    ScriptedUiServices ui;
    QuelMessageRecorder dataMessages;
    TempDir dir;
};

TEST_F(AssayFile, WholeAssayRoundTrips)
{
    CGravikDoc doc;
    FillAssay(doc);
    doc.GetECDSample() = SampleAnalysis(0, 2);
    doc.GetPIDSample() = SampleAnalysis(1, 3);
    // Differs from the selection FillAssay leaves (detector 1, column 0), so the checks after
    // saving show that this one was restored.
    doc.SetDetector(0);
    doc.SetColumn(2);
    std::string path = dir.File("FIELD.APP");
    ASSERT_EQ(doc.SaveAssay(CString(path)), 1);
    EXPECT_EQ(doc.IsModified(), 0);
    EXPECT_EQ(doc.GetAssayName(), path);
    EXPECT_EQ(doc.GetDetector(), 0); // selections restored
    EXPECT_EQ(doc.GetColumn(), 2);
    CString written = AssayText(doc);

    CGravikDoc back;
    // Opening has to clear the modified flag but leave the selection alone. Column 1 is neither
    // the default nor the column selected when the file was saved.
    back.SetModified(1);
    back.SetColumn(1);
    ASSERT_EQ(back.OpenAssay(CString(path)), 1);
    EXPECT_EQ(back.IsModified(), 0);
    EXPECT_EQ(back.GetColumn(), 1);
    EXPECT_EQ(back.GetDetector(), 1);
    // Every library entry read counts once more.
    EXPECT_EQ(back.GetAssayID(), doc.GetAssayID() + 18);
    EXPECT_EQ(back.GetNotes(), "Field assay\r\nsecond line");
    EXPECT_EQ(back.GetSerialNumber(), "PX-0815");
    EXPECT_EQ(back.GetECDSample().GetRawSamples(), doc.GetECDSample().GetRawSamples());
    EXPECT_EQ(back.GetPIDSample().GetRawSamples(), doc.GetPIDSample().GetRawSamples());
    EXPECT_EQ(back.GetECDSample().GetPeakCount(), 2);
    EXPECT_EQ(back.GetPIDSample().GetPeakCount(), 3);
    // The ID is part of the record and reading has raised it, so it must be set back before the
    // two texts can be equal.
    back.SetAssayID(doc.GetAssayID());
    EXPECT_EQ(AssayText(back), written);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(dataMessages.texts.empty());
}

// An assay file with values that are not numbers: they are not used (the
// fields keep finite values) and the user is told which.
TEST_F(AssayFile, ValuesThatAreNotNumbersAreNotUsedAndNamed)
{
    CGravikDoc doc;
    FillAssay(doc);
    const std::string path = dir.File("NAN.APP");
    ASSERT_EQ(doc.SaveAssay(CString(path)), 1);
    // Read and rewritten in binary mode so that the line ends stay "\r\n"; the edits below search
    // for '\r' to find the end of a value.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const size_t method = bytes.find("[Method C]");
    ASSERT_NE(method, std::string::npos);
    // 15 is the length of the quoted name with its trailing blank, so value points at the first
    // character of the number. Starting the search at the block header picks the time of column C,
    // not that of an earlier method.
    const size_t value = bytes.find("\"AnalysisTime\" ", method) + 15;
    bytes.replace(value, bytes.find('\r', value) - value, "nan");
    // Takes the first SlopeUp in the file, whichever block holds it; the check on the message
    // detail therefore names no block for it. The offset 10 again skips the quoted name and blank.
    const size_t slope = bytes.find("\"SlopeUp\" ");
    bytes.replace(slope + 10, bytes.find('\r', slope) - slope - 10, "inf");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened again.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    CGravikDoc back;
    ui.messages.clear();
    ASSERT_EQ(back.OpenAssay(CString(path)), 1);
    EXPECT_TRUE(std::isfinite(back.GetMethod(2).GetAnalysisTime()));
    // Two bad values give one message, with both named in its detail.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(
        ui.messages[0].text, QuelFormat("Some values in \"%s\" are not numbers and were not used!", path.c_str()));
    EXPECT_NE(ui.messages[0].detail.find("Method C: AnalysisTime"), CString::npos) << ui.messages[0].detail;
    EXPECT_NE(ui.messages[0].detail.find(": SlopeUp"), CString::npos) << ui.messages[0].detail;
    EXPECT_TRUE(CGravikDoc::MethodValues(back.GetAssay(), false).empty());
}

TEST_F(AssayFile, SavingAlwaysWritesAnAppFile)
{
    CGravikDoc doc;
    // The extension is replaced, not added to: the file written is MASTER1.APP, and the document
    // takes over that name.
    std::string master = dir.File("MASTER1.APM");
    ASSERT_EQ(doc.SaveAssay(CString(master)), 1);
    std::string app = dir.File("MASTER1.APP");
    EXPECT_TRUE(std::filesystem::exists(app));
    EXPECT_FALSE(std::filesystem::exists(master));
    EXPECT_EQ(doc.GetAssayName(), app);

    CGravikDoc back;
    ASSERT_EQ(back.OpenAssay(CString(app)), 1);
    EXPECT_EQ(back.GetAssayName(), app); // the name stored in the file

    // No extension, and a dot in a directory name only.
    std::filesystem::create_directory(dir.Path() / "v1.2");
    // The extension must be looked for in the last path component. Cutting at the last dot of the
    // whole path would turn "v1.2/BTEX" into "v1.APP".
    ASSERT_EQ(doc.SaveAssay(CString(dir.File("v1.2/BTEX"))), 1);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "v1.2" / "BTEX.APP"));
}

TEST_F(AssayFile, AssayWithoutEcdSupportWritesAndKeepsNoEcdInformation)
{
    CGravikDoc doc;
    FillAssay(doc);
    doc.SetECDSupport(0);
    std::string path = dir.File("PID.APP");
    ASSERT_EQ(doc.SaveAssay(CString(path)), 1);
    for (const CString& name : BlockNames(ReadText(path)))
        EXPECT_EQ(name.find("ECD"), CString::npos) << name;

    CGravikDoc back;
    FillAssay(back); // ECD tables that the file must clear
    ASSERT_EQ(back.OpenAssay(CString(path)), 1);
    EXPECT_EQ(back.GetECDSupport(), 0);
    for (int col = 0; col < 3; ++col) {
        EXPECT_TRUE(back.GetLibrary(0, col).empty());
        EXPECT_TRUE(back.GetRefLibrary(0, col).empty());
        EXPECT_EQ(back.GetMethod(col).GetECDState(), 0);
        // Both documents held the same three PID names, so exactly 3 shows that the tables were
        // replaced, not merged.
        EXPECT_EQ(back.GetLibrary(1, col).size(), 3u);
    }
}

TEST_F(AssayFile, InstrumentInfoOnlyWithASerialNumber)
{
    CGravikDoc doc;
    std::string path = dir.File("ANY.APP");
    ASSERT_EQ(doc.SaveAssay(CString(path)), 1);
    std::vector<CString> names = BlockNames(ReadText(path));
    EXPECT_EQ(std::count(names.begin(), names.end(), "Instrument Info"), 0);
    EXPECT_EQ(names.front(), "Assay Notes");
    EXPECT_EQ(names.back(), "RawData"); // of the embedded PID sample

    CGravikDoc back;
    // Set beforehand to show that a file without the block empties the serial number instead of
    // leaving the old one.
    back.SetSerialNumber("PX-1");
    ASSERT_EQ(back.OpenAssay(CString(path)), 1);
    EXPECT_EQ(back.GetSerialNumber(), "");
}

TEST_F(AssayFile, EveryLibraryEntryReadRaisesTheAssayID)
{
    std::string path = dir.File("SEVEN.APP");
    WriteRecord(path, [](CQuelArchive& ar) {
        ar.WriteBlockName("Assay Info");
        // This name differs from the path the file is opened by, so the later check shows that the
        // stored name wins.
        ar << "AssayName" << CString("C:\\DATA\\SEVEN.APP") << "\r\n";
        ar << "AssayID" << 7 << "\r\n";
        ar.WriteBlockName("Library - PID A");
        ar << "ColumnName" << CString("DB-1") << "\r\n";
        ar << "CompoundCount" << 3 << "\r\n";
        MakeCompound("Benzene", 30).ArchiveOut(ar);
        MakeCompound("Toluene", 10).ArchiveOut(ar);
        MakeCompound("Xylene", 20).ArchiveOut(ar);
        ar.WriteBlockName("RefLibrary - PID A");
        ar << "CompoundCount" << 2 << "\r\n";
        MakeCompound("Styrene", 40).ArchiveOut(ar);
        MakeCompound("Octane", 50).ArchiveOut(ar);
    });
    CGravikDoc doc;
    ASSERT_EQ(doc.OpenAssay(CString(path)), 1);
    // 7 from the file plus 3 library entries; the two reference entries do not count.
    EXPECT_EQ(doc.GetAssayID(), 10);
    EXPECT_EQ(doc.GetAssayName(), "C:\\DATA\\SEVEN.APP");
    EXPECT_EQ(doc.GetAssayFileTitle(), "SEVEN.APP");
    EXPECT_EQ(doc.GetColumnName(0), "DB-1");
    // The entries were written with times 30, 10 and 20. Reading sorts them, so Toluene comes
    // first.
    EXPECT_EQ(doc.GetLibrary(1, 0)[0].GetName(), "Toluene");
    EXPECT_EQ(doc.GetRefLibrary(1, 0).size(), 2u);
    // A new document has ECD support; reading a record without an ECD block turns it off.
    EXPECT_EQ(doc.GetECDSupport(), 0);
    // The record has no value for this, so the default stays.
    EXPECT_EQ(doc.GetRefLibWindow(), 20.0f);
}

TEST_F(AssayFile, DuplicateNameInALibraryBlockIsSkippedWithOneMessage)
{
    std::string path = dir.File("DUP.APP");
    WriteRecord(path, [](CQuelArchive& ar) {
        ar.WriteBlockName("Library - ECD B");
        ar << "ColumnName" << CString("B") << "\r\n";
        ar << "CompoundCount" << 3 << "\r\n";
        MakeCompound("Lindane", 100).ArchiveOut(ar);
        MakeCompound("Aldrin", 110).ArchiveOut(ar);
        MakeCompound("Lindane", 120).ArchiveOut(ar);
    });
    CGravikDoc doc;
    ASSERT_EQ(doc.OpenAssay(CString(path)), 1);
    const std::vector<CLibraryCompound>& library = doc.GetLibrary(0, 1);
    ASSERT_EQ(library.size(), 2u);
    EXPECT_EQ(library[0].GetName(), "Lindane");
    // Time 100 belongs to the first Lindane; the later one at 120 was refused, not used as a
    // replacement.
    EXPECT_EQ(library[0].GetRetentionTime(), 100.0f);
    EXPECT_EQ(doc.GetECDSupport(), 1);
    EXPECT_EQ(ui.Texts(), std::vector<CString> { "Error! Compound already in library." });
}

TEST_F(AssayFile, LibraryCountLargerThanItsLinesReadsWhatIsThere)
{
    std::string path = dir.File("SHORT.APP");
    WriteRecord(path, [](CQuelArchive& ar) {
        ar.WriteBlockName("Library - PID C");
        ar << "ColumnName" << CString("C") << "\r\n";
        // The count fits an int but has a single entry behind it. Reading must end at the next
        // block header, neither reserving memory by the count nor swallowing the Method block.
        ar << "CompoundCount" << 2000000000 << "\r\n";
        MakeCompound("Hexane", 100).ArchiveOut(ar);
        ar.WriteBlockName("Method C");
        CMethod method;
        // Not the default of 60, so finding 456 proves that the block after the short library was
        // read.
        method.SetAnalysisTime(456.0f);
        method.ArchiveOut(ar);
    });
    CGravikDoc doc;
    ASSERT_EQ(doc.OpenAssay(CString(path)), 1);
    EXPECT_EQ(doc.GetLibrary(1, 2).size(), 1u);
    EXPECT_EQ(doc.GetMethod(2).GetAnalysisTime(), 456.0f);
}

TEST_F(AssayFile, OlderSampleBlockNamesTwoFilesAfterEcdBlocks)
{
    std::string ecd = dir.File("S1.ECD");
    std::string pid = dir.File("S1.PID");
    SampleAnalysis(0, 1).Save(CString(ecd));
    SampleAnalysis(1, 2).Save(CString(pid));
    std::string path = dir.File("OLD.APP");
    WriteRecord(path, [&](CQuelArchive& ar) {
        // Placed before the sample block on purpose: with an ECD block already read, the sample
        // block is taken to name two files. The next test covers the other case.
        ar.WriteBlockName("Integration Method - ECD A");
        CIntMethod().ArchiveOut(ar);
        ar.WriteBlockName("Sample Chromatograms");
        ar << "ECDSample" << CString(ecd) << "\r\n";
        ar << "PIDSample" << CString(pid) << "\r\n";
    });
    CGravikDoc doc;
    ASSERT_EQ(doc.OpenAssay(CString(path)), 1);
    EXPECT_EQ(doc.GetSampleFileName(0), ecd);
    EXPECT_EQ(doc.GetSampleFileName(1), pid);
    EXPECT_EQ(doc.GetECDSample().GetPeakCount(), 1);
    EXPECT_EQ(doc.GetPIDSample().GetPeakCount(), 2);
    EXPECT_EQ(doc.GetECDSupport(), 1);
}

TEST_F(AssayFile, OlderSampleBlockNamesOneFileWithoutEcdBlocksBefore)
{
    std::string pid = dir.File("S2.PID");
    SampleAnalysis(1, 2).Save(CString(pid));
    std::string path = dir.File("OLDPID.APP");
    WriteRecord(path, [&](CQuelArchive& ar) {
        ar.WriteBlockName("Sample Chromatograms");
        ar << "PIDSample" << CString(pid) << "\r\n";
        ar.WriteBlockName("Library - ECD A"); // after the block: too late for it
        ar << "ColumnName" << CString("A") << "\r\n";
        ar << "CompoundCount" << 0 << "\r\n";
    });
    CGravikDoc doc;
    // Given four peaks first, so that the emptying by OpenAssay can be seen.
    doc.GetECDSample() = SampleAnalysis(0, 4);
    ASSERT_EQ(doc.OpenAssay(CString(path)), 1);
    EXPECT_EQ(doc.GetSampleFileName(1), pid);
    EXPECT_EQ(doc.GetSampleFileName(0), "");
    EXPECT_EQ(doc.GetPIDSample().GetPeakCount(), 2);
    EXPECT_EQ(doc.GetECDSample().GetPeakCount(), 0); // emptied
    EXPECT_TRUE(doc.GetECDSample().GetRawSamples().empty());
    EXPECT_TRUE(dataMessages.texts.empty());
}

TEST_F(AssayFile, OlderSampleBlockDoesNotOpenDevices)
{
    std::string path = dir.File("DEV.APP");
    WriteRecord(path, [&](CQuelArchive& ar) {
        ar.WriteBlockName("Sample Chromatograms");
        // On POSIX systems this path opens and reads as empty, so a mere failure to open would not
        // protect against it. The name is kept, but the sample's own file name stays empty because
        // nothing was loaded.
        ar << "PIDSample" << CString("/dev/null") << "\r\n";
    });
    CGravikDoc doc;
    ASSERT_EQ(doc.OpenAssay(CString(path)), 1);
    EXPECT_EQ(doc.GetSampleFileName(1), "/dev/null");
    EXPECT_EQ(doc.GetPIDSample().GetFileName(), "");
}

TEST_F(AssayFile, OpenFailureLeavesTheAssay)
{
    CGravikDoc doc;
    doc.SetNotes("kept");
    doc.SetAssayID(5);
    CString missing(dir.File("NONE.APP"));
    EXPECT_EQ(doc.OpenAssay(missing), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Could not open file \"" + missing + "\"!");
    EXPECT_EQ(ui.messages[0].icon, IUiServices::Exclamation);
    EXPECT_EQ(doc.GetNotes(), "kept");
    EXPECT_EQ(doc.GetAssayID(), 5);
    // The one busy indication that was started has ended on the failure path too.
    EXPECT_EQ(ui.busyDepth, 0);
    EXPECT_EQ(ui.busyCount, 1);
}

TEST_F(AssayFile, SaveFailureEmptiesThePagePath)
{
    CGravikDoc doc;
    FakePage page;
    page.path = "/somewhere/A.APP";
    doc.SetActivePage(&page);
    doc.SetAssayName("OLD.APP");
    doc.SetModified(1);
    // The directory is never created, so the file cannot be written.
    EXPECT_EQ(doc.SaveAssay(CString(dir.File("missing-dir/A.APP"))), 0);
    EXPECT_EQ(ui.Texts(), std::vector<CString> { "Could not save Assay file!" });
    EXPECT_EQ(page.path, "");
    // The old name and the modified flag survive, so the document still counts as unsaved; just
    // the page's path is emptied.
    EXPECT_EQ(doc.GetAssayName(), "OLD.APP");
    EXPECT_EQ(doc.IsModified(), 1);
}

TEST_F(AssayFile, StringRecordReplacesTheAssayAndKeepsTheSamples)
{
    CGravikDoc doc;
    FillAssay(doc);
    CString text = AssayText(doc);

    CGravikDoc other;
    // The document behind the text was given no samples, so two peaks afterwards can come from
    // this sample alone.
    other.GetPIDSample() = SampleAnalysis(1, 2);
    CArchiveString in(text);
    EXPECT_EQ(other.ArchiveIn(in), 1);
    EXPECT_EQ(other.GetLibrary(0, 2).size(), 3u);
    EXPECT_EQ(other.GetPIDSample().GetPeakCount(), 2);
    EXPECT_EQ(other.GetNotes(), doc.GetNotes());
}
