// Runs the orvtool binary on files written by the data library and checks
// its output and exit code.

#include "TempDir.h"
#include "VOCAnalysis.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>

namespace {

struct ToolRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string Quoted(const std::string& arg)
{
    std::string quoted = "'";
    for (char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class OrvTool : public ::testing::Test
{
protected:
    ToolRun RunTool(const std::vector<std::string>& args)
    {
        std::string command = Quoted(ORVTOOL_PATH);
        for (const std::string& arg : args)
            command += " " + Quoted(arg);
        std::string errPath = m_dir.File("stderr.txt");
        command += " 2>" + Quoted(errPath);
        ToolRun run;
        std::FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return run;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.out.append(buffer, n);
        int status = pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.err = ReadAll(errPath);
        return run;
    }

    std::string WriteReading(const std::string& name)
    {
        CVOCAnalysis voc;
        voc.SetTime(2023, 11, 5, 14, 3, 9);
        voc.SetAnalysisNumber(417);
        voc.SetTemperatures(31.5f, 42.25f);
        voc.SetConcentration(12.345f);
        voc.SetArea(9876.5f);
        voc.SetTag("North\r\n2");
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
              "Tag: North\\r\\n2\n"
              "Status: 0x81\n"
              "Instrument: PX0042\n");
}

TEST_F(OrvTool, ReportNamesEveryFileItCannotRead)
{
    std::string good = WriteReading("good.voc");
    std::string missing = m_dir.File("missing.VOC");
    std::string notVoc = m_dir.File("fake.VOC");
    std::ofstream(notVoc) << "Gravik  V 1.0 [Results]\r\n";
    std::string analysis = m_dir.File("run.PID");
    ToolRun run = RunTool({ "report", missing, good, notVoc, analysis, "notes.txt" });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("File: " + good + "\n"), std::string::npos) << "the readable file is still reported";
    EXPECT_EQ(run.err,
        "orvtool: Could not open file: " + missing + "!\n" + "orvtool: " + notVoc + ": not a TVOC record\n"
            + "orvtool: " + analysis + ": reports of analysis files (.PID) are not supported yet\n"
            + "orvtool: notes.txt: unknown file type (reports read .VOC files)\n");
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
