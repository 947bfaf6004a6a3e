/*
 * Checks a VOC reading and its file form: text output, a full round trip, older and damaged
 * records, foreign files, and failures to open or save. SampleReading() gives a fully filled
 * object, which serves both as content to write and as the earlier state that a refused or partial
 * read must leave in place. WriteRecord() builds files by hand where the class itself would not
 * write such content, and MessageRecorder catches what the user would be told.
 */
#include "data/VOCAnalysis.h"
#include "TempDir.h"
#include "data/QuelMessage.h"
#include "quelio/ArchiveFile.h"
#include "quelio/ArchiveString.h"
#include "quelio/FileOps.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace {

// Records the messages the data library shows while it is alive.
class MessageRecorder
{
public:
    MessageRecorder()
    {
        // The hook captures this object, so it must be taken out before the object dies; the
        // destructor puts the previous one back.
        m_previous = QuelSetMessageHook([this](const CString& text) { messages.push_back(text); });
    }
    ~MessageRecorder() { QuelSetMessageHook(m_previous); }
    std::vector<CString> messages;

private:
    QuelMessageHook m_previous;
};

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    // Going through the class's own local time conversion keeps expected times right in any time
    // zone, where a fixed number of seconds would hold in only one.
    CVOCAnalysis helper;
    EXPECT_EQ(helper.SetTime(year, month, day, hour, minute, second), 1);
    return helper.GetTime();
}

CVOCAnalysis SampleReading()
{
    CVOCAnalysis voc;
    voc.SetTime(LocalTime(2023, 11, 5, 14, 3, 9));
    voc.SetAnalysisNumber(417);
    voc.SetTemperatures(31.5f, 42.25f);
    voc.SetConcentration(12.345f);
    voc.SetArea(9876.5f);
    // The quotes inside the tag check that text holding the archive's own delimiter comes back
    // unchanged.
    voc.SetTag("Well \"7\"");
    voc.SetStatus(0x81);
    voc.SetInstrument("PX0042");
    return voc;
}

void ExpectSameReading(CVOCAnalysis& a, CVOCAnalysis& b)
{
    // Floats are compared exactly, so a value such as 12.345 must be written with enough digits to
    // give the same float again.
    EXPECT_EQ(a.GetTime(), b.GetTime());
    EXPECT_EQ(a.GetAnalysisNumber(), b.GetAnalysisNumber());
    EXPECT_EQ(a.GetTemperature1(), b.GetTemperature1());
    EXPECT_EQ(a.GetTemperature2(), b.GetTemperature2());
    EXPECT_EQ(a.GetConcentration(), b.GetConcentration());
    EXPECT_EQ(a.GetArea(), b.GetArea());
    EXPECT_EQ(a.GetTag(), b.GetTag());
    EXPECT_EQ(a.GetStatus(), b.GetStatus());
    EXPECT_EQ(a.GetInstrument(), b.GetInstrument());
}

// Writes the signature and the given lines; name is the block name.
void WriteRecord(
    const std::string& path, const char* signature, const char* name, const std::function<void(CQuelArchive&)>& lines)
{
    CArchiveFile out;
    ASSERT_EQ(out.Open(path.c_str(), 0x1001), 1);
    // Exactly 14 bytes are written without a terminator, so a signature passed in must have at
    // least that many characters.
    out.Write(signature, 14);
    out.WriteBlockName(name);
    lines(out);
    ASSERT_EQ(out.Close(), 1);
}

void OlderLines(CQuelArchive& ar)
{
    // These lines stop after the area: tag, status and instrument are absent, as in older records.
    float t1 = 20.5f, t2 = 21.0f, conc = 150.0f, area = 300.0f;
    ar << "Date" << 1998 << 3 << 14 << "\r\n";
    ar << "Time" << 8 << 30 << 0 << "\r\n";
    ar << "ResultNumber" << 12 << "\r\n";
    ar << "Temperatures" << t1 << t2 << "\r\n";
    ar << "Concentration" << conc << "\r\n";
    ar << "Area" << area << "\r\n";
}

TEST(VOCAnalysis, NewReading)
{
    // The clock is read on both sides of the construction, so the check holds even if the second
    // changes in between.
    std::time_t before = std::time(nullptr);
    CVOCAnalysis voc;
    std::time_t after = std::time(nullptr);
    EXPECT_GE(voc.GetTime(), before);
    EXPECT_LE(voc.GetTime(), after);
    EXPECT_EQ(voc.GetConcentration(), 0.0f);
    EXPECT_EQ(voc.GetAnalysisNumber(), 0);
    EXPECT_EQ(voc.GetStatus(), 0);
    EXPECT_TRUE(voc.GetTag().IsEmpty());
    EXPECT_TRUE(voc.GetInstrument().IsEmpty());
}

TEST(VOCAnalysis, ConcentrationText)
{
    // The text is at least six characters wide, with one decimal below 100 and none from 100 on:
    // 99.94 gives 99.9 and 12345.6 rounds to 12346.
    const struct
    {
        float ppm;
        const char* text;
    } cases[] = {
        { 99.94f, "  99.9" },
        { 100.0f, "   100" },
        { 0.0f, "   0.0" },
        { 12345.6f, " 12346" },
        { -3.0f, "  -3.0" },
    };
    for (const auto& c : cases) {
        CVOCAnalysis voc;
        voc.SetConcentration(c.ppm);
        EXPECT_EQ(voc.GetConc(), c.text) << c.ppm;
    }
}

TEST(VOCAnalysis, FileRoundTrip)
{
    TempDir dir;
    std::string path = dir.File("V8100103.VOC");
    CVOCAnalysis written = SampleReading();
    EXPECT_EQ(written.ArchiveOut(CString(path)), 1);

    std::ifstream raw(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.substr(0, 14), "QuelVOC V 1.0 ");

    CVOCAnalysis read;
    EXPECT_EQ(read.ArchiveIn(CString(path)), 1);
    ExpectSameReading(written, read);

    // Replacing an existing file keeps the new content only.
    CVOCAnalysis second = SampleReading();
    // The object read into still holds the first tag, so an empty tag must really overwrite it.
    // The line break in the instrument must not end its line in the file.
    second.SetTag("");
    second.SetInstrument("Line\r\nBreak");
    EXPECT_EQ(second.ArchiveOut(CString(path)), 1);
    EXPECT_EQ(read.ArchiveIn(CString(path)), 1);
    ExpectSameReading(second, read);
}

TEST(VOCAnalysis, OlderRecordKeepsInstrument)
{
    TempDir dir;
    std::string path = dir.File("old.VOC");
    WriteRecord(path, "QuelVOC V 1.0 ", "VOC Results", OlderLines);

    CVOCAnalysis voc = SampleReading();
    EXPECT_EQ(voc.ArchiveIn(CString(path)), 1);
    EXPECT_EQ(voc.GetTime(), LocalTime(1998, 3, 14, 8, 30, 0));
    EXPECT_EQ(voc.GetAnalysisNumber(), 12);
    EXPECT_EQ(voc.GetTemperature1(), 20.5f);
    EXPECT_EQ(voc.GetTemperature2(), 21.0f);
    EXPECT_EQ(voc.GetConcentration(), 150.0f);
    EXPECT_EQ(voc.GetArea(), 300.0f);
    // Tag and status were set in the sample and are cleared when the record lacks them, while the
    // instrument keeps its earlier value.
    EXPECT_TRUE(voc.GetTag().IsEmpty());
    EXPECT_EQ(voc.GetStatus(), 0);
    EXPECT_EQ(voc.GetInstrument(), "PX0042") << "older records carry no instrument";
}

TEST(VOCAnalysis, OtherRecordsAreNotRead)
{
    TempDir dir;
    const struct
    {
        const char* what;
        const char* signature;
        const char* block;
    } cases[] = {
        { "analysis file signature", "Gravik  V 1.0 ", "VOC Results" },
        { "signature without its blank", "QuelVOC V 1.0\n", "VOC Results" },
        { "other block", "QuelVOC V 1.0 ", "Results" },
    };
    // Each file differs from a good one in a single respect, the signature or the block name. A
    // mismatch returns 0, changes no field and shows no message, unlike a file that cannot be
    // opened.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.File("other.VOC");
        WriteRecord(path, c.signature, c.block, OlderLines);
        MessageRecorder recorder;
        CVOCAnalysis voc = SampleReading();
        EXPECT_EQ(voc.ArchiveIn(CString(path)), 0);
        CVOCAnalysis unchanged = SampleReading();
        ExpectSameReading(voc, unchanged);
        EXPECT_TRUE(recorder.messages.empty());
    }

    // A string archive carries no raw bytes, so no signature either.
    CArchiveString text;
    CVOCAnalysis voc = SampleReading();
    // Writing to a string succeeds, but reading that text back is refused because the signature
    // check finds nothing.
    EXPECT_EQ(voc.ArchiveOut(text), 1);
    CArchiveString in(text.GetString());
    EXPECT_EQ(voc.ArchiveIn(in), 0);
}

TEST(VOCAnalysis, DamagedRecordKeepsWhatIsMissing)
{
    TempDir dir;
    std::string path = dir.File("short.VOC");
    // A month out of range keeps the time; the record ends after the number.
    WriteRecord(path, "QuelVOC V 1.0 ", "VOC Results", [](CQuelArchive& ar) {
        // Month 13 and hour 25 are refused together, so the earlier time stays whole instead of
        // being half replaced. The number after them is still read, and the read counts as
        // successful although the remaining lines are missing.
        ar << "Date" << 2020 << 13 << 1 << "\r\n";
        ar << "Time" << 25 << 0 << 0 << "\r\n";
        ar << "ResultNumber" << 99 << "\r\n";
    });
    CVOCAnalysis voc = SampleReading();
    EXPECT_EQ(voc.ArchiveIn(CString(path)), 1);
    CVOCAnalysis original = SampleReading();
    EXPECT_EQ(voc.GetTime(), original.GetTime());
    EXPECT_EQ(voc.GetAnalysisNumber(), 99);
    EXPECT_EQ(voc.GetConcentration(), original.GetConcentration());
    EXPECT_EQ(voc.GetInstrument(), original.GetInstrument());

    // The smallest int is written as a subtraction because 2147483648 does not fit in an int. Such
    // a year must give 0 rather than overflow.
    EXPECT_EQ(voc.SetTime(-2147483647 - 1, 1, 1, 0, 0, 0), 0);
    // February 2000 had 29 days, so day 30 becomes 1 March; the setter accepts this.
    EXPECT_EQ(voc.SetTime(2000, 2, 30, 0, 0, 0), 1) << "days roll over into the next month";
    EXPECT_EQ(voc.GetTime(), LocalTime(2000, 3, 1, 0, 0, 0));
}

TEST(VOCAnalysis, FileErrorsAreShownByName)
{
    TempDir dir;
    MessageRecorder recorder;
    CVOCAnalysis voc = SampleReading();
    std::string missing = dir.File("missing.VOC");
    EXPECT_EQ(voc.ArchiveIn(CString(missing)), 0);
    // The parent directory does not exist, so the save cannot create its file.
    std::string unwritable = dir.File("no-such-dir/out.VOC");
    EXPECT_EQ(voc.ArchiveOut(CString(unwritable)), 0);
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.messages[0], "Could not open file: " + missing + "!");
    EXPECT_EQ(recorder.messages[1], "Could not save file: " + unwritable + "!");
}

TEST(VOCAnalysis, FailedWriteIsReportedAndKeepsTheOldFile)
{
    TempDir dir;
    std::string path = dir.File("keep.VOC");
    CVOCAnalysis old = SampleReading();
    ASSERT_EQ(old.ArchiveOut(CString(path)), 1);

    // The table of file operations is shared by the whole process, so it is copied before one
    // entry is replaced.
    QuelFileOps saved = QuelFileOperations();
    // Every write now fails as on a full disk, while the other operations keep working.
    QuelFileOperations().write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    MessageRecorder recorder;
    CVOCAnalysis changed = SampleReading();
    changed.SetAnalysisNumber(1);
    int result = changed.ArchiveOut(CString(path));
    // The table is restored before the first check, since a failing ASSERT leaves the test at once
    // and later writes would go on failing.
    QuelFileOperations() = saved;

    EXPECT_EQ(result, 0);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0], "Could not save file: " + path + "!");
    CVOCAnalysis read;
    ASSERT_EQ(read.ArchiveIn(CString(path)), 1);
    // 417 is the number from the first save; finding 1 here would mean that the failed save had
    // touched the old file.
    EXPECT_EQ(read.GetAnalysisNumber(), 417);
}

} // namespace
