// ANDI chromatography files: a round trip of an own analysis, a file in
// another program's layout, and files that are not ANDI chromatograms.

#include "data/AndiFormat.h"
#include "HostileFiles.h"
#include "TempDir.h"
#include "data/Chromatogram.h"
#include "data/Peak.h"
#include "integrator/SyntheticChromatogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds the analysis that the tests in this file export: a synthetic trace of 1800 stored samples
// plus a header and a peak list set by hand. The peaks are not found by integrating the trace, so
// a test can compare them with the exact numbers below.
CChromatogram MakeAnalysis()
{
    Synthetic::Run run;
    run.storedCount = 1800;
    run.baseline = 4.0;
    run.noise = 0.05;
    // The first number of each entry agrees with the retention times 40 and 200 that the two
    // listed peaks get further down.
    run.peaks = { { 40.0, 30.0, 1.0, 1.2 }, { 200.0, 12.0, 2.5, 1.0 } };
    Synthetic::Samples samples = Synthetic::Generate(run);
    CChromatogram c;
    c.SetData(static_cast<int>(samples.packed.size()), samples.packed.data(), run.storedCount - 1,
        static_cast<float>(samples.packFactor));
    // The month, day, hour, minute and second all differ, so a swapped pair would show in the
    // stamp 20000105070809 that the first test looks for.
    c.SetTime(CQuelTime(2000, 1, 5, 7, 8, 9));
    c.SetDetector(0);
    c.SetAssayName("BTEX.APP");
    c.SetNotes(CString("Field blank, rinsed twice"));
    CPeak a;
    a.SetName("Benzene");
    a.SetRetentionTime(40.0f);
    a.SetStartTime(37.5f);
    a.SetEndTime(44.0f);
    a.SetArea(91.25f);
    a.SetHeight(30.0f);
    a.SetConcentration(2.5f);
    a.SetBaselineStart(4.0f);
    a.SetBaselineEnd(4.1f);
    c.AddPeak(a);
    // The copy keeps Benzene's start, end, area, height and baseline; only the name, retention
    // time and concentration are changed. The concentration of 0 matters to the first test, which
    // expects such a peak to be exported with the amount -9999.
    CPeak u = a;
    u.SetName("Unknown");
    u.SetRetentionTime(200.0f);
    u.SetConcentration(0.0f);
    c.AddPeak(u);
    return c;
}

// Runs a shell command and returns what it wrote to standard output. The exit status is dropped
// and an unopened pipe gives an empty string, so a failed command shows up only when the caller
// searches the text and does not find what it expects.
std::string Output(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buffer[4096];
    size_t n;
    // The buffer is not terminated by a zero, so each block is appended with the length fread
    // returned. A pipe may deliver short blocks; only a count of 0 ends the loop.
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    pclose(p);
    return out;
}

// Checks the export from two sides: first through the program's own loader, then through ncdump. A
// mistake that the writer and the loader share would cancel out in the first half but not in the
// second.
TEST(AndiFormat, ExportedFileReadsBackWithSamplesPeaksAndTimes)
{
    TempDir dir;
    CChromatogram original = MakeAnalysis();
    std::string error;
    ASSERT_EQ(Andi::SaveAndiFile(original, dir.File("run.cdf"), &error), 1) << error;

    CChromatogram back;
    ASSERT_EQ(Andi::LoadAndiFile(back, dir.File("run.cdf"), &error), 1) << error;
    // The lengths must agree before the loop, because it indexes both traces up to the original's
    // count.
    ASSERT_EQ(back.GetRawStop(), original.GetRawStop());
    // The tolerance is absolute plus relative: for a value of 30 it is 0.001 + 0.00003 = 0.00103.
    // The next test compares the stored samples exactly.
    for (int s = 0; s < original.GetRawStop(); ++s)
        ASSERT_NEAR(back.GetRawData(s), original.GetRawData(s), 1e-3f + 1e-6f * std::fabs(original.GetRawData(s)))
            << "stored sample " << s;
    // Only a part of the time is checked here; the full stamp, down to the second, is looked for
    // in the ncdump header below.
    EXPECT_EQ(back.GetTime().GetYear(), 2000);
    EXPECT_EQ(back.GetTime().GetDay(), 5);
    EXPECT_EQ(back.GetTime().GetSecond(), 9);
    EXPECT_EQ(back.GetDetector(), 0);
    EXPECT_EQ(back.GetAssayName(), "BTEX.APP");
    EXPECT_EQ(back.GetNotes(), "Field blank, rinsed twice");
    ASSERT_EQ(back.GetPeakCount(), 2);
    CPeak p;
    back.GetPeak(0, &p);
    EXPECT_EQ(p.GetName(), "Benzene");
    EXPECT_FLOAT_EQ(p.GetRetentionTime(), 40.0f);
    EXPECT_FLOAT_EQ(p.GetStartTime(), 37.5f);
    EXPECT_FLOAT_EQ(p.GetEndTime(), 44.0f);
    EXPECT_FLOAT_EQ(p.GetArea(), 91.25f);
    EXPECT_FLOAT_EQ(p.GetConcentration(), 2.5f);
    EXPECT_FLOAT_EQ(p.GetBaselineEnd(), 4.1f);
    back.GetPeak(1, &p);
    EXPECT_EQ(p.GetName(), "Unknown");

    // The standard's reader sees the required variables and attributes.
    if (std::system("command -v ncdump > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ncdump (netcdf-bin) is not installed";
    // With -h ncdump prints the dimensions, variables and attributes but no data, so these
    // searches check names, shapes and attribute values only. The single quotes keep the path one
    // word for the shell.
    const std::string header = Output("ncdump -h '" + dir.File("run.cdf") + "'");
    for (const char* name : { "ordinate_values(point_number)", "actual_sampling_interval", "actual_delay_time",
             "actual_run_time_length", "peak_retention_time(peak_number)", "peak_name(peak_number, _32_byte_string)",
             "peak_amount(peak_number)", "baseline_start_value", "injection_date_time_stamp = \"20000105070809+0000\"",
             "dataset_completeness = \"C1+C2\"", "aia_template_revision", "detector_unit = \"mV\"" })
        EXPECT_NE(header.find(name), std::string::npos) << name << "\n" << header;
    // Dumps the values of one variable. Benzene's 2.5 is written as it is, while the 0 of the
    // unknown peak becomes -9999, so a reader can tell a peak without an amount from a measured
    // zero.
    const std::string data = Output("ncdump -v peak_amount '" + dir.File("run.cdf") + "'");
    EXPECT_NE(data.find("peak_amount = 2.5, -9999"), std::string::npos) << data;
}

// What the standard has no field for travels in the program's own
// attributes: the method, the integration method, the temperatures and the
// rest of the header read back as they were written.
TEST(AndiFormat, MethodIntegrationMethodAndTemperaturesReadBack)
{
    TempDir dir;
    // The setters below replace header values on the common analysis, so that a field the file
    // drops would come back with another value than the one set here.
    CChromatogram original = MakeAnalysis();
    original.SetAnalysisTime(568.5f);
    original.SetPumpTime(12.0f);
    original.SetBackFlushTime(33.0f);
    original.SetPressure(11.5f);
    original.SetOvenSetTemp(65.0f);
    original.SetInjectMethod(kInjectSyringe);
    original.SetInjectVolume(2.5f);
    original.SetPIDState(1);
    original.SetBackFlushStr("P*0.8");
    original.SetMode(0);
    original.SetManualSlopeUp(0.35f);
    original.SetManualMinHeight(1.25f);
    original.SetAutoSlopeDown(0.7f);
    original.SetMinArea(3.5f);
    original.SetFilterLevel(2);
    original.SetIntDelay(15);
    original.SetColumnTemp(41.5f);
    original.SetDetectorTemp(52.0f);
    original.SetAmbientTemp(-3.5f);
    original.SetColumn(2);
    original.SetChannel(1);
    original.SetResultNumber(117);
    original.SetAssayID(42);
    original.SetKFactor(3, 1.25f);
    CPeak calibration;
    // GetPeak fills a local peak, so the changed status and mark reach the analysis only through
    // the SetPeak call below.
    original.GetPeak(0, &calibration);
    // Two flags are set together to show that the status is kept as a combination of bits and not
    // reduced to one of them.
    calibration.SetStatus(CPeak::kCalibration | CPeak::kAlarm);
    calibration.SetMark(2);
    original.SetPeak(0, calibration);
    std::string error;
    ASSERT_EQ(Andi::SaveAndiFile(original, dir.File("run.cdf"), &error), 1) << error;
    CChromatogram back;
    ASSERT_EQ(Andi::LoadAndiFile(back, dir.File("run.cdf"), &error), 1) << error;

    // These comparisons are exact, without a tolerance. Values such as 0.35f and 0.7f have no
    // exact binary form, so they pass only if the file keeps the full precision of a float.
    EXPECT_EQ(back.GetAnalysisTime(), 568.5f);
    EXPECT_EQ(back.GetPumpTime(), 12.0f);
    EXPECT_EQ(back.GetBackFlushTime(), 33.0f);
    EXPECT_EQ(back.GetPressure(), 11.5f);
    EXPECT_EQ(back.GetOvenSetTemp(), 65.0f);
    EXPECT_EQ(back.GetInjectMethod(), kInjectSyringe);
    EXPECT_EQ(back.GetInjectVolume(), 2.5f);
    EXPECT_EQ(back.GetPIDState(), 1);
    EXPECT_EQ(back.GetBackFlushStr(), "P*0.8");
    EXPECT_EQ(back.GetMode(), 0);
    EXPECT_EQ(back.GetManualSlopeUp(), 0.35f);
    EXPECT_EQ(back.GetManualMinHeight(), 1.25f);
    EXPECT_EQ(back.GetAutoSlopeDown(), 0.7f);
    EXPECT_EQ(back.GetMinArea(), 3.5f);
    EXPECT_EQ(back.GetFilterSetting(), 2);
    EXPECT_EQ(back.GetIntDelay(), 15);
    EXPECT_EQ(back.GetColumnTemp(), 41.5f);
    EXPECT_EQ(back.GetDetectorTemp(), 52.0f);
    EXPECT_EQ(back.GetAmbientTemp(), -3.5f);
    EXPECT_EQ(back.GetColumn(), 2);
    EXPECT_EQ(back.GetChannel(), 1);
    EXPECT_EQ(back.GetResultNumber(), 117);
    EXPECT_EQ(back.GetAssayID(), 42);
    EXPECT_EQ(back.GetKFactor(3), 1.25f);
    // Factor 4 was not set and must still be 1, which shows that the 1.25 came back at its own
    // index and did not spill into the next one.
    EXPECT_EQ(back.GetKFactor(4), 1.0f);
    ASSERT_EQ(back.GetPeakCount(), 2);
    EXPECT_EQ(back.PeakAt(0)->GetStatus(), CPeak::kCalibration | CPeak::kAlarm);
    EXPECT_EQ(back.PeakAt(0)->GetMark(), 2);
    EXPECT_EQ(back.GetRawSamples(), original.GetRawSamples()) << "sample for sample";

    // Values out of their ranges in a file from elsewhere are left out.
    if (std::system("command -v ncgen > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ncgen (netcdf-bin) is not installed";
    // Without -h the dump holds the data too, so the edited text can be turned back into a
    // complete file by ncgen.
    std::string cdl = Output("ncdump '" + dir.File("run.cdf") + "'");
    // Each entry breaks a different rule: a filter level and a channel that are too high, a time
    // that is not a number, a negative delay, and a column number with a fraction.
    const std::pair<const char*, const char*> oddValues[]
        = { { "orvane_filter_level", "9." }, { "orvane_channel", "7." }, { "orvane_analysis_time", "NaN" },
              { "orvane_integration_delay", "-5." }, { "orvane_column", "2.5" } };
    for (const auto& [name, value] : oddValues) {
        const std::string key = std::string(":") + name + " = ";
        // CDL writes a global attribute as ":name = value ;". The text after the key up to the
        // next space is the old value, and only that part is exchanged. The assertion comes first
        // because the replacement needs a valid position.
        const size_t at = cdl.find(key);
        ASSERT_NE(at, std::string::npos) << name;
        cdl.replace(at + key.size(), cdl.find(' ', at + key.size()) - (at + key.size()), value);
    }
    // The stream is a temporary that is closed at the end of this statement, so the whole text is
    // on disk before ncgen reads it.
    std::ofstream(dir.File("odd.cdl")) << cdl;
    ASSERT_EQ(std::system(("ncgen -o '" + dir.File("odd.cdf") + "' '" + dir.File("odd.cdl") + "'").c_str()), 0);
    CChromatogram odd;
    ASSERT_EQ(Andi::LoadAndiFile(odd, dir.File("odd.cdf"), &error), 1) << error;
    // A newly constructed analysis supplies the expected defaults. A rejected value must leave its
    // field at the default, while the load succeeds and the valid pump time from the same file is
    // still taken.
    const CChromatogram fresh;
    EXPECT_EQ(odd.GetFilterSetting(), fresh.GetFilterSetting());
    EXPECT_EQ(odd.GetChannel(), 0);
    EXPECT_EQ(odd.GetAnalysisTime(), fresh.GetAnalysisTime());
    EXPECT_EQ(odd.GetIntDelay(), fresh.GetIntDelay());
    EXPECT_EQ(odd.GetColumn(), fresh.GetColumn());
    EXPECT_EQ(odd.GetPumpTime(), 12.0f) << "the others are taken";
}

// A new file gets the usual mode through the umask; a replaced one keeps its own.
TEST(AndiFormat, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode)
{
    TempDir dir;
    CChromatogram c = MakeAnalysis();
    // The umask belongs to the whole process. The call returns the former mask, which is put back
    // at the end of the test.
    const mode_t previous = umask(022);
    std::string error;
    ASSERT_EQ(Andi::SaveAndiFile(c, dir.File("new.cdf"), &error), 1) << error;
    struct stat info
    { };
    ASSERT_EQ(stat(dir.File("new.cdf").c_str(), &info), 0);
    // The usual creation mode 0666 without the bits of 022 gives 0644. The mask 07777 removes the
    // file type from st_mode and leaves the permission and special bits.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    // 0640 differs from the 0644 that the umask would give a new file, so the second save passes
    // only if the mode of the replaced file is carried over.
    ASSERT_EQ(chmod(dir.File("new.cdf").c_str(), 0640), 0);
    ASSERT_EQ(Andi::SaveAndiFile(c, dir.File("new.cdf"), &error), 1) << error;
    ASSERT_EQ(stat(dir.File("new.cdf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // The stricter mask with a new name gives 0666 without 077, which is 0600; no earlier file
    // exists here whose mode could be kept.
    umask(077);
    ASSERT_EQ(Andi::SaveAndiFile(c, dir.File("private.cdf"), &error), 1) << error;
    ASSERT_EQ(stat(dir.File("private.cdf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    umask(previous);
}

// The foreign layout is kept as CDL text in the test data directory and compiled by ncgen, so the
// loader meets a file that SaveAndiFile did not write. Without ncgen the test is skipped.
TEST(AndiFormat, AFileInAnotherProgramsLayoutIsImported)
{
    if (std::system("command -v ncgen > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ncgen (netcdf-bin) is not installed";
    TempDir dir;
    const std::string cdl = std::string(ORVANE_TEST_DATA_DIR) + "/andi/other-program.cdl";
    // The options ask for a binary file in the classic netCDF format.
    ASSERT_EQ(std::system(("ncgen -b -k classic -o '" + dir.File("other.cdf") + "' '" + cdl + "'").c_str()), 0);
    CChromatogram c;
    std::string error;
    ASSERT_EQ(Andi::LoadAndiFile(c, dir.File("other.cdf"), &error), 1) << error;
    // 40 points at 0.5 s after a 1 s delay: 21 s of run, in volts.
    EXPECT_NEAR(c.GetStopTime(), 21.0f, 0.2f);
    EXPECT_NEAR(c.GetData(0.5f), 1.0f, 0.05f); // before the first point: its value
    EXPECT_NEAR(c.GetData(7.0f), 8.0f, 1.5f); // the apex (smoothed by the reader's neighbours)
    EXPECT_EQ(c.GetTime().GetYear(), 2025);
    EXPECT_EQ(c.GetTime().GetHour(), 13);
    EXPECT_EQ(c.GetTag(), "Tank 4");
    ASSERT_EQ(c.GetPeakCount(), 1) << "the peak without a retention time is left out";
    CPeak p;
    c.GetPeak(0, &p);
    EXPECT_EQ(p.GetName(), "Methane");
    EXPECT_FLOAT_EQ(p.GetRetentionTime(), 7.0f);
    EXPECT_FLOAT_EQ(p.GetArea(), 0.012f);
    EXPECT_FLOAT_EQ(p.GetConcentration(), 0.0f);
}

// The export follows the rules of every other writer: the mode of a replaced
// file kept, a link written through and kept, and what must not be replaced
// refused with a reason and left as it was.
TEST(AndiFormat, TheExportReplacesFilesByTheRulesOfEveryWriter)
{
    CChromatogram analysis = MakeAnalysis();
    TempDir dir;
    const std::string kept = dir.File("kept.cdf");
    WriteBytes(kept, "old");
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    ASSERT_EQ(Andi::SaveAndiFile(analysis, kept), 1);
    struct stat status = {};
    // lstat looks at the path itself and does not follow links, so it also shows that a regular
    // file was not turned into a link.
    ASSERT_EQ(::lstat(kept.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // A classic netCDF file begins with the letters CDF, so this shows that the old content was
    // really replaced.
    EXPECT_EQ(ReadBytes(kept).substr(0, 3), "CDF");

    const std::string link = dir.File("link.cdf");
    // The link target is relative and is resolved from the directory of the link, where kept.cdf
    // lies.
    ASSERT_EQ(::symlink("kept.cdf", link.c_str()), 0);
    ASSERT_EQ(Andi::SaveAndiFile(analysis, link), 1);
    ASSERT_EQ(::lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link stays a link";

    const std::string linked = dir.File("linked.cdf");
    WriteBytes(linked, "shared");
    // The file now has two names. A new file renamed over one of them would leave the other name
    // with the old content, so the export is expected to refuse it.
    ASSERT_EQ(::link(linked.c_str(), dir.File("other-name.cdf").c_str()), 0);
    struct Case
    {
        Hostile kind;
        std::string path;
    };
    const Case refused[] = { { Hostile::ReadOnly, dir.File("read-only.cdf") }, { Hostile::Fifo, dir.File("fifo.cdf") },
        { Hostile::Directory, dir.File("dir.cdf") }, { Hostile::DanglingLink, dir.File("dangling.cdf") } };
    std::string why;
    // All obstacles must exist before the directory entries are counted below; otherwise they
    // would themselves change the count.
    for (const Case& c : refused)
        ASSERT_TRUE(MakeHostile(c.kind, c.path, dir.File("victim"), why)) << HostileName(c.kind);
    std::vector<std::string> paths = { linked };
    for (const Case& c : refused)
        paths.push_back(c.path);
    // Counts the entries before the refused saves. The same count afterwards shows that no
    // temporary file stayed in the directory and that no target was removed.
    const int entries = static_cast<int>(
        std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::string error;
        // An expectation, not an assertion, so a path that is wrongly accepted does not keep the
        // later ones from being tried; the trace names the path concerned.
        EXPECT_EQ(Andi::SaveAndiFile(analysis, path, &error), 0);
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(ReadBytes(linked), "shared");
    EXPECT_EQ(ReadBytes(dir.File("read-only.cdf")), "old read-only content");
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), entries)
        << "nothing left behind";
}

// Small files in the standard's layout, with one thing changed: a long global
// attribute is read; values an analysis cannot hold are refused with the
// reason, not turned into others.
TEST(AndiFormat, LongAttributesAreReadAndValuesOutOfRangeAreRefused)
{
    if (std::system("command -v ncgen > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ncgen (netcdf-bin) is not installed";
    // Builds a minimal file as CDL text with three parts left open: the sample name, the three
    // ordinate values and the single retention time. The interval is 0.5 s and the delay 0, so the
    // points lie at 0, 0.5 and 1 s and a peak at 0.5 s falls on the middle one.
    auto cdl = [](const std::string& attribute, const std::string& values, const std::string& peaks) {
        return "netcdf t {\ndimensions:\n point_number = 3 ;\n peak_number = 1 ;\nvariables:\n"
               " float actual_sampling_interval ;\n float actual_delay_time ;\n"
               " float ordinate_values(point_number) ;\n float peak_retention_time(peak_number) ;\n"
               " :dataset_completeness = \"C1+C2\" ;\n :aia_template_revision = \"1.0\" ;\n"
               " :detector_unit = \"V\" ;\n :sample_name = \""
            + attribute + "\" ;\ndata:\n actual_sampling_interval = 0.5 ;\n actual_delay_time = 0 ;\n"
            + " ordinate_values = " + values + " ;\n peak_retention_time = " + peaks + " ;\n}\n";
    };
    struct Case
    {
        const char* name;
        std::string cdl;
        const char* refusal; // empty: read
    };
    // The first three cases differ only in the length of the sample name: 4, 500 and 3000
    // characters. The ordinates are in volts and are read as millivolts, so 3e38 V fits a float in
    // the file but would be 3e41 mV, beyond the float range of about 3.4e38.
    const Case cases[] = {
        { "short attribute", cdl("Tank", "0.001, 0.002, 0.001", "0.5"), "" },
        { "500-character attribute", cdl(std::string(500, 'a'), "0.001, 0.002, 0.001", "0.5"), "" },
        { "3000-character attribute", cdl(std::string(3000, 'a'), "0.001, 0.002, 0.001", "0.5"), "" },
        { "3e38 V", cdl("Tank", "0.001, 3e38, 0.001", "0.5"), "ordinate values out of range" },
        { "-2500 V", cdl("Tank", "0.001, -2500, 0.001", "0.5"), "ordinate values out of range" },
        { "peak at -5 s", cdl("Tank", "0.001, 0.002, 0.001", "-5"), "retention time -5 s is outside" },
        { "peak at 1e30 s", cdl("Tank", "0.001, 0.002, 0.001", "1e30"), "retention time 1e+30 s is outside" },
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir.File("t.cdl")) << c.cdl;
        ASSERT_EQ(
            std::system(("ncgen -b -k classic -o '" + dir.File("t.cdf") + "' '" + dir.File("t.cdl") + "'").c_str()), 0);
        CChromatogram read;
        std::string error;
        const int ok = Andi::LoadAndiFile(read, dir.File("t.cdf"), &error);
        if (*c.refusal == 0) {
            EXPECT_EQ(ok, 1) << error;
            // The middle point of 0.002 V must read as about 2 mV. The tolerance of 0.6 leaves
            // room for smoothing with the 1 mV neighbours, but an unscaled 0.002 would fail.
            EXPECT_NEAR(read.GetData(0.5f), 2.0f, 0.6f);
        } else {
            EXPECT_EQ(ok, 0);
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        }
    }
}

// Damaged copies are cut from a good export, so they start like a real file and fail further in;
// the text file fails at its very start.
TEST(AndiFormat, FilesThatAreNotAndiChromatogramsAreRefused)
{
    TempDir dir;
    CChromatogram good = MakeAnalysis();
    ASSERT_EQ(Andi::SaveAndiFile(good, dir.File("good.cdf")), 1);
    std::ifstream in(dir.File("good.cdf"), std::ios::binary);
    // The second argument is a default iterator, which marks the end of the stream, so the whole
    // file is copied byte for byte.
    std::string bytes((std::istreambuf_iterator<char>(in)), {});

    struct Case
    {
        const char* name;
        std::string content;
        const char* reason;
    };
    std::string noTrace;
    const Case cases[] = {
        { "truncated.cdf", bytes.substr(0, bytes.size() / 2), "" },
        { "header-only.cdf", bytes.substr(0, 64), "" },
        { "text.cdf", "netcdf is not this\n", "not an ANDI chromatogram" },
        { "empty.cdf", "", "not an ANDI chromatogram" },
    };
    for (const Case& c : cases) {
        std::ofstream(dir.File(c.name), std::ios::binary) << c.content;
        // The target already holds two peaks. A loader that cleared or filled it before it had
        // checked the file would be caught by the peak count below.
        CChromatogram into = MakeAnalysis();
        std::string error;
        EXPECT_EQ(Andi::LoadAndiFile(into, dir.File(c.name), &error), 0) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(into.GetPeakCount(), 2) << c.name << ": a refused file leaves the analysis as it was";
    }

    // The check is a plain condition and not a skip, so the cases above still count as passed
    // where ncgen is not installed.
    if (std::system("command -v ncgen > /dev/null 2>&1") == 0) {
        // This is a valid netCDF file with a numeric array, only without the variable an ANDI
        // chromatogram needs. It gets past the format check and must be refused for its content,
        // with a message that names the absent variable.
        std::ofstream(dir.File("grid.cdl")) << "netcdf grid {\ndimensions:\n x = 3 ;\nvariables:\n float t(x) ;\n"
                                               "data:\n t = 1, 2, 3 ;\n}\n";
        ASSERT_EQ(
            std::system(("ncgen -b -o '" + dir.File("grid.cdf") + "' '" + dir.File("grid.cdl") + "'").c_str()), 0);
        CChromatogram into;
        std::string error;
        EXPECT_EQ(Andi::LoadAndiFile(into, dir.File("grid.cdf"), &error), 0);
        EXPECT_EQ(error, "not an ANDI chromatogram: it has no ordinate_values");
    }
}

} // namespace
