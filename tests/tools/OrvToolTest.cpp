// Runs the orvtool binary on files written by the data library and checks
// its output and exit code.

#include "TempDir.h"
#include "ToolRun.h"
#include "data/VOCAnalysis.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Writes reading files with the data library, runs the tool on them as a separate process and
// compares its exit code, output and error text with fixed expectations. WriteReading and RunTool
// share one temporary directory, which also takes the captured standard error; GoogleTest builds a
// new fixture, and so a new m_dir, for each test. The exit codes expected are 0 for success, 1
// when a file could not be reported and 2 for a wrong command line.
class OrvTool : public ::testing::Test
{
protected:
    ToolRun RunTool(const std::vector<std::string>& args) { return RunOrvTool(args, m_dir.File("stderr.txt")); }

    // The report test expects these very values, so change both together. A failed save is noted
    // with EXPECT because ASSERT cannot be used in a function that returns a value.
    std::string WriteReading(const std::string& name)
    {
        CVOCAnalysis voc;
        voc.SetTime(2023, 11, 5, 14, 3, 9);
        voc.SetAnalysisNumber(417);
        voc.SetTemperatures(31.5f, 42.25f);
        voc.SetConcentration(12.345f);
        voc.SetArea(9876.5f);
        // The report prints the line break as the characters \r\n, which keeps the tag on one
        // line, but leaves the backslashes of the path single.
        voc.SetTag("North\r\n2 C:\\DATA\\");
        voc.SetStatus(0x81);
        voc.SetInstrument("PX0042");
        std::string path = m_dir.File(name);
        EXPECT_EQ(voc.ArchiveOut(CString(path)), 1);
        return path;
    }

    TempDir m_dir;
};

TEST_F(OrvTool, ReportPrintsTheTvocFields)
{
    std::string path = WriteReading("V8110501.VOC");
    ToolRun run = RunTool({ "report", path });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
        "File: " + path
            + "\n"
              "Record: TVOC reading\n"
              "Date: 2023-11-05\n"
              "Time: 14:03:09\n"
              "ResultNumber: 417\n"
              "Temperatures: 31.5 42.25\n"
              "Concentration: 12.345 ppm\n"
              "Area: 9876.5\n"
              "Tag: North\\r\\n2 C:\\DATA\\\n"
              "Status: 0x81\n"
              "Instrument: PX0042\n");
}

TEST_F(OrvTool, ReportNamesEveryFileItCannotRead)
{
    std::string good = WriteReading("good.voc");
    std::string missing = m_dir.File("missing.VOC");
    std::string notVoc = m_dir.File("fake.VOC");
    // Right extension, wrong header. The next file is the reverse, a QuelVOC header under .PID,
    // and notes.txt is refused for its extension although it was never created.
    std::ofstream(notVoc) << "Gravik  V 1.0 [Results]\r\n";
    std::string analysis = m_dir.File("run.PID");
    std::ofstream(analysis) << "QuelVOC V 1.0 [Results]\r\n";
    // The readable file follows a missing one, so the tool has to carry on after a failure.
    ToolRun run = RunTool({ "report", missing, good, notVoc, analysis, "notes.txt" });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("File: " + good + "\n"), std::string::npos) << "the readable file is still reported";
    EXPECT_EQ(run.err,
        "orvtool: Could not open file: " + missing + "! (no such file or directory)\n" + "orvtool: " + notVoc
            + ": not a TVOC record\n" + "orvtool: " + analysis + ": not an analysis file\n"
            + "orvtool: notes.txt: unknown file type (reports read .VOC, .PID and .ECD files)\n");
}

TEST_F(OrvTool, HelpAndUsageErrors)
{
    ToolRun help = RunTool({ "--help" });
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("report FILE..."), std::string::npos);

    ToolRun commandHelp = RunTool({ "report", "--help" });
    EXPECT_EQ(commandHelp.exitCode, 0);
    EXPECT_EQ(commandHelp.out.rfind("Usage: orvtool report FILE...", 0), 0u);

    const std::vector<std::string> wrong[] = { {}, { "frobnicate" }, { "report" } };
    for (const auto& args : wrong) {
        ToolRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, 2) << (args.empty() ? "no arguments" : args[0]);
        EXPECT_FALSE(run.err.empty());
    }
}

} // namespace
