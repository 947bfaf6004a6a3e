// Analysis files and records: round trips, listing loads, notes, file errors
// and damaged files.

#include "FileBytes.h"
#include "MessageRecorder.h"
#include "data/Chromatogram.h"

#include "ArchiveKinds.h"
#include "TempDir.h"
#include "data/QuelMessage.h"
#include "data/TimeAxis.h"
#include "quelio/FileOps.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Builds the analysis that the tests in this file save. Many fields differ from the defaults of
// the reader, such as channel 2 against 0 and result number 321 against 1, so a field that is lost
// on the way shows up in a comparison.
CChromatogram MakeAnalysis(const CString& notes = "")
{
    CChromatogram c;
    std::vector<int32_t> samples(1500);
    // A sawtooth that climbs from -70000 to 229000 in steps of 1000 and starts again every 300
    // samples, so it holds both signs and a shifted trace is noticed.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int32_t>(i % 300) * 1000 - 70000;
    // The two ends of the 32-bit range go in as well. The lowest is written as a difference
    // because 2147483648 does not fit an int as a literal.
    samples[5] = -2147483647 - 1;
    samples[6] = 2147483647;
    c.SetData(static_cast<int>(samples.size()), samples.data(), 1400);
    c.SetSignalScale(10.0f);
    c.SetAssayName("BTEX");
    c.SetAssayID(4711);
    // Steps of one eighth are exact in binary, so the factors 1, 1.125, 1.25 and so on can be
    // compared without a tolerance.
    for (int i = 0; i < CChromatogram::kKFactorCount; ++i)
        c.SetKFactor(i, 1.0f + i * 0.125f);
    c.SetChannel(2);
    c.SetTime(CQuelTime(2003, 7, 14, 16, 45, 9));
    c.SetResultNumber(321);
    c.SetColumn(1);
    c.SetDetector(1);
    c.SetColumnTemp(41.5f);
    c.SetDetectorTemp(60.25f);
    c.SetAmbientTemp(18.0f);
    // The quotes inside the tag test the escaping, since the record itself puts its strings in
    // quotes.
    c.SetTag("Well \"7\"");
    c.SetInstrument("Peregrix 0815");
    c.SetFilterLevel(2);
    c.SetManualSlopeUp(0.3f);
    c.SetManualSlopeDown(0.4f);
    c.SetManualMinHeight(0.6f);
    c.SetIntDelay(15);
    c.SetMinArea(0.75f);
    c.SetMode(0);
    c.SetAnalysisTime(240.0f);
    c.SetBackFlushStr("A-P*2");
    c.SetInjectMethod(kInjectSyringe);
    c.SetWindow(1.0f, 900.0f, 200.0f, -5.0f);
    c.SetNotes(notes);
    const char* names[] = { "Benzene", "Unknown", "Toluene" };
    // Each peak gets its own numbers: retention times 10, 30 and 50, areas 100.5, 201 and 301.5,
    // marks 10, 11 and 12. The status shifts one bit to give 1, 2 and 4, so swapped peaks or
    // fields do not pass unseen.
    for (int i = 0; i < 3; ++i) {
        CPeak p;
        p.SetName(names[i]);
        p.SetRetentionTime(10.0f + 20 * i);
        p.SetStartTime(8.0f + 20 * i);
        p.SetEndTime(13.0f + 20 * i);
        p.SetBaselineStart(-6.5f);
        p.SetBaselineEnd(-6.0f);
        p.SetRefStart(-6.25f);
        p.SetRefEnd(-5.75f);
        p.SetArea(100.5f * (i + 1));
        p.SetStatus(static_cast<unsigned char>(1 << i));
        p.SetMark(static_cast<unsigned char>(i + 10));
        p.SetHeight(3.5f + i);
        p.SetConcentration(0.25f * i);
        c.AddPeak(p);
    }
    return c;
}

// Compares what every kind of load returns. Samples are left to the callers because listing loads
// and string records carry none.
void ExpectSameHeaderAndPeaks(const CChromatogram& a, const CChromatogram& b)
{
    EXPECT_EQ(a.GetAssayName(), b.GetAssayName());
    EXPECT_EQ(a.GetAssayID(), b.GetAssayID());
    for (int i = 0; i < CChromatogram::kKFactorCount; ++i)
        EXPECT_EQ(a.GetKFactor(i), b.GetKFactor(i)) << i;
    EXPECT_EQ(a.GetChannel(), b.GetChannel());
    EXPECT_EQ(a.GetTime(), b.GetTime());
    EXPECT_EQ(a.GetResultNumber(), b.GetResultNumber());
    EXPECT_EQ(a.GetColumn(), b.GetColumn());
    EXPECT_EQ(a.GetDetector(), b.GetDetector());
    EXPECT_EQ(a.GetColumnTemp(), b.GetColumnTemp());
    EXPECT_EQ(a.GetDetectorTemp(), b.GetDetectorTemp());
    EXPECT_EQ(a.GetAmbientTemp(), b.GetAmbientTemp());
    EXPECT_EQ(a.GetTag(), b.GetTag());
    EXPECT_EQ(a.GetInstrument(), b.GetInstrument());
    EXPECT_EQ(a.GetNotes(), b.GetNotes());
    // The casts choose the comparison of one base class at a time, so the method and the
    // integration method are each compared as a whole.
    EXPECT_TRUE(static_cast<const CMethod&>(a) == static_cast<const CMethod&>(b));
    EXPECT_TRUE(static_cast<const CIntMethod&>(a) == static_cast<const CIntMethod&>(b));
    // The counts must agree before the loop reads both lists by the same index. The assertion
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.GetPeakCount(), b.GetPeakCount());
    for (int i = 0; i < a.GetPeakCount(); ++i)
        EXPECT_TRUE(*a.PeakAt(i) == *b.PeakAt(i)) << "peak " << i;
}

using Recorder = MessageRecorder;

TEST(ChromatogramFile, SaveAndLoadRoundTripEverything)
{
    TempDir dir;
    std::string path = dir.File("run.PID");
    CChromatogram written = MakeAnalysis("first line\r\nsecond \"line\"\r\n\r\nlast");
    ASSERT_EQ(written.Save(path), 1);
    EXPECT_EQ(written.HasBeenModified(), 0);
    EXPECT_EQ(written.GetFileName(), path);
    // The signature is 14 characters long, counting the two spaces after the name and the one at
    // the end.
    EXPECT_EQ(ReadBytes(path).substr(0, 14), "Gravik  V 1.0 ");

    CChromatogram read;
    // The second argument asks for the samples; the listing test below passes 0 and gets none.
    ASSERT_EQ(read.Load(path, 1), 1);
    EXPECT_EQ(read.HasBeenModified(), 0);
    EXPECT_EQ(read.GetFileName(), path);
    ExpectSameHeaderAndPeaks(read, written);
    EXPECT_EQ(read.GetRawSamples(), written.GetRawSamples());
    EXPECT_EQ(read.GetSignalScale(), 10.0f);
    EXPECT_TRUE(read.GetWindow() == written.GetWindow());
    EXPECT_EQ(read.GetLineCount(), written.GetLineCount());
    ASSERT_EQ(read.GetTextCount(), 3);
    EXPECT_EQ(read.GetText(2).GetSignal(), written.GetText(2).GetSignal());
}

TEST(ChromatogramFile, ListingLoadReadsPeaksAndOverlaysButNoSamples)
{
    TempDir dir;
    std::string path = dir.File("run.ECD");
    CChromatogram written = MakeAnalysis("note");
    ASSERT_EQ(written.Save(path), 1);
    CChromatogram read;
    ASSERT_EQ(read.Load(path, 0), 1);
    EXPECT_EQ(read.GetRawStop(), 0);
    ExpectSameHeaderAndPeaks(read, written);
    EXPECT_EQ(read.GetTextCount(), 3);
    // The labels are numbered from 1, so index 1 carries the number 2 and the name of the second
    // peak.
    EXPECT_EQ(read.GetText(1).GetText(), "(2)  Unknown");
    EXPECT_GE(read.GetLineCount(), 3 + 3) << "markers and a baseline per peak";
}

// Holds no state of its own; the parameter chooses whether a record goes through a file archive or
// a string archive.
class ChromatogramRecord : public ::testing::TestWithParam<ArchiveKind>
{ };

TEST_P(ChromatogramRecord, NotesRoundTripWithLineBreaksAndAreLeftOutWhenEmpty)
{
    for (const char* notes : { "", "one", "a\r\nb\nc\r\n", "\"quoted\" \\ back\tslash" }) {
        ArchiveRoundTrip trip(GetParam());
        CChromatogram written = MakeAnalysis(notes);
        CQuelArchive& in = trip.WriteThenRead([&](CQuelArchive& out) { written.ArchiveOut(out); });
        CChromatogram read;
        // Old notes are put in first, so a record that has no notes block must clear them and not
        // just leave the field alone.
        read.SetNotes("old");
        read.ArchiveIn(in, 1);
        EXPECT_EQ(read.GetNotes(), notes);
        ExpectSameHeaderAndPeaks(read, written);
        if (GetParam() == ArchiveKind::File)
            EXPECT_EQ(read.GetRawSamples(), written.GetRawSamples());
        else
            EXPECT_EQ(read.GetRawStop(), 0) << "a string record carries no samples";
    }
    // The loop above cannot tell a block without text from a block that was left out, so here the
    // written text itself is searched for the heading.
    CArchiveString out;
    MakeAnalysis("").ArchiveOut(out);
    EXPECT_EQ(out.GetString().find("[Notes]"), CString::npos);
    CArchiveString withNotes;
    MakeAnalysis("x").ArchiveOut(withNotes);
    EXPECT_NE(withNotes.GetString().find("[Notes]"), CString::npos);
}

// The lambda names the instances after their archive kind, so a failure report shows the kind and
// not just an index.
INSTANTIATE_TEST_SUITE_P(Kinds, ChromatogramRecord, ::testing::Values(ArchiveKind::File, ArchiveKind::String),
    [](const auto& info) { return ArchiveKindName(info.param); });

TEST(ChromatogramFile, ReaderStartsFromItsOwnDefaults)
{
    // The record holds one heading and no values. Everything the filled analysis had must give way
    // to the reader's defaults, so nothing of an earlier analysis shines through when an object is
    // used again.
    CArchiveString empty(CString("[Results]\r\n"));
    CChromatogram c = MakeAnalysis("old notes");
    c.ArchiveIn(empty, 1);
    EXPECT_EQ(c.GetPeakCount(), 0);
    EXPECT_EQ(c.GetRawStop(), 0);
    EXPECT_EQ(c.GetNotes(), "");
    EXPECT_EQ(c.GetAssayName(), "");
    EXPECT_EQ(c.GetAssayID(), 0);
    EXPECT_EQ(c.GetChannel(), 0);
    EXPECT_EQ(c.GetResultNumber(), 1);
    EXPECT_EQ(c.GetColumnTemp(), 50.0f);
    EXPECT_EQ(c.GetKFactor(3), 1.0f);
    EXPECT_EQ(c.GetTime(), CQuelTime(1996, 10, 31, 12, 0, 0));
}

// A channel of 3 comes back as 0, not as the nearest allowed value 2.
TEST(ChromatogramFile, ChannelAboveTwoReadsAsZero)
{
    CChromatogram written = MakeAnalysis();
    written.SetChannel(3);
    CArchiveString out;
    written.ArchiveOut(out);
    CArchiveString in(out.GetString());
    CChromatogram read;
    read.ArchiveIn(in, 0);
    EXPECT_EQ(read.GetChannel(), 0);
}

TEST(ChromatogramFile, OpenAndCreateFailuresAreShownWithThePath)
{
    Recorder messages;
    TempDir dir;
    std::string missing = dir.File("missing.PID");
    CChromatogram c = MakeAnalysis();
    // The name and the three peaks serve as markers: a load that cannot open its file must leave
    // both in place.
    c.SetFileName("kept");
    EXPECT_EQ(c.Load(missing, 1), 0);
    EXPECT_EQ(c.HasBeenModified(), 0);
    EXPECT_EQ(c.GetPeakCount(), 3);
    EXPECT_EQ(c.GetFileName(), "kept");
    // The parent directory does not exist, so the file cannot be created.
    std::string unwritable = dir.File("no-such-dir/run.PID");
    // The flag is set by hand so that a save which cleared it before it had succeeded would be
    // noticed.
    c.SetModified(1);
    EXPECT_EQ(c.Save(unwritable), 0);
    EXPECT_EQ(c.HasBeenModified(), 1);
    ASSERT_EQ(messages.Texts().size(), 2u);
    EXPECT_EQ(messages.Texts()[0], "Could not open file: " + missing + "!");
    EXPECT_EQ(messages.Texts()[1], "Could not save file: " + unwritable + "!");
}

TEST(ChromatogramFile, FailedCommitIsReportedAndKeepsTheOldFile)
{
    Recorder messages;
    TempDir dir;
    std::string path = dir.File("run.PID");
    ASSERT_EQ(MakeAnalysis("old").Save(path), 1);
    std::string before = ReadBytes(path);

    // The file operations are a table shared by the program. It is copied, its write function is
    // replaced by one that fails as on a full disk, and it is put back right after the save,
    // before the checks read the file.
    QuelFileOps saved = QuelFileOperations();
    QuelFileOperations().write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    CChromatogram c = MakeAnalysis("new");
    int result = c.Save(path);
    QuelFileOperations() = saved;

    EXPECT_EQ(result, 0);
    EXPECT_EQ(c.HasBeenModified(), 1);
    // The old content is still there byte for byte, so a failed write must not have touched the
    // file under its final name.
    EXPECT_EQ(ReadBytes(path), before);
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], "Could not save file: " + path + "!");
}

TEST(ChromatogramFile, FileWithoutTheSignatureIsRefusedSilently)
{
    Recorder messages;
    TempDir dir;
    std::string path = dir.File("other.PID");
    ASSERT_EQ(MakeAnalysis().Save(path), 1);
    std::string bytes = ReadBytes(path);
    // One letter in the other case is enough: the signature is compared exactly.
    bytes[0] = 'g';
    WriteBytes(path, bytes);
    CChromatogram c = MakeAnalysis("mine");
    EXPECT_EQ(c.Load(path, 1), 0);
    // Unlike a file that cannot be opened, a file of another kind brings up no message; the caller
    // learns of it from the result 0 alone.
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_EQ(c.GetNotes(), "mine");
    EXPECT_EQ(c.GetPeakCount(), 3);
    EXPECT_EQ(c.GetFileName(), "") << "the file name is emptied again";
    CArchiveString text(CString("Gravik  V 1.0 [Assay]\r\n"));
    EXPECT_EQ(c.Load(text, 0), 0) << "a string archive has no raw signature";
}

TEST(ChromatogramFile, AFileThatEndsBeforeItsFirstBlockIsNotAnAnalysis)
{
    // The signature alone, or with bytes that hold no block, would read as
    // defaults; a file damaged further in still reads as far as it goes.
    Recorder messages;
    TempDir dir;
    std::string path = dir.File("short.PID");
    ASSERT_EQ(MakeAnalysis().Save(path), 1);
    const std::string whole = ReadBytes(path);
    // The second text has a named value but no heading in brackets, and the third has 41 bytes
    // after the signature, so neither a value nor mere length makes a file count as an analysis.
    for (const std::string& bytes : { std::string("Gravik  V 1.0 "), std::string("Gravik  V 1.0 \r\n\"Tag\" 1\r\n"),
             std::string("Gravik  V 1.0 ") + "\x1a" + std::string(40, '\0') }) {
        WriteBytes(path, bytes);
        CChromatogram c = MakeAnalysis("mine");
        EXPECT_EQ(c.Load(path, 1), 0) << bytes.size();
        EXPECT_EQ(c.GetNotes(), "mine");
        EXPECT_EQ(c.GetPeakCount(), 3);
    }
    EXPECT_TRUE(messages.Texts().empty());
    // Cut just before the results heading, the file still has its earlier blocks and loads. This
    // marks the other side of the limit: damage after the first block is tolerated.
    WriteBytes(path, whole.substr(0, whole.find("[Results]")));
    CChromatogram c;
    EXPECT_EQ(c.Load(path, 1), 1);
}

// Rewrites the DataSize count of a saved file.
std::string WithSampleCount(const std::string& bytes, int count)
{
    // The key with its quotes and the following space is 11 characters long, so the number starts
    // at that offset and ends at the next space. All other bytes stay as they are, including the
    // samples.
    size_t at = bytes.find("\"DataSize\" ");
    size_t end = bytes.find(' ', at + 11);
    return bytes.substr(0, at + 11) + std::to_string(count) + bytes.substr(end);
}

TEST(ChromatogramFile, SampleCountsAreClippedToTheDataPresentAndTheTimeAxis)
{
    TempDir dir;
    std::string path = dir.File("run.PID");
    CChromatogram written = MakeAnalysis();
    ASSERT_EQ(written.Save(path), 1);
    std::string bytes = ReadBytes(path);

    struct Case
    {
        int count;
        size_t cut; // bytes removed from the end
        int expected;
    };
    // A sample takes 4 bytes, so 1500 samples are 6000 bytes. With 6 bytes cut, 5994 are left,
    // which is 1498 whole samples and 2 bytes over. A count below the data present, such as 1000,
    // is taken as it stands.
    const Case cases[] = {
        { 2000000000, 0, 1500 }, // more than the file holds
        { 1500, 6, 1498 }, // truncated file: the partial sample is dropped
        { -3, 0, 0 },
        { 1000, 0, 1000 },
    };
    for (const Case& k : cases) {
        WriteBytes(path, WithSampleCount(bytes, k.count).substr(0, WithSampleCount(bytes, k.count).size() - k.cut));
        CChromatogram read;
        ASSERT_EQ(read.Load(path, 1), 1);
        EXPECT_EQ(read.GetRawStop(), k.expected) << k.count;
        EXPECT_EQ(read.GetPeakCount(), 3);
    }

    // The trace is as long as the time axis allows. The count is then raised by 10 and 40 bytes
    // are appended, which is just the data for 10 more samples, so only the limit of the axis can
    // stop the reader, not the end of the file.
    std::vector<int32_t> samples(TimeAxis::kStoredCount, 3);
    CChromatogram full;
    full.SetData(static_cast<int>(samples.size()), samples.data(), -1);
    ASSERT_EQ(full.Save(path), 1);
    std::string longer = WithSampleCount(ReadBytes(path), TimeAxis::kStoredCount + 10) + std::string(40, '\1');
    WriteBytes(path, longer);
    CChromatogram read;
    ASSERT_EQ(read.Load(path, 1), 1);
    EXPECT_EQ(read.GetRawStop(), TimeAxis::kStoredCount) << "never beyond the time axis table";
}

TEST(ChromatogramFile, PeakCountIsNotTrusted)
{
    CArchiveString out;
    MakeAnalysis("kept").ArchiveOut(out);
    CString text = out.GetString();
    size_t at = text.find("\"PeakCount\" 3");
    ASSERT_NE(at, CString::npos);
    // 13 is the length of the quoted key, the space and the digit 3. The claimed two billion peaks
    // must neither be created nor make the reader run on into the notes that follow the three real
    // lines.
    text.replace(at, 13, "\"PeakCount\" 2000000000");
    CArchiveString in(text);
    CChromatogram read;
    read.ArchiveIn(in, 1);
    EXPECT_EQ(read.GetPeakCount(), 3);
    EXPECT_EQ(read.GetNotes(), "kept") << "the following block is still found";
}

TEST(ChromatogramFile, RecordWithoutPeakListingStillReadsItsNotes)
{
    CArchiveString out;
    MakeAnalysis("kept").ArchiveOut(out);
    CString text = out.GetString();
    size_t from = text.find("[PeakListing]");
    size_t to = text.find("[Notes]");
    // Makes sure that the listing comes before the notes, since the length to erase is the
    // difference of the two positions.
    ASSERT_LT(from, to);
    text.erase(from, to - from);
    CArchiveString in(text);
    CChromatogram read;
    read.ArchiveIn(in, 1);
    EXPECT_EQ(read.GetPeakCount(), 0);
    EXPECT_EQ(read.GetNotes(), "kept");
}

TEST(ChromatogramFile, ShortPeakLinesCarryOnThePreviousValues)
{
    // The first line is complete, with the retention time first and the area eighth among the
    // numbers. The second gives only a retention time, so the area of 50 is carried on while the
    // mark of 7 is not. The third gives only a name and takes over the 20 from the second line,
    // not the 10 from the first.
    CString text = "[PeakListing]\r\n\"PeakCount\" 3\r\n"
                   "\"Benzene\" 10 9 11 1 2 3 4 50 1 7 5 0.5\r\n"
                   "\"\" 20\r\n"
                   "\"Toluene\"\r\n";
    CArchiveString in(text);
    CChromatogram read;
    read.ArchiveIn(in, 0);
    ASSERT_EQ(read.GetPeakCount(), 3);
    const CPeak* second = read.PeakAt(1);
    EXPECT_EQ(second->GetName(), "Unknown");
    EXPECT_EQ(second->GetRetentionTime(), 20.0f);
    EXPECT_EQ(second->GetArea(), 50.0f) << "carried on";
    EXPECT_EQ(second->GetMark(), 0) << "mark, concentration and height start at 0";
    EXPECT_EQ(second->GetConcentration(), 0.0f);
    EXPECT_EQ(read.PeakAt(2)->GetRetentionTime(), 20.0f);
}

} // namespace
