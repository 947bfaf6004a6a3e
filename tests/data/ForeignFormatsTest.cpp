// Tern200 analysis files and Lindquay raw files: round trips through our own
// reader, the written layouts checked byte by byte, refused Tern files and
// the file error messages.

#include "FileBytes.h"
#include "MessageRecorder.h"
#include "data/Chromatogram.h"

#include "TempDir.h"
#include "data/QuelMessage.h"
#include "quelio/ArchiveFile.h"
#include "quelio/FileOps.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

using Recorder = MessageRecorder;

// One row of input for a peak. The tests build CPeak objects from these rows and also compare
// written and reread values against them, so changing a number here means recomputing the expected
// tables in the round trip and layout tests.
struct PeakSpec
{
    // The name field in the file has 20 bytes, and 19 characters of a name survive. The third row
    // is longer on purpose and comes back as "m-Xylene with a lon".
    const char* name;
    // The file keeps retention as whole tenths of a second, so 45.67 becomes 456 and reads back as
    // 45.6. Start and end are kept as sample indexes.
    float retention, start, end; // s
    // Stored as integers of 1/10000 mV: -0.125 becomes -1250 and 23.25 becomes 232500. Values with
    // at most four decimals therefore survive within the 1e-4 tolerance of the round trip.
    float baselineStart, baselineEnd, height; // mV
    unsigned char status;
    float area, concentration;
};

// The rows cover a plain peak, one with the calibration flag, which the file drops, and one with
// both alarm flags and an over-long name. The last one also starts after 64 s, where the time axis
// becomes coarser.
const PeakSpec kPeaks[] = {
    { "Benzene", 12.2f, 10.0f, 14.0f, -0.125f, 0.0625f, 1.5f, CPeak::kAlarm, 100.5f, 0.5f },
    { "Toluene", 45.67f, 40.0f, 50.0f, -0.1234f, 0.5678f, 1.2345f, CPeak::kAlarm2 | CPeak::kCalibration, 2345.25f,
        12.34f },
    { "m-Xylene with a long name", 80.05f, 70.1f, 90.0f, 0.5f, 0.25f, 23.25f, CPeak::kAlarm | CPeak::kAlarm2, 7.75f,
        0.0f },
};

// 1200 samples (past the first segment of the time axis), three peaks.
CChromatogram MakeAnalysis(const CString& notes = "Line one\r\nline two")
{
    CChromatogram c;
    std::vector<int32_t> samples(1200);
    // The first 960 values run from -500 to 2377 and fit the packed form exactly. From index 960
    // they jump to 50960 and above, which needs an exponent and loses low bits, so both paths of
    // the sample packing are exercised.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = i < 960 ? static_cast<int32_t>(i) * 3 - 500 : 50000 + static_cast<int32_t>(i);
    c.SetData(static_cast<int>(samples.size()), samples.data(), 1100);
    c.SetAssayName("BTEX");
    c.SetTime(CQuelTime(2003, 7, 14, 16, 45, 9));
    c.SetDetector(1);
    // The fractions here and below are chosen to show truncation: 41.5 is stored as 41, -3.7 as -3
    // (towards zero, not -4), and the automatic slope 1.25 as 12 tenths.
    c.SetColumnTemp(41.5f);
    c.SetAmbientTemp(-3.7f);
    c.SetFilterLevel(2);
    c.SetMode(1);
    c.SetManualSlopeUp(0.35f);
    c.SetManualSlopeDown(0.4f);
    c.SetManualMinHeight(0.65f);
    c.SetAutoSlopeUp(1.25f);
    c.SetAutoSlopeDown(0.75f);
    c.SetAutoMinHeight(2.5f);
    c.SetIntDelay(15);
    // The arguments are left, top, right, bottom, with time across and signal upwards, so top is
    // larger than bottom.
    c.SetWindow(5.0f, 900.0f, 75.0f, -10.0f);
    c.SetNotes(notes);
    for (const PeakSpec& s : kPeaks) {
        CPeak p;
        p.SetName(s.name);
        p.SetRetentionTime(s.retention);
        p.SetStartTime(s.start);
        p.SetEndTime(s.end);
        p.SetBaselineStart(s.baselineStart);
        p.SetBaselineEnd(s.baselineEnd);
        p.SetHeight(s.height);
        p.SetStatus(s.status);
        p.SetArea(s.area);
        p.SetConcentration(s.concentration);
        c.AddPeak(p);
    }
    return c;
}

// A chromatogram that a load must leave alone: its own header, samples,
// signal scale, window, peaks and notes.
CChromatogram MakeTarget()
{
    CChromatogram c;
    // The length of 50 and the constant 777 differ from the analysis in MakeAnalysis, so samples
    // taken over by mistake show up at once in a comparison.
    std::vector<int32_t> samples(50, 777);
    c.SetData(static_cast<int>(samples.size()), samples.data(), -1);
    // A scale set explicitly, so that the round trip can tell that a load keeps the target's scale
    // while it replaces the samples.
    c.SetSignalScale(10.0f);
    c.SetAssayName("Kept");
    c.SetTime(CQuelTime(1999, 12, 31, 23, 59, 58));
    c.SetColumnTemp(33.0f);
    c.SetAmbientTemp(21.0f);
    c.SetDetector(2);
    c.SetAnalysisTime(321.0f);
    c.SetWindow(1.0f, 2.0f, 3.0f, 4.0f);
    c.SetNotes("target notes");
    CPeak p;
    p.SetName("Old");
    p.SetRetentionTime(2.0f);
    p.SetHeight(1.0f);
    c.AddPeak(p);
    return c;
}

// Compares samples, peaks, notes, window and signal scale. Assay name, time, temperatures and
// detector are not compared, so a test that cares about the header has to check it separately.
void ExpectSameContent(CChromatogram& a, CChromatogram& b)
{
    EXPECT_EQ(a.GetRawSamples(), b.GetRawSamples());
    EXPECT_EQ(a.GetPeakCount(), b.GetPeakCount());
    // The smaller count bounds the loop, because a differing count is reported above without
    // stopping and PeakAt must not be asked for a peak that one side lacks.
    for (int i = 0; i < std::min(a.GetPeakCount(), b.GetPeakCount()); ++i)
        EXPECT_EQ(*a.PeakAt(i), *b.PeakAt(i)) << "peak " << i;
    EXPECT_EQ(a.GetNotes(), b.GetNotes());
    EXPECT_EQ(a.GetWindow(), b.GetWindow());
    EXPECT_EQ(a.GetSignalScale(), b.GetSignalScale());
}

// Reads little-endian fields of written bytes by hand (independent of the
// library's readers) and remembers which bytes were checked, so that every
// byte left over can be required to be zero.
class Layout
{
public:
    // Takes the whole file as a string. Checks may come in any order and may overlap, but
    // ExpectRestZero has to come last, since it judges by the marks that the earlier checks left.
    explicit Layout(std::string bytes)
        : m_bytes(std::move(bytes))
        , m_checked(m_bytes.size(), false)
    { }

    size_t Size() const { return m_bytes.size(); }

    void U8(size_t at, unsigned v) { EXPECT_EQ(Le(at, 1), v) << "u8 at " << at; }
    void U16(size_t at, unsigned v) { EXPECT_EQ(Le(at, 2), v) << "u16 at " << at; }
    // Le returns the value without a sign, so the narrowing cast brings it back: the bytes FF FF
    // give 65535 and then -1. S32 does the same at 32 bits.
    void S16(size_t at, int v) { EXPECT_EQ(static_cast<int16_t>(Le(at, 2)), v) << "s16 at " << at; }
    void U32(size_t at, uint32_t v) { EXPECT_EQ(Le(at, 4), v) << "u32 at " << at; }
    void S32(size_t at, int32_t v) { EXPECT_EQ(static_cast<int32_t>(Le(at, 4)), v) << "s32 at " << at; }
    // Rebuilds the float from its bit pattern and compares exactly, without a tolerance. Expected
    // values must therefore be computed in float just as the writer does, as in 5.0f / 1200.0f.
    void F32(size_t at, float v)
    {
        uint32_t bits = static_cast<uint32_t>(Le(at, 4));
        float f;
        std::memcpy(&f, &bits, 4);
        EXPECT_EQ(f, v) << "f32 at " << at;
    }
    void F64(size_t at, double v)
    {
        uint64_t bits = Le(at, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        EXPECT_EQ(d, v) << "f64 at " << at;
    }
    // The bytes of text exactly (a terminating zero is one of the bytes left
    // to be zero).
    void Bytes(size_t at, const std::string& text)
    {
        // Stops before substr, which throws when the start lies past the end. The fatal assertion
        // leaves this method, not the calling test, so the remaining fields are still checked.
        ASSERT_LE(at + text.size(), m_bytes.size()) << "text at " << at;
        EXPECT_EQ(m_bytes.substr(at, text.size()), text) << "text at " << at;
        Mark(at, text.size());
    }
    // Requires each byte that no earlier check has marked to be zero. This catches uninitialised
    // padding and fields written at a wrong place, which the checks of single fields would miss.
    void ExpectRestZero()
    {
        int reported = 0;
        for (size_t i = 0; i < m_bytes.size(); ++i) {
            // The order of the conditions matters: the counter advances only for a byte that is
            // both unchecked and nonzero, which limits the output to ten failures when a whole
            // block is shifted.
            if (!m_checked[i] && m_bytes[i] != 0 && reported++ < 10)
                ADD_FAILURE() << "byte " << i << " is " << static_cast<int>(static_cast<unsigned char>(m_bytes[i]))
                              << ", expected a zero (reserved or unlisted)";
        }
    }

private:
    // Assembles width bytes, lowest first, and marks them as checked. For example F4 11 gives
    // 0x11F4. All the numeric checks go through here, so reading a field and marking it cannot get
    // out of step.
    uint64_t Le(size_t at, int width)
    {
        if (at + static_cast<size_t>(width) > m_bytes.size()) {
            // A fatal assertion cannot be used in a function that returns a value, so the failure
            // is recorded and 0 returned. The caller may then report a second mismatch for the
            // same field.
            ADD_FAILURE() << "field at " << at << " lies beyond the end (" << m_bytes.size() << " bytes)";
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < width; ++i)
            v |= static_cast<uint64_t>(static_cast<unsigned char>(m_bytes[at + static_cast<size_t>(i)])) << (8 * i);
        Mark(at, static_cast<size_t>(width));
        return v;
    }
    // Marks a range as checked and clips it at the end of the file, so a range that reaches too
    // far does not write outside the vector.
    void Mark(size_t at, size_t count)
    {
        for (size_t i = at; i < at + count && i < m_checked.size(); ++i)
            m_checked[i] = true;
    }

    // Must stay declared before m_checked. Members are initialised in order of declaration, and
    // m_checked takes its length from this string after the bytes have been moved into it.
    std::string m_bytes;
    std::vector<bool> m_checked;
};

// --- Tern200 ---------------------------------------------------------------

TEST(TernFormat, RoundTripKeepsPeaksSamplesWindowAndNotesButNotTheHeader)
{
    TempDir dir;
    std::string path = dir.File("RUN5.GC");
    CChromatogram written = MakeAnalysis();
    ASSERT_EQ(written.SaveTernFormatFile(path.c_str()), 1);

    // Loading into a chromatogram that is already filled shows both what is replaced and what is
    // kept. An empty one could not tell a kept header from one that was never set.
    CChromatogram read = MakeTarget();
    ASSERT_EQ(read.LoadTernFormatFile(path.c_str(), 1), 1);

    // Retention times in tenths (truncated), start and end on the stored axis.
    const float retention[] = { 12.2f, 45.6f, 80.0f };
    // 70.1 s is position 1051 at 15 per second. Past 960 one stored index spans two positions, so
    // the file holds 1005, which reads back as 960 + 45 * 2 = 1050, or 70.0 s.
    const float start[] = { 10.0f, 40.0f, 70.0f };
    const char* names[] = { "Benzene", "Toluene", "m-Xylene with a lon" };
    // Toluene was written with kCalibration as well. The file carries just the two alarm bits, so
    // that flag is gone after reading.
    const unsigned char status[] = { CPeak::kAlarm, CPeak::kAlarm2, CPeak::kAlarm | CPeak::kAlarm2 };
    // Fatal, because the loop dereferences PeakAt for three peaks.
    ASSERT_EQ(read.GetPeakCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const PeakSpec& s = kPeaks[i];
        const CPeak& p = *read.PeakAt(i);
        EXPECT_EQ(p.GetName(), names[i]);
        EXPECT_NEAR(p.GetRetentionTime(), retention[i], 1e-5);
        EXPECT_NEAR(p.GetStartTime(), start[i], 1e-5);
        EXPECT_NEAR(p.GetEndTime(), s.end, 1e-5);
        EXPECT_EQ(p.GetStatus(), status[i]);
        EXPECT_EQ(p.GetArea(), s.area);
        EXPECT_EQ(p.GetConcentration(), s.concentration);
        EXPECT_NEAR(p.GetBaselineStart(), s.baselineStart, 1e-4);
        EXPECT_NEAR(p.GetBaselineEnd(), s.baselineEnd, 1e-4);
        EXPECT_NEAR(p.GetHeight(), s.height, 1e-4);
    }
    EXPECT_EQ(read.GetTextCount(), 3) << "the peak labels are rebuilt";

    // Samples through the instrument's packed form; the scale stays the target's.
    ASSERT_EQ(read.GetRawStop(), 1200);
    for (int i = 0; i < 1200; ++i) {
        int32_t original = written.GetRawSamples()[static_cast<size_t>(i)];
        // The expected value goes through the same packing as the file, since large samples do not
        // come back unchanged. The fixed numbers after the loop keep this from being a mere
        // comparison of the library with itself.
        int32_t expected = CChromatogram::UnpackSample(CChromatogram::PackSample(original));
        ASSERT_EQ(read.GetRawSamples()[static_cast<size_t>(i)], expected) << "sample " << i;
    }
    EXPECT_EQ(read.GetRawSamples()[0], -500) << "small samples are exact";
    EXPECT_EQ(read.GetRawSamples()[1000], 50992) << "large ones keep 12 significant bits";
    EXPECT_EQ(read.GetSignalScale(), 10.0f);

    // Time of the window per sample; signal scaled by the file's signal range.
    CFRect& window = read.GetWindow();
    EXPECT_NEAR(window.left, 5.0f, 1e-4);
    EXPECT_NEAR(window.right, 75.0f, 1e-4);
    // The file stores signal / 10240, and the reader multiplies by 10240 * 1000, so the signal
    // limits come back a thousand times larger than they were set, while the time limits return
    // unchanged.
    EXPECT_NEAR(window.bottom, -10.0f * 1000.0f, 1e-2);
    EXPECT_NEAR(window.top, 900.0f * 1000.0f, 1.0);

    // The notes field is blank-padded; at most 385 characters are read.
    CString notes = written.GetNotes();
    // The field has 386 bytes but the reader takes 385 of them, so a short note comes back filled
    // with blanks up to that length.
    notes.resize(385, ' ');
    EXPECT_EQ(read.GetNotes(), notes);

    // Header, methods and date are the target's.
    EXPECT_EQ(read.GetAssayName(), "Kept");
    EXPECT_EQ(read.GetTime(), CQuelTime(1999, 12, 31, 23, 59, 58));
    EXPECT_EQ(read.GetColumnTemp(), 33.0f);
    EXPECT_EQ(read.GetAmbientTemp(), 21.0f);
    EXPECT_EQ(read.GetDetector(), 2);
    EXPECT_EQ(read.GetAnalysisTime(), 321.0f);
    EXPECT_EQ(read.GetFilterSetting(), CChromatogram().GetFilterSetting());
}

// A conversion from a Tern200 file takes everything the file holds, derives
// the analysis time from the trace and the detector from the destination, and
// writes the same file again: .GC -> .PID -> .GC keeps every byte but the
// view window's (the reader scales its signal range by the file's, as the
// format has it).
TEST(TernFormat, ImportTakesEveryFieldTheFileHoldsAndWritesTheSameFileAgain)
{
    TempDir dir;
    const std::string first = dir.File("RUN5.GC"), second = dir.File("AGAIN.GC");
    CChromatogram written = MakeAnalysis();
    ASSERT_EQ(written.SaveTernFormatFile(first.c_str()), 1);

    // The same file is imported for both detectors to show that the number passed in decides.
    // MakeAnalysis sets detector 1, so the pass with 0 would fail if the file's origin had any
    // influence.
    for (unsigned char detector : { 1, 0 }) {
        SCOPED_TRACE(detector == 1 ? "to .PID" : "to .ECD");
        CChromatogram read;
        ASSERT_EQ(read.ImportTernFormatFile(first.c_str(), detector), 1);
        EXPECT_EQ(read.GetTime(), CQuelTime(2003, 7, 14, 16, 45, 9));
        EXPECT_EQ(read.GetColumnTemp(), 41.0f) << "whole degrees";
        EXPECT_EQ(read.GetAmbientTemp(), -3.0f) << "a signed byte";
        EXPECT_EQ(read.GetFilterSetting(), 2);
        EXPECT_EQ(read.GetMode(), 1);
        EXPECT_EQ(read.GetManualSlopeUp(), 0.35f);
        EXPECT_EQ(read.GetManualSlopeDown(), 0.4f);
        EXPECT_EQ(read.GetManualMinHeight(), 0.65f);
        EXPECT_FLOAT_EQ(read.GetAutoSlopeUp(), 1.2f) << "tenths, truncated";
        EXPECT_FLOAT_EQ(read.GetAutoSlopeDown(), 0.7f);
        EXPECT_FLOAT_EQ(read.GetAutoMinHeight(), 2.5f);
        EXPECT_EQ(read.GetIntDelay(), 15);
        EXPECT_EQ(read.GetNotes(), "Line one\r\nline two") << "without the padding";
        EXPECT_EQ(read.GetAnalysisTime(), read.GetMaxTime()) << "from the trace";
        // 1200 samples reach well past 60 s: the first 960 alone cover 64 s at 15 per second.
        EXPECT_GT(read.GetAnalysisTime(), 60.0f);
        EXPECT_EQ(read.GetDetector(), detector);
        EXPECT_EQ(read.GetPeakCount(), 3);
        // Writing again must not lose anything further: a value already truncated, such as 1.2
        // from 1.25, has to truncate to the same 12 tenths the second time.
        ASSERT_EQ(read.SaveTernFormatFile(second.c_str()), 1);
        std::string again = ReadBytes(second), original = ReadBytes(first);
        ASSERT_EQ(again.size(), original.size());
        // Sum of the blocks before the view window: head, counts, settings, instrument,
        // integration, results and three peaks of 60 bytes, together 1668. The 16 bytes from there
        // are left out of the comparison.
        const size_t window = 14 + 6 + 42 + 1312 + 60 + 54 + 3 * 60;
        for (size_t i = 0; i < original.size(); ++i)
            if ((i < window || i >= window + 16) && again[i] != original[i]) {
                ADD_FAILURE() << "byte " << i << " differs";
                break;
            }
    }
    // The extension decides, without regard to case. "ECD" as a bare name has no extension and
    // gives 1, the same as .PID.
    EXPECT_EQ(CChromatogram::DetectorOfFileName("x/RUN.ecd"), 0);
    EXPECT_EQ(CChromatogram::DetectorOfFileName("RUN.PID"), 1);
    EXPECT_EQ(CChromatogram::DetectorOfFileName("ECD"), 1);
}

// Integration values outside the dialog's ranges and an impossible date in a
// foreign file are not taken: the analysis keeps its own.
TEST(TernFormat, ImportLeavesOutValuesOutsideTheirRanges)
{
    TempDir dir;
    const std::string path = dir.File("ODD.GC");
    CChromatogram written = MakeAnalysis();
    ASSERT_EQ(written.SaveTernFormatFile(path.c_str()), 1);
    std::string bytes = ReadBytes(path);
    // Gives 1374, the start of the integration block. The results block follows 60 bytes later at
    // 1434, so the month patched below lies at 1458.
    const size_t integration = 14 + 6 + 42 + 1312;
    const size_t results = integration + 60;
    bytes[integration + 0] = 9; // filter level
    // NaN is unequal to everything, itself included, so the comparison with the fresh analysis
    // would fail if the value were taken over.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&bytes[integration + 4], &nan, 4); // manual slope up
    bytes[integration + 36] = static_cast<char>(0xFF); // delay -1
    bytes[integration + 37] = static_cast<char>(0xFF);
    bytes[results + 24] = 13; // month
    // The stream is a temporary and closes at the end of this statement, so the changed bytes are
    // on disk before the import opens the file.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    CChromatogram read;
    // An untouched analysis supplies the expected values, so the test does not depend on what the
    // defaults are.
    const CChromatogram fresh;
    ASSERT_EQ(read.ImportTernFormatFile(path.c_str(), 1), 1);
    EXPECT_EQ(read.GetFilterSetting(), fresh.GetFilterSetting());
    EXPECT_EQ(read.GetManualSlopeUp(), fresh.GetManualSlopeUp());
    EXPECT_EQ(read.GetIntDelay(), fresh.GetIntDelay());
    EXPECT_EQ(read.GetTime(), fresh.GetTime());
    // One bad field must not discard its neighbours: the downward slope directly follows the NaN
    // in the file and is still read.
    EXPECT_EQ(read.GetManualSlopeDown(), 0.4f) << "the valid ones are taken";
}

// The second argument of LoadTernFormatFile selects whether the trace is taken. With 0, samples
// and window stay those of the target although the file contains both.
TEST(TernFormat, WithoutRawDataOnlyPeaksAndNotesAreReplaced)
{
    TempDir dir;
    std::string path = dir.File("RUN5.GC");
    ASSERT_EQ(MakeAnalysis().SaveTernFormatFile(path.c_str()), 1);
    CChromatogram target = MakeTarget();
    CChromatogram read = MakeTarget();
    ASSERT_EQ(read.LoadTernFormatFile(path.c_str(), 0), 1);
    EXPECT_EQ(read.GetRawSamples(), target.GetRawSamples());
    EXPECT_EQ(read.GetWindow(), target.GetWindow());
    EXPECT_EQ(read.GetPeakCount(), 3);
    EXPECT_EQ(read.PeakAt(0)->GetName(), "Benzene");
    EXPECT_EQ(read.GetNotes().substr(0, 8), "Line one");
}

TEST(TernFormat, NotesFieldIsBlankPaddedAndCut)
{
    TempDir dir;
    std::string path = dir.File("notes.gc");
    // 500 letters exceed the field. The file keeps the first 386 and the reader returns 385, so
    // the last stored letter is written but not read back.
    CString longNotes;
    for (int i = 0; i < 500; ++i)
        longNotes += static_cast<char>('a' + i % 26);
    const struct
    {
        CString notes;
        CString readBack;
    } cases[] = {
        { "", CString(385, ' ') },
        { longNotes, longNotes.substr(0, 385) },
    };
    for (const auto& c : cases) {
        ASSERT_EQ(MakeAnalysis(c.notes).SaveTernFormatFile(path.c_str()), 1);
        std::string bytes = ReadBytes(path);
        CString field = c.notes.substr(0, 386);
        field.resize(386, ' ');
        // The notes are the last block, so the field can be taken from the end of the file without
        // knowing the number of samples or peaks.
        EXPECT_EQ(bytes.substr(bytes.size() - 386), field);
        CChromatogram read;
        ASSERT_EQ(read.LoadTernFormatFile(path.c_str(), 1), 1);
        EXPECT_EQ(read.GetNotes(), c.readBack);
    }
}

// Pins the file byte by byte with offsets written out as numbers. A change of the writer that the
// reader mirrors would pass the round trip but fails here.
TEST(TernFormat, LayoutFieldByField)
{
    TempDir dir;
    std::string path = dir.File("layout.GC");
    ASSERT_EQ(MakeAnalysis().SaveTernFormatFile(path.c_str()), 1);
    Layout f(ReadBytes(path));
    // 20 head + 42 settings + 1312 instrument + 60 integration + 54 results +
    // 3 x 60 peaks + 16 window + 24 scan + 1200 x 2 samples + 386 notes.
    ASSERT_EQ(f.Size(), 4494u);

    // 13 characters in a field of 14 bytes. The last byte is left unmarked, so ExpectRestZero
    // requires it to be the terminating zero.
    f.Bytes(0, "GC File V 1.0");
    f.S16(14, 1200);
    f.S16(16, 3);
    f.S16(18, 0);

    const int settings[] = { 100, 100, 100, 0, 0, 0, 50, 2, 4, 80, 1000 };
    for (size_t i = 0; i < std::size(settings); ++i)
        f.S16(20 + 2 * i, settings[i]);
    f.F32(42, 10.0f);

    f.S16(62, 100);
    f.S16(64, 20);
    f.S16(68, 10000);
    f.S16(70, 1000);
    f.S16(72, 20);

    f.U8(1374, 2); // filter level
    f.U8(1375, 1); // automatic
    f.F32(1378, 0.35f);
    f.F32(1382, 0.4f);
    f.F32(1386, 0.65f);
    f.S32(1390, 12); // 1.25 x 10
    f.S32(1394, 7); // 0.75 x 10, truncated
    f.S32(1398, 25);
    f.S32(1402, 0);
    f.F32(1406, 10.0f);
    f.S16(1410, 15);

    f.Bytes(1436, "6823 results");
    // The year is counted from 1900, so 2003 is stored as 103. The month is counted from 1.
    f.U8(1457, 103);
    f.U8(1458, 7);
    f.U8(1459, 14);
    f.U8(1461, 16);
    f.U8(1462, 45);
    f.U8(1463, 9);
    f.S16(1470, 3);
    f.U8(1472, 41);
    f.U8(1473, 0xFD); // -3.7 degrees: -3, low byte
    // The results block repeats the manual integration values, here as truncated tenths, while the
    // integration block above holds them as floats.
    f.S32(1474, 3); // 0.35 x 10
    f.S32(1478, 4);
    f.S32(1482, 6);

    const char* names[] = { "Benzene", "Toluene", "m-Xylene with a lon" };
    const int status[] = { 1, 2, 3 };
    const int32_t baselineStart[] = { -1250, -1234, 5000 };
    const int32_t baselineEnd[] = { 625, 5678, 2500 };
    const int32_t height[] = { 15000, 12345, 232500 };
    const int retention[] = { 122, 456, 800 };
    const int startIndex[] = { 150, 600, 1005 }; // 70.1 s: time 1051, stored (1051 - 960) / 2 + 960
    // The first two ends are seconds times 15: 14 s gives 210 and 50 s gives 750. The third is
    // past position 960: 90 s is 1350, stored as (1350 - 960) / 2 + 960 = 1155.
    const int endIndex[] = { 210, 750, 1155 };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Records start at 1488, 1548 and 1608 and end where the window begins, at 1668. The
        // twelve bytes after the end index of each record are not listed and must be zero.
        size_t r = 1488 + 60 * i;
        f.Bytes(r, names[i]);
        f.U8(r + 20, static_cast<unsigned>(status[i]));
        f.F32(r + 22, kPeaks[i].concentration);
        f.F32(r + 26, kPeaks[i].area);
        f.S32(r + 30, baselineStart[i]);
        f.S32(r + 34, baselineEnd[i]);
        f.S32(r + 38, height[i]);
        f.S16(r + 42, retention[i]);
        f.S16(r + 44, startIndex[i]);
        f.S16(r + 46, endIndex[i]);
    }

    // Times are divided by the number of samples and signals by 10240. The order in the file is
    // left, right, bottom, top, unlike that of SetWindow.
    f.F32(1668, 5.0f / 1200.0f);
    f.F32(1672, 75.0f / 1200.0f);
    f.F32(1676, -10.0f / 10240.0f);
    f.F32(1680, 900.0f / 10240.0f);

    f.S16(1686, 0);
    f.S16(1688, 1200);
    f.S16(1690, 1200);

    f.U16(1708, 0x11F4); // -500: sign bit and mantissa 500
    // Each exponent step stands for a factor of 4, so 51000 is cut to 51000 / 16 = 3187 and reads
    // back as 3187 * 16 = 50992.
    f.U16(1708 + 2 * 1000, 0x4C73); // 51000: exponent 2, mantissa 3187
    for (size_t i = 0; i < 1200; ++i) {
        if (i == 0 || i == 1000)
            continue;
        int32_t value = i < 960 ? static_cast<int32_t>(i) * 3 - 500 : 50000 + static_cast<int32_t>(i);
        f.U16(1708 + 2 * i, CChromatogram::PackSample(value));
    }

    CString notes = "Line one\r\nline two";
    notes.resize(386, ' ');
    f.Bytes(4108, notes);
    f.ExpectRestZero();
}

// Both counts exceed what the format takes. The writer cuts them to the limits that the reader
// enforces, so an oversized analysis still gives a readable file instead of one that is refused.
TEST(TernFormat, WriterKeepsTheFirst5000SamplesAnd50Peaks)
{
    TempDir dir;
    std::string path = dir.File("big.GC");
    CChromatogram big;
    // The samples equal their index, so a shifted or skipped sample is visible. 4095 is the
    // largest value that fits the 12-bit mantissa without an exponent, hence the exact check
    // below.
    std::vector<int32_t> samples(5112);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int32_t>(i);
    big.SetData(static_cast<int>(samples.size()), samples.data(), -1);
    for (int i = 0; i < 60; ++i) {
        CPeak p;
        p.SetName(QuelFormat("P%d", i));
        p.SetRetentionTime(static_cast<float>(i + 1));
        p.SetHeight(1.0f);
        big.AddPeak(p);
    }
    ASSERT_EQ(big.SaveTernFormatFile(path.c_str()), 1);
    std::string bytes = ReadBytes(path);
    Layout f(bytes);
    f.S16(14, 5000);
    f.S16(16, 50);
    EXPECT_EQ(bytes.size(), 1488u + 50 * 60 + 16 + 24 + 5000 * 2 + 386);

    CChromatogram read;
    ASSERT_EQ(read.LoadTernFormatFile(path.c_str(), 1), 1) << "the reader holds what the writer writes";
    ASSERT_EQ(read.GetRawStop(), 5000);
    EXPECT_EQ(read.GetRawSamples()[4095], 4095);
    ASSERT_EQ(read.GetPeakCount(), 50);
    EXPECT_EQ(read.PeakAt(49)->GetName(), "P49");
}

// Little-endian s16 at a position of a byte string.
void PutS16(std::string& bytes, size_t at, int16_t v)
{
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Writes the bit pattern of v lowest byte first. Going through the bits lets the window test place
// NaN and infinity in the file.
void PutF32(std::string& bytes, size_t at, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

TEST(TernFormat, OversizedOrTruncatedFilesAreRefusedAndChangeNothing)
{
    TempDir dir;
    std::string good = dir.File("good.GC");
    ASSERT_EQ(MakeAnalysis().SaveTernFormatFile(good.c_str()), 1);
    const std::string bytes = ReadBytes(good);
    const size_t peaksAt = 1488;
    std::string withLibrary = bytes; // k = 25 records before the results block
    PutS16(withLibrary, 18, 25);
    // The extra records lie between the integration block and the results block at 1434. Filling
    // them with a nonzero byte makes the later checks of peaks and samples fail if the reader
    // skips a wrong length.
    withLibrary.insert(1434, std::string(25 * 72, '\xAB'));

    const struct
    {
        const char* what;
        // Each case builds its own copy when the loop reaches it, so the shared originals stay as
        // they were for the next case.
        std::function<std::string()> make;
        int result;
    } cases[] = {
        { "5001 samples",
            [&] {
                std::string b = bytes;
                // The file is lengthened to hold the 3801 additional samples and more, so the
                // refusal comes from the count and not from a missing end. The cases with 51 peaks
                // and 26 library records are padded for the same reason.
                PutS16(b, 14, 5001);
                return b + std::string(3802 * 2, '\0');
            },
            0 },
        { "negative sample count",
            [&] {
                std::string b = bytes;
                PutS16(b, 14, -1);
                return b;
            },
            0 },
        { "51 peaks",
            [&] {
                std::string b = bytes;
                PutS16(b, 16, 51);
                return b + std::string(48 * 60, '\0');
            },
            0 },
        { "26 library records",
            [&] {
                std::string b = withLibrary;
                PutS16(b, 18, 26);
                return b + std::string(72, '\0');
            },
            0 },
        { "one byte short", [&] { return bytes.substr(0, bytes.size() - 1); }, 0 },
        { "cut in a peak record", [&] { return bytes.substr(0, peaksAt + 70); }, 0 },
        { "cut in the counts", [&] { return bytes.substr(0, 17); }, 0 },
        { "empty", [&] { return std::string(); }, 0 },
        { "25 library records", [&] { return withLibrary; }, 1 },
        { "another signature and trailing bytes", [&] { return "XXXX" + bytes.substr(4) + "tail"; }, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.File("case.GC");
        WriteBytes(path, c.make());
        // Uses the overload that reads from a file opened by the caller. The refusals of the
        // overload that takes a path, with their messages, are covered by the file error test.
        CArchiveFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CArchiveFile::modeRead));
        CChromatogram target = MakeTarget();
        CChromatogram read = MakeTarget();
        // Cleared after the target is filled, so that a refused load can be shown not to set the
        // flag.
        read.SetModified(0);
        EXPECT_EQ(read.LoadTernFormatFile(file, 1), c.result);
        if (c.result == 0) {
            // Some cases break off late, such as the file that is one byte short. By then peaks
            // and samples could already have been read, so this shows that nothing is taken over
            // until the whole file has been accepted.
            ExpectSameContent(read, target);
            EXPECT_EQ(read.HasBeenModified(), 0);
        } else {
            EXPECT_EQ(read.GetPeakCount(), 3);
            EXPECT_EQ(read.PeakAt(2)->GetStatus(), 3);
            EXPECT_EQ(read.GetRawStop(), 1200);
        }
    }
}

// A window with no width or height is widened by 1, and one with a NaN or infinite limit is
// dropped as a whole in favour of the target's. In both cases the load itself still succeeds.
TEST(TernFormat, WindowIsNeverEmptyAndOnlyTakenWhenFinite)
{
    TempDir dir;
    std::string path = dir.File("window.GC");
    ASSERT_EQ(MakeAnalysis().SaveTernFormatFile(path.c_str()), 1);
    const std::string bytes = ReadBytes(path);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        // With 1200 samples, 0.5 gives 600 for left and right, so right becomes 601. A signal of
        // 1.0 gives 10240000 for both limits, so top becomes 10240001, which a float still holds
        // exactly.
        float values[4]; // as on file: left / n, right / n, bottom, top
        CFRect expected; // left, top, right, bottom
    } cases[] = {
        { { 0.0f, 0.0f, 0.0f, 0.0f }, CFRect(0.0f, 1.0f, 1.0f, 0.0f) },
        { { 0.5f, 0.5f, 1.0f, 1.0f }, CFRect(600.0f, 10240001.0f, 601.0f, 10240000.0f) },
        { { nan, 1.0f, 0.0f, 1.0f }, MakeTarget().GetWindow() },
        { { 0.0f, 1.0f, 0.0f, inf }, MakeTarget().GetWindow() },
    };
    for (const auto& c : cases) {
        std::string b = bytes;
        for (size_t i = 0; i < 4; ++i)
            PutF32(b, 1668 + 4 * i, c.values[i]);
        WriteBytes(path, b);
        CChromatogram read = MakeTarget();
        ASSERT_EQ(read.LoadTernFormatFile(path.c_str(), 1), 1);
        EXPECT_EQ(read.GetWindow(), c.expected)
            << c.values[0] << " " << c.values[1] << " " << c.values[2] << " " << c.values[3];
    }
}

// --- Lindquay raw ----------------------------------------------------------

// 300 samples (20 s) at 0.2 mV, a dip to -0.5 mV from 2.7 to 5.3 s and a
// 3 mV plateau around 10 s; smoothing does not reach the whole seconds.
CChromatogram MakeDip()
{
    CChromatogram c;
    std::vector<int32_t> samples(300, 2000);
    // Raw samples count 1/10000 mV, so -5000 is -0.5 mV. Samples 40 to 80 include the whole
    // seconds 3, 4 and 5 at 45, 60 and 75, each at least five samples from an edge.
    for (size_t i = 40; i <= 80; ++i)
        samples[i] = -5000;
    for (size_t i = 140; i <= 160; ++i)
        samples[i] = 30000;
    c.SetData(static_cast<int>(samples.size()), samples.data(), 285);
    c.SetTime(CQuelTime(2003, 7, 14, 16, 45, 9)); // a Monday
    return c;
}

// The sample block lies between a head of 1524 bytes and a trailer of 1824. Trailer fields are
// addressed relative to its start, so they stay valid if the number of samples changes.
TEST(LindquayFormat, LayoutOfADipFieldByField)
{
    TempDir dir;
    std::string path = dir.File("RUN5.RAW");
    CChromatogram c = MakeDip();
    ASSERT_EQ(c.SaveLQ41FormatFile(path.c_str()), 1);
    const size_t n = 300; // 15 x 20 whole seconds
    Layout f(ReadBytes(path));
    ASSERT_EQ(f.Size(), 1524 + n * 4 + 1824);

    // The stop time is one position past the 300 samples, at 15 positions per second, converted to
    // minutes.
    const float stopMinutes = 301.0f / 15.0f / 60.0f;
    f.U16(0, 1);
    f.U16(2, 25);
    f.U8(4, 2); // Monday
    f.U8(5, 14);
    f.U8(6, 7);
    f.U16(7, 2003);
    f.U8(10, 9);
    f.U8(11, 45);
    f.U8(12, 16);
    f.Bytes(13, "Peregrix");
    f.U8(24, 2);
    f.U8(25, 14);
    f.U8(26, 7);
    f.U16(27, 2003);
    f.U8(30, 9);
    f.U8(31, 45);
    f.U8(32, 16);
    f.Bytes(33, "Orvane");
    f.Bytes(50, "File converted from Orvane! Some settings are defaults");
    f.U16(306, 0);
    f.U16(308, 3);
    f.U16(310, 1);
    f.Bytes(336, "<NONE>");
    f.Bytes(404, "<NONE>");
    f.F32(448, stopMinutes);
    f.S32(452, 3500); // 3 mV + 0.5 mV offset, in microvolts
    f.S32(456, 0);
    f.U32(460, n);
    f.Bytes(464, "UNKNOWN");
    // Three file offsets: the trailer, and the two blocks inside it at 1192 and 1504. With 300
    // samples they are 2724, 3916 and 4228, and they must move together with the sample count.
    f.U32(480, n * 4 + 1524);
    f.U32(484, n * 4 + 2716);
    f.U32(488, n * 4 + 3028);
    f.F32(492, 1.0f);
    f.U16(500, 4);
    f.Bytes(502, "A");
    for (size_t at : { 504, 506, 508 })
        f.U16(at, 1);
    for (size_t at : { 1177, 1185, 1193, 1201, 1209, 1217 })
        f.F64(at, 1.0);
    f.F64(1233, 100.0);
    f.Bytes(1278, "Sample");

    // Each second's value 15 times, lifted by the 500 microvolt offset.
    for (size_t i = 0; i < n; ++i) {
        size_t second = i / 15;
        // In microvolts after lifting: the dip is -500 + 500 = 0, the plateau 3000 + 500 = 3500
        // and the rest 200 + 500 = 700. One value taken at the whole second stands for all 15
        // samples of that second.
        int32_t expected = second >= 3 && second <= 5 ? 0 : second == 10 ? 3500 : 700;
        f.S32(1524 + 4 * i, expected);
    }

    const size_t t = 1524 + n * 4;
    f.U16(t + 0, 4);
    f.U16(t + 2, 25);
    f.U16(t + 820, 0);
    f.U16(t + 822, 1);
    f.F32(t + 828, stopMinutes);
    // 285 is the third argument given to SetData in MakeDip, written here in minutes like the stop
    // time.
    f.F32(t + 832, 285.0f / 15.0f / 60.0f);
    f.F32(t + 836, 15.0f);
    f.U16(t + 842, 1000);
    f.U16(t + 846, 1);
    f.U16(t + 848, 100);
    f.Bytes(t + 850, "Peregrix");
    f.Bytes(t + 871, "Peregrix");
    f.Bytes(t + 880, "PID");
    // The offset is stored with its sign so that a reader can undo the lift: 700 - 500 gives back
    // 200 microvolts.
    f.S32(t + 1150, -500);
    for (size_t at : { 1154, 1162, 1170 })
        f.F64(t + at, 1.0);
    f.U16(t + 1192, 20);
    f.U16(t + 1194, 25);
    f.U16(t + 1504, 17);
    f.U16(t + 1506, 25);
    f.ExpectRestZero();
}

// The stop position is one past the last stored sample, and a started second does not count. 13
// samples stop at 14 and give no whole second, while 14 stop at 15 and give one second, so 15
// values.
TEST(LindquayFormat, SampleCountIs15PerWholeSecondOfStopTime)
{
    TempDir dir;
    std::string path = dir.File("count.raw");
    // 3059 stored samples end at time position 9000: 600 s.
    const struct
    {
        int stored;
        uint32_t expected;
    } cases[] = { { 3059, 9000 }, { 0, 0 }, { 13, 0 }, { 14, 15 } };
    for (const auto& c : cases) {
        CChromatogram chromatogram;
        std::vector<int32_t> samples(static_cast<size_t>(c.stored), 1234);
        chromatogram.SetData(c.stored, samples.data(), -1);
        ASSERT_EQ(chromatogram.SaveLQ41FormatFile(path.c_str()), 1);
        Layout f(ReadBytes(path));
        // An empty trace still yields a complete file, with the trailer directly after the head.
        EXPECT_EQ(f.Size(), 1524 + c.expected * 4 + 1824) << c.stored;
        f.U32(460, c.expected);
        f.S32(1524 + c.expected * 4 + 1150, 0); // no offset without negative values
    }
}

// --- file errors -----------------------------------------------------------

TEST(ForeignFormats, FileErrorsAreShownWithThePath)
{
    // Collects the messages that the failing calls show, so their number, order and wording can be
    // checked at the end.
    Recorder messages;
    TempDir dir;
    CChromatogram c = MakeAnalysis();
    std::string unwritable = dir.File("no-such-dir/RUN5.GC");
    std::string missing = dir.File("missing.GC");
    std::string truncated = dir.File("short.GC");
    // Ends after the signature, before the counts at offset 14, so the file opens normally and
    // fails while being read.
    WriteBytes(truncated, "GC File V 1.0");
    CChromatogram target = MakeTarget();

    EXPECT_EQ(c.SaveTernFormatFile(unwritable.c_str()), 0);
    EXPECT_EQ(c.SaveLQ41FormatFile(unwritable.c_str()), 0);
    EXPECT_EQ(target.LoadTernFormatFile(missing.c_str(), 1), 0);
    EXPECT_EQ(target.LoadTernFormatFile(truncated.c_str(), 1), 0);
    CChromatogram untouched = MakeTarget();
    ExpectSameContent(target, untouched);
    // Fatal, because the texts are indexed below. Four failing calls must give exactly one message
    // each.
    ASSERT_EQ(messages.Texts().size(), 4u);
    EXPECT_EQ(messages.Texts()[0], "Could not export (Tern200) file: " + unwritable + "!");
    EXPECT_EQ(messages.Texts()[1], "Could not export (Lindquay) file: " + unwritable + "!");
    EXPECT_EQ(messages.Texts()[2], "Could not import (Tern200) file: " + missing + "!");
    EXPECT_EQ(messages.Texts()[3], "Could not import (Tern200) file: " + truncated + "!");
}

// Makes the writing itself fail, unlike the missing directory above, and requires the file that
// was there before to keep its content.
TEST(ForeignFormats, AFailedCommitIsReportedAndKeepsTheOldFile)
{
    Recorder messages;
    TempDir dir;
    std::string gc = dir.File("RUN5.GC");
    std::string raw = dir.File("RUN5.RAW");
    WriteBytes(gc, "old");
    WriteBytes(raw, "old");

    // The table of file operations is shared by the whole process, so it is copied here and put
    // back afterwards. Otherwise later tests would fail on their first write.
    QuelFileOps saved = QuelFileOperations();
    QuelFileOperations().write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    CChromatogram c = MakeAnalysis();
    // The results are kept in variables and checked after the table is restored, so no assertion
    // can leave the test while write is still replaced. ReadBytes and the recorder also run with
    // the real operations again.
    int tern = c.SaveTernFormatFile(gc.c_str());
    int lindquay = c.SaveLQ41FormatFile(raw.c_str());
    QuelFileOperations() = saved;

    EXPECT_EQ(tern, 0);
    EXPECT_EQ(lindquay, 0);
    EXPECT_EQ(ReadBytes(gc), "old");
    EXPECT_EQ(ReadBytes(raw), "old");
    ASSERT_EQ(messages.Texts().size(), 2u);
    EXPECT_EQ(messages.Texts()[0], "Could not export (Tern200) file: " + gc + "!");
    EXPECT_EQ(messages.Texts()[1], "Could not export (Lindquay) file: " + raw + "!");
}

} // namespace
