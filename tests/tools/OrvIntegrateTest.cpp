// orvtool integrate on stored analyses.

#include "data/Chromatogram.h"
#include "integrator/SyntheticChromatogram.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

namespace {

class OrvIntegrate : public ::testing::Test
{
protected:
    ToolRun Run(const std::vector<std::string>& args) { return RunOrvTool(args, m_dir.File("err.txt")); }

    // An analysis with two peaks, stored with an old peak list and a minimum
    // height that finds nothing.
    std::string WriteAnalysis()
    {
        Synthetic::Run run;
        run.storedCount = 1500;
        run.baseline = 2.0;
        run.peaks = {{30.0, 30.0, 1.0, 1.0}, {70.0, 8.0, 1.5, 1.0}};
        Synthetic::Samples samples = Synthetic::Generate(run);
        CChromatogram c;
        c.SetData(static_cast<int>(samples.packed.size()), samples.packed.data(), run.storedCount,
                  static_cast<float>(samples.packFactor));
        c.SetMode(0);
        c.SetManualSlopeUp(0.1f);
        c.SetManualSlopeDown(0.1f);
        c.SetManualMinHeight(50.0f);
        CPeak stale;
        stale.SetName("Stale");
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
    ToolRun none = Run({"integrate", path});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_NE(none.out.find("No peaks found"), std::string::npos) << none.out;

    ToolRun two = Run({"integrate", path, "--min-height", "1", "--filter", "3", "--write"});
    EXPECT_EQ(two.exitCode, 0) << two.err;
    EXPECT_NE(two.out.find("PEAK REPORT:"), std::string::npos);
    EXPECT_NE(two.out.find(" 2 Unknown"), std::string::npos) << two.out;
    EXPECT_EQ(two.out.find("Stale"), std::string::npos);

    CChromatogram saved;
    ASSERT_TRUE(saved.Load(CString(path), 1));
    EXPECT_EQ(saved.GetPeakCount(), 2);
    EXPECT_EQ(saved.GetManualMinHeight(), 1.0f);
    EXPECT_EQ(saved.GetFilterSetting(), 2);
}

TEST_F(OrvIntegrate, BadArgumentsAndFiles)
{
    std::string path = WriteAnalysis();
    const std::vector<std::string> usage[] = {
        {"integrate"}, {"integrate", path, "--filter", "5"}, {"integrate", path, "--slope-up"},
        {"integrate", path, "--min-height", "x"}, {"integrate", path, "--bogus"}, {"integrate", path, path}};
    for (const auto& args : usage) {
        ToolRun run = Run(args);
        EXPECT_EQ(run.exitCode, 2) << args.back();
        EXPECT_FALSE(run.err.empty());
    }
    std::string missing = m_dir.File("missing.PID");
    ToolRun run = Run({"integrate", missing});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "orvtool: Could not open file: " + missing + "! (no such file or directory)\n");
}

} // namespace
