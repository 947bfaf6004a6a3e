// orvtool history, restore, verify and integrate --write on the record kept
// beside the analyses.

#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Works on copies of example analyses and checks the record that orvtool keeps under .history next
// to them. Commands that overwrite an analysis first keep the earlier file as a numbered version
// with a reason, history lists those versions, restore puts one back, and verify compares the
// directory with what was recorded. The tests run these commands in sequence on one directory, so
// each step depends on the state left by the one before. m_original holds the bytes from before
// the first command and is the yardstick for what version 1 must contain.
class OrvHistory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_file = m_dir.File("RUN0001.PID");
        fs::copy_file(ORVANE_EXAMPLES_DIR "/RUN0001.PID", m_file);
        fs::copy_file(ORVANE_EXAMPLES_DIR "/RUN0002.PID", m_dir.File("RUN0002.PID"));
        // The analyses are identified, and integrate --write refuses to drop their names; an assay
        // lying beside them lets it name the new peaks.
        fs::copy_file(ORVANE_EXAMPLES_DIR "/BTEX.APP", m_dir.File("BTEX.APP"));
        m_original = ReadAll(m_file);
    }
    ToolRun Run(const std::vector<std::string>& args) { return RunOrvTool(args, m_dir.File("err.txt")); }

    TempDir m_dir;
    std::string m_file;
    std::string m_original;
};

} // namespace

TEST_F(OrvHistory, ReintegratedTwiceThenRestoredGivesTheOriginalBytesBack)
{
    const std::string dir = m_dir.Path().string();
    // Recording the starting state adds no version, which is why the count further down is 2 and
    // not 3.
    ToolRun record = Run({ "verify", dir, "--record" });
    EXPECT_EQ(record.exitCode, 0) << record.out << record.err;
    ToolRun first = Run(
        { "integrate", m_file, "--min-area", "50", "--write", "--reason", "noise peaks", "--user", "A. Chemist" });
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ToolRun second = Run({ "integrate", m_file, "--slope-up", "2", "--write", "--reason", "slope too low" });
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(ReadAll(m_file), m_original);

    ToolRun history = Run({ "history", m_file });
    EXPECT_EQ(history.exitCode, 0) << history.err;
    // Each of the two writes kept the file it replaced: version 1 is the original, version 2 the
    // result of the first integration.
    EXPECT_NE(history.out.find("Versions: 2"), std::string::npos) << history.out;
    EXPECT_NE(history.out.find("reason: noise peaks"), std::string::npos);
    EXPECT_NE(history.out.find("(A. Chemist)"), std::string::npos);
    // The slope given to the second integration shows up here, so the trail holds the method that
    // was used and not just the reason.
    EXPECT_NE(history.out.find("method-after: manual filter=1 slope-up=2"), std::string::npos) << history.out;
    EXPECT_NE(history.out.find("peaks-before: 6 peaks: Benzene"), std::string::npos);

    // The versions are analyses of their own, and no directory walk takes them.
    EXPECT_EQ(Run({ "report", m_dir.Path().string() + "/.history/RUN0001.PID/RUN0001.v0001.PID" }).exitCode, 0);
    // The walk has to skip .history, or old versions would be integrated, indexed and listed as if
    // they were further analyses.
    ToolRun walk = Run({ "integrate", dir });
    EXPECT_EQ(walk.out.find(".history"), std::string::npos);
    ASSERT_EQ(Run({ "index", dir }).exitCode, 0);
    ToolRun listed = Run({ "query", "--store", dir });
    EXPECT_NE(listed.out.find("RUN0001.PID"), std::string::npos) << listed.out << listed.err;
    EXPECT_EQ(listed.out.find(".history"), std::string::npos) << listed.out;

    EXPECT_EQ(Run({ "restore", m_file, "1" }).exitCode, 2); // the reason is required
    // Version 1 is the file as it was before the first write, so restoring it must undo both
    // integrations byte for byte.
    ToolRun restore = Run({ "restore", m_file, "v1", "--reason", "original result wanted" });
    ASSERT_EQ(restore.exitCode, 0) << restore.err;
    EXPECT_EQ(ReadAll(m_file), m_original);
    // The restore went through the tool, so verify does not count it as a change made outside.
    EXPECT_EQ(Run({ "verify", dir }).exitCode, 0);
}

TEST_F(OrvHistory, VerifyListsFilesChangedOrRemovedOutside)
{
    const std::string dir = m_dir.Path().string();
    ToolRun unrecorded = Run({ "verify", dir });
    // Files without a record are listed but are not an error; exit 1 is for files that differ from
    // their record.
    EXPECT_EQ(unrecorded.exitCode, 0);
    EXPECT_NE(unrecorded.out.find("RUN0001.PID: not recorded"), std::string::npos) << unrecorded.out;
    ASSERT_EQ(Run({ "verify", dir, "--record" }).exitCode, 0);

    // The temporary stream closes at the end of the statement, so the added bytes are on disk
    // before verify runs.
    std::ofstream(m_file, std::ios::app) << "tampered";
    fs::remove(m_dir.File("RUN0002.PID"));
    ToolRun changed = Run({ "verify", dir });
    EXPECT_EQ(changed.exitCode, 1);
    EXPECT_NE(changed.out.find("RUN0001.PID: changed outside Orvane"), std::string::npos) << changed.out;
    EXPECT_NE(changed.out.find("RUN0002.PID: removed outside Orvane"), std::string::npos) << changed.out;

    // A hand-edited trail is reported, not a crash.
    const std::string trail = dir + "/.history/RUN0001.PID/audit-trail.txt";
    std::string text = ReadAll(trail);
    // Turns "first-seen" into "First-seen": one byte differs and the length stays the same, so it
    // takes the digest to notice.
    text[text.find("first-seen")] = 'F';
    std::ofstream(trail, std::ios::binary | std::ios::trunc) << text;
    ToolRun damaged = Run({ "history", m_file });
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.err.find("digest does not match"), std::string::npos) << damaged.err;
    EXPECT_EQ(Run({ "verify", dir }).exitCode, 1);
}

TEST_F(OrvHistory, ConvertAndIdentifyWrittenOverAnAnalysisKeepItsVersion)
{
    fs::copy_file(ORVANE_EXAMPLES_DIR "/RUN0001.GC", m_dir.File("RUN0001.GC"));
    ToolRun convert = Run({ "convert", m_dir.File("RUN0001.GC"), m_file, "--reason", "imported again" });
    ASSERT_EQ(convert.exitCode, 0) << convert.err;
    ToolRun identify
        = Run({ "identify", m_file, "--assay", m_dir.File("BTEX.APP"), "--write", "--reason", "library updated" });
    ASSERT_EQ(identify.exitCode, 0) << identify.err;
    // A new file has nothing to keep.
    ASSERT_EQ(Run({ "convert", m_dir.File("RUN0001.GC"), m_dir.File("NEW.PID") }).exitCode, 0);
    // There was no earlier NEW.PID to preserve, so no history directory is made for it.
    EXPECT_FALSE(fs::exists(m_dir.File(".history/NEW.PID")));

    ToolRun history = Run({ "history", m_file });
    EXPECT_NE(history.out.find("#1 convert (begun)"), std::string::npos) << history.out;
    EXPECT_NE(history.out.find("reason: imported again"), std::string::npos);
    EXPECT_NE(history.out.find("reason: library updated"), std::string::npos);
    // The convert was the first write over the file, so version 1 holds the original and not the
    // converted data that identify replaced later.
    EXPECT_EQ(ReadAll(m_dir.File(".history/RUN0001.PID/RUN0001.v0001.PID")), m_original);
}
