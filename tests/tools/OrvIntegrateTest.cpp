// orvtool integrate on stored analyses.

#include "TempDir.h"
#include "ToolRun.h"
#include "data/Chromatogram.h"
#include "integrator/SyntheticChromatogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

// Generates analyses with known peaks, runs orvtool integrate on them, and checks the printed
// report, the messages and the file as loaded back. The file from WriteAnalysis carries a method
// that finds nothing and one outdated peak, so a result shows whether the command line or the
// stored method was used and whether the old list was replaced. Later tests use copies of the
// identified examples to check that names survive, and a shortened file to check that a cut is not
// made permanent. Refused runs are followed by a comparison with the earlier bytes or peaks.
class OrvIntegrate : public ::testing::Test
{
protected:
    ToolRun Run(const std::vector<std::string>& args) { return RunOrvTool(args, m_dir.File("err.txt")); }

    // An analysis with two peaks, stored with an old unidentified peak list
    // and a minimum height that finds nothing.
    std::string WriteAnalysis()
    {
        Synthetic::Run run;
        run.storedCount = 1500;
        run.baseline = 2.0;
        run.peaks = { { 30.0, 30.0, 1.0, 1.0 }, { 70.0, 8.0, 1.5, 1.0 } };
        Synthetic::Samples samples = Synthetic::Generate(run);
        CChromatogram c;
        c.SetData(static_cast<int>(samples.packed.size()), samples.packed.data(), run.storedCount,
            static_cast<float>(samples.packFactor));
        c.SetMode(0);
        c.SetManualSlopeUp(0.1f);
        c.SetManualSlopeDown(0.1f);
        // Higher than either generated peak, so integrating with the stored method finds none,
        // while --min-height 1 finds both.
        c.SetManualMinHeight(50.0f);
        CPeak stale;
        stale.SetName("Unknown");
        // Far from the generated peaks, so "5.0" in a later report can only come from this old
        // entry.
        stale.SetRetentionTime(5.0f);
        stale.SetArea(1.0f);
        c.AddPeak(stale);
        CString path(m_dir.File("RUN1.PID"));
        EXPECT_TRUE(c.Save(path));
        return path;
    }

    TempDir m_dir;
};

TEST_F(OrvIntegrate, OptionsOverrideTheFilesMethodAndWriteSavesThePeaks)
{
    std::string path = WriteAnalysis();
    // No options, so the method stored in the file applies and the threshold of 50 hides both
    // peaks.
    ToolRun none = Run({ "integrate", path });
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_NE(none.out.find("No peaks found"), std::string::npos) << none.out;

    ToolRun two = Run({ "integrate", path, "--min-height", "1", "--filter", "3", "--write" });
    EXPECT_EQ(two.exitCode, 0) << two.err;
    EXPECT_NE(two.out.find("PEAK REPORT:"), std::string::npos);
    EXPECT_NE(two.out.find(" 2 Unknown"), std::string::npos) << two.out;
    EXPECT_EQ(two.out.find("   5.0 "), std::string::npos) << "the old peak is gone";

    CChromatogram saved;
    ASSERT_TRUE(saved.Load(CString(path), 1));
    EXPECT_EQ(saved.GetPeakCount(), 2);
    EXPECT_EQ(saved.GetManualMinHeight(), 1.0f);
    // The option counts filters from 1 and the file from 0, so --filter 3 is stored as 2.
    EXPECT_EQ(saved.GetFilterSetting(), 2);
    // The file changed is named.
    EXPECT_NE(two.out.find("Wrote " + path + " (2 peaks).\n"), std::string::npos) << two.out;

    // No peaks: said so, and the empty list is written only with --write.
    ToolRun empty = Run({ "integrate", path, "--min-height", "99999", "--write" });
    EXPECT_EQ(empty.exitCode, 0) << empty.err;
    // The whole output is compared, so there must be no empty report table. An empty result is
    // still a result: with --write it replaces the two saved peaks.
    EXPECT_EQ(empty.out, "No peaks found in " + path + ".\nWrote " + path + " (0 peaks).\n");
}

TEST_F(OrvIntegrate, ValuesOutsideTheDialogsRangesAreRefusedAndNothingIsWritten)
{
    std::string path = WriteAnalysis();
    const std::string before = ReadAll(path);
    // Several values sit just outside a limit: 100001 against 100000, 1001 against 1000, and 0 for
    // a slope whose minimum is 0.001. "2.5" is within the delay's range but not a whole number,
    // and "nan" and "inf" are numbers to a parser that no range can take.
    const std::vector<std::pair<std::string, std::string>> bad
        = { { "--min-height", "nan" }, { "--min-height", "inf" }, { "--min-height", "-1" },
              { "--min-height", "100001" }, { "--slope-up", "-5" }, { "--slope-up", "0" }, { "--slope-down", "1e6" },
              { "--min-area", "-0.5" }, { "--delay", "2.5" }, { "--delay", "1001" }, { "--filter", "0" } };
    for (const auto& [option, value] : bad) {
        ToolRun run = Run({ "integrate", path, option, value, "--write" });
        EXPECT_EQ(run.exitCode, 2) << option << " " << value;
        EXPECT_NE(run.err.find(option + " takes"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("(not " + value + ")"), std::string::npos) << run.err;
    }
    // Each refused run was given --write, so the file would have changed had a value been checked
    // too late.
    EXPECT_EQ(ReadAll(path), before);
    // The ends of the ranges are accepted.
    ToolRun edges = Run({ "integrate", path, "--slope-up", "0.001", "--slope-down", "100000", "--min-height", "0",
        "--min-area", "100000", "--delay", "1000", "--filter", "4" });
    EXPECT_EQ(edges.exitCode, 0) << edges.err;
    // --help lists the ranges from the same table.
    ToolRun help = Run({ "integrate", "--help" });
    // The limits printed here are the ones tried above, so a changed range has to be changed in
    // the lists and in this text too.
    EXPECT_NE(help.out.find("--slope-up N          Slope Up: 0.001 to 100000 mV/s\n"), std::string::npos) << help.out;
    EXPECT_NE(
        help.out.find("--delay N             Integration Delay: 0 to 1000 s, whole numbers\n"), std::string::npos);
}

TEST_F(OrvIntegrate, ManyFilesAndDirectoriesGoOnPastADamagedFile)
{
    namespace fs = std::filesystem;
    const std::string one = WriteAnalysis();
    const std::string site = m_dir.File("site");
    fs::create_directories(site + "/sub");
    fs::copy_file(one, site + "/A.PID");
    // One level down and with a lower-case extension, so it is found only if the walk goes into
    // subdirectories and ignores case.
    fs::copy_file(one, site + "/sub/B.ecd");
    // Has the extension of an analysis but not the content, so it is picked up by the walk and
    // then fails to load.
    std::ofstream(site + "/BAD.PID") << "PK\3\4 not an analysis";
    std::ofstream(site + "/notes.txt") << "not looked at";
    const std::string missing = m_dir.File("missing.PID");

    ToolRun run = Run({ "integrate", site, missing, one, "--min-height", "1", "--write" });
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // Every readable analysis is reported under its name, in path order, and written.
    const std::string a = site + "/A.PID", b = site + "/sub/B.ecd";
    // Each string joins the end of one file's output to the heading of the next. BAD.PID sorts
    // between A.PID and sub/B.ecd, so a heading for it would break the second match.
    const size_t at[] = { run.out.find("File: " + a + "\n     PEAK REPORT:"),
        run.out.find("Wrote " + a + " (2 peaks).\n\nFile: " + b + "\n"),
        run.out.find("Wrote " + b + " (2 peaks).\n\nFile: " + one + "\n"),
        run.out.find("Wrote " + one + " (2 peaks).\n") };
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_NE(at[i], std::string::npos) << i << "\n" << run.out;
        if (i > 0) {
            EXPECT_LT(at[i - 1], at[i]);
        }
    }
    EXPECT_EQ(run.out.find("BAD.PID"), std::string::npos) << "no heading for a file that was not read";
    // Compared as a whole: one message for each bad file, in the order they were met, and none for
    // notes.txt, which the walk passes over silently.
    EXPECT_EQ(run.err,
        "orvtool: " + site + "/BAD.PID: not an analysis file\n" + "orvtool: Could not open file: " + missing
            + "! (no such file or directory)\n");
    for (const std::string& path : { a, b, one }) {
        CChromatogram saved;
        ASSERT_TRUE(saved.Load(CString(path), 1)) << path;
        EXPECT_EQ(saved.GetPeakCount(), 2) << path;
    }
    EXPECT_EQ(ReadAll(site + "/BAD.PID"), "PK\3\4 not an analysis") << "a damaged file is left as it was";
}

TEST_F(OrvIntegrate, BadArgumentsAndFiles)
{
    std::string path = WriteAnalysis();
    // Wrong usage gives exit 2: no file, a filter above 4, an option without its value, text for a
    // number, an unknown option, and the same file twice. A well-formed command on a missing file
    // gives 1, as checked below.
    const std::vector<std::string> usage[] = { { "integrate" }, { "integrate", path, "--filter", "5" },
        { "integrate", path, "--slope-up" }, { "integrate", path, "--min-height", "x" },
        { "integrate", path, "--bogus" }, { "integrate", path, path } };
    for (const auto& args : usage) {
        ToolRun run = Run(args);
        EXPECT_EQ(run.exitCode, 2) << args.back();
        EXPECT_FALSE(run.err.empty());
    }
    std::string missing = m_dir.File("missing.PID");
    ToolRun run = Run({ "integrate", missing });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "orvtool: Could not open file: " + missing + "! (no such file or directory)\n");
}

} // namespace

namespace {

struct Named
{
    std::string name;
    float concentration;
    // Compares the concentration exactly, without a tolerance, so a value that is merely close
    // counts as changed.
    bool operator==(const Named&) const = default;
};

// Keeps the peaks in stored order, so comparing two of these lists also notices peaks that were
// added, lost or reordered.
std::vector<Named> NamesOf(const std::string& path)
{
    CChromatogram c;
    EXPECT_TRUE(c.Load(CString(path), 1)) << path;
    std::vector<Named> names;
    for (int i = 0; i < c.GetPeakCount(); ++i)
        names.push_back({ c.PeakAt(i)->GetName(), c.PeakAt(i)->GetConcentration() });
    return names;
}

const char* const kExampleRuns[]
    = { "RUN0001.PID", "RUN0002.PID", "RUN0003.PID", "RUN0001.ECD", "RUN0002.ECD", "RUN0003.ECD" };

} // namespace

// Re-integrating the identified examples keeps every name and concentration:
// with --assay, with the assay found beside them, and with --keep-names;
// without an assay --write refuses and leaves the file as it was.
TEST_F(OrvIntegrate, WriteNeverLeavesAnIdentifiedAnalysisPoorer)
{
    namespace fs = std::filesystem;
    struct Case
    {
        // Also names the case's directory, which gives each case its own copies of the examples.
        const char* name;
        bool assayBeside; // BTEX.APP copied into the directory
        std::vector<std::string> options;
        // Refusing to write counts as a failure, so the case without an assay expects 1 although
        // the files can be read.
        int exitCode;
        bool written;
    };
    const std::string assay = std::string(EXAMPLES_DIR) + "/BTEX.APP";
    const Case cases[] = {
        { "--assay", false, { "--assay", assay }, 0, true },
        { "assay beside", true, {}, 0, true },
        { "--keep-names", false, { "--keep-names" }, 0, true },
        { "no assay", false, {}, 1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = m_dir.Path() / c.name;
        fs::create_directories(dir);
        for (const char* run : kExampleRuns)
            fs::copy_file(fs::path(EXAMPLES_DIR) / run, dir / run);
        if (c.assayBeside)
            fs::copy_file(assay, dir / "BTEX.APP");
        std::vector<std::string> args = { "integrate", dir.string(), "--write" };
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun run = Run(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        for (const char* file : kExampleRuns) {
            const std::string original = std::string(EXAMPLES_DIR) + "/" + file;
            const std::string path = (dir / file).string();
            const std::vector<Named> names = NamesOf(path);
            // Holds for the refused case as well, where the file was not touched.
            EXPECT_EQ(names, NamesOf(original)) << file;
            // Guards the comparison above: if the examples had no identified peaks, lists of
            // "Unknown" would match without showing that names are kept.
            EXPECT_GE(std::count_if(names.begin(), names.end(), [](const Named& n) { return n.name != "Unknown"; }), 1)
                << file;
            EXPECT_EQ(run.out.find("Wrote " + path) != std::string::npos, c.written) << file;
            if (!c.written) {
                // Matching names alone would not show that the refused file was left alone, so its
                // bytes are compared too.
                EXPECT_EQ(ReadAll(path), ReadAll(original)) << file;
                EXPECT_NE(run.err.find(path + " not written: its peaks would lose their names"), std::string::npos)
                    << run.err;
            }
        }
    }
}

namespace {

// A file cut short: every command that reads it says "truncated: N of M
// samples", and integrate --write does not make the cut permanent unless
// asked to.
TEST_F(OrvIntegrate, AFileCutShortIsNamedAndNotWrittenOverUnlessAsked)
{
    const std::string whole = WriteAnalysis();
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::string cut = m_dir.File("CUT.PID");
    // Dropping the last 2000 bytes leaves the start of the file intact, so it still loads, with
    // fewer samples than it announces.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 2000);

    CChromatogram back;
    ASSERT_EQ(back.Load(CString(cut), 1), 1);
    ASSERT_TRUE(back.IsTruncated());
    const std::string text = back.GetTruncationText();
    EXPECT_EQ(text,
        "truncated: " + std::to_string(back.GetRawSamples().size()) + " of "
            + std::to_string(back.GetAnnouncedSampleCount()) + " samples");
    // The truncation mark has to travel with copies and assignments, or a copy could be saved as
    // if it were complete.
    CChromatogram copy(back), assigned;
    assigned = back;
    EXPECT_TRUE(copy.IsTruncated());
    EXPECT_TRUE(assigned.IsTruncated());
    // Loading a whole file into the same object must clear the mark left by the earlier load.
    ASSERT_EQ(back.Load(CString(whole), 1), 1);
    EXPECT_FALSE(back.IsTruncated());
    EXPECT_TRUE(back.GetTruncationText().empty());

    // These commands still read the cut file, but each has to name it and the sample counts on
    // standard error.
    for (const std::vector<std::string>& command :
        { std::vector<std::string> { "report", cut }, { "peaks", cut, "--csv" }, { "samples", cut } }) {
        ToolRun run = Run(command);
        EXPECT_NE(run.err.find(cut + ": " + text), std::string::npos) << command[0] << ": " << run.err;
    }
    ToolRun refused = Run({ "integrate", cut, "--write" });
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find("not written: " + text), std::string::npos) << refused.err;
    std::ifstream after(cut, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), bytes.substr(0, bytes.size() - 2000));
    // --write-truncated is given without --write, so it asks for the write by itself.
    ToolRun asked = Run({ "integrate", cut, "--write-truncated" });
    EXPECT_EQ(asked.exitCode, 0) << asked.err;
    EXPECT_NE(asked.out.find("Wrote"), std::string::npos);
}

} // namespace
