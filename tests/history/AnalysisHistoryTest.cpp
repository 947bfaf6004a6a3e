/*
 * Drives the change history of an analysis file through whole scenarios and compares what is left
 * on disk. The fixture gives each test its own temporary folder with a fresh copy of an example
 * analysis, whose original bytes it keeps for comparison. Tests alter that copy through the
 * history or behind its back, then hold the file, the kept versions, the trail entries and the
 * state from Check against each other. Faults come from a replaced write operation, from a child
 * process killed part way and from edits made directly on disk. The replaced operation is shared
 * by the whole process and has to be put back.
 */
#include "history/AnalysisHistory.h"
#include "history/AnalysisSave.h"
#include "quelio/Sha256.h"

#include "data/Chromatogram.h"
#include "quelio/FileOps.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends and NUL bytes as they are. A file that cannot be opened gives an
// empty string, so a missing file shows up as a failed comparison and not as an exception.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary, closed at the end of the statement, so the bytes can be read back by
// the next line.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Sets only the user of who. The first test still expects a system-user in the trail, which
// therefore does not come from here.
CHistoryChange Why(const std::string& action, const std::string& reason)
{
    CHistoryChange change;
    change.action = action;
    change.reason = reason;
    change.who.user = "Test User";
    return change;
}

class AnalysisHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/orvane-history-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        // The versions take their names from this one: RUN0001.PID is kept as RUN0001.v0001.PID.
        m_path = m_dir + "/RUN0001.PID";
        fs::copy_file(ORVANE_EXAMPLES_DIR "/RUN0001.PID", m_path);
        m_original = ReadFile(m_path);
    }
    void TearDown() override
    {
        // A test that replaced an operation may have left early through a failed ASSERT, so the
        // system's operations are put back here for the tests that follow.
        QuelFileOperations() = QuelSystemFileOperations();
        fs::remove_all(m_dir);
    }
    // Writes bytes as the new content through the history.
    int ChangeTo(
        CAnalysisHistory& history, const std::string& bytes, const std::string& reason, std::string* problem = nullptr)
    {
        // The callback writes to the path the history hands it, not to m_path. It holds bytes by
        // reference, which is enough because the bytes outlive the call to Change.
        return history.Change(
            Why("edit", reason),
            [&bytes](const std::string& path) {
                WriteFile(path, bytes);
                return 1;
            },
            problem);
    }
    std::string m_dir;
    std::string m_path;
    std::string m_original;
};

} // namespace

TEST_F(AnalysisHistoryTest, ChangesKeepVersionsAndRestoreGivesTheExactBytesBack)
{
    // A version holds what the file contained before a change. After the two edits the versions
    // are the original and "one", while "two" exists only in the file itself until Delete keeps it
    // as the third.
    CAnalysisHistory history(m_path);
    ASSERT_TRUE(history.RecordFirstSeen("arrived", {}));
    std::string problem;
    ASSERT_TRUE(ChangeTo(history, m_original + "one", "first", &problem)) << problem;
    ASSERT_TRUE(ChangeTo(history, m_original + "two", "second", &problem)) << problem;
    // Unchanged bytes are no change.
    ASSERT_TRUE(ChangeTo(history, m_original + "two", "same"));

    std::vector<CAnalysisVersion> versions = history.ListVersions();
    // Two and not three: the call with the same bytes kept no version. It adds no entries to the
    // trail either, as the count of nine below shows.
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].name, "RUN0001.v0001.PID");
    EXPECT_EQ(ReadFile(versions[0].path), m_original);
    EXPECT_EQ(ReadFile(versions[1].path), m_original + "one");
    EXPECT_EQ(history.Check().state, CHistoryCheck::Intact);

    ASSERT_TRUE(history.Delete(Why("delete", "bad run"), &problem)) << problem;
    EXPECT_FALSE(fs::exists(m_path));
    EXPECT_EQ(history.Check().state, CHistoryCheck::Deleted);
    ASSERT_EQ(history.ListVersions().size(), 3u);
    EXPECT_EQ(ReadFile(history.ListVersions()[2].path), m_original + "two");

    // Versions are numbered from 1, so this asks for the one listed at index 0.
    ASSERT_TRUE(history.Restore(1, Why("restore", "original wanted"), &problem)) << problem;
    EXPECT_EQ(ReadFile(m_path), m_original);
    EXPECT_EQ(history.Check().state, CHistoryCheck::Intact);

    CAuditTrailRead read;
    ASSERT_TRUE(history.ReadTrail(read));
    EXPECT_TRUE(read.problems.empty());
    // arrived, then begun and done for each of the two edits, the delete and the restore.
    ASSERT_EQ(read.entries.size(), 9u);
    // Entry 0 is the arrival, 1 and 2 the first edit, 3 and 4 the second, 5 and 6 the delete, 7
    // and 8 the restore. The reason and the restored version are looked up in the begun entry of a
    // pair, the odd index.
    EXPECT_EQ(read.entries[0].Get("file-sha256"), QuelSha256Hex(m_original.data(), m_original.size()));
    EXPECT_EQ(read.entries[1].Get("reason"), "first");
    EXPECT_EQ(read.entries[1].Get("user"), "Test User");
    EXPECT_FALSE(read.entries[1].Get("system-user").empty());
    EXPECT_NE(read.entries[1].Get("utc").find('Z'), std::string::npos);
    EXPECT_EQ(read.entries[2].Get("state"), "done");
    EXPECT_EQ(read.entries[8].Get("action"), "restore");
    EXPECT_EQ(read.entries[7].Get("restored-version"), "RUN0001.v0001.PID");
}

TEST_F(AnalysisHistoryTest, SavingAnAnalysisRecordsItsResultsBeforeAndAfter)
{
    CChromatogram analysis;
    ASSERT_TRUE(analysis.Load(m_path, 1));
    // Has to be taken before the setters below, since the "before" fields of the trail are filled
    // from it.
    const CAnalysisSummary before = CAnalysisSummary::Of(analysis);
    analysis.SetNotes("checked by hand");
    analysis.SetMinArea(12345.0f);
    std::string problem;
    ASSERT_TRUE(QuelSaveAnalysisWithHistory(analysis, m_path, before, Why("reintegrate", "area limit"), &problem))
        << problem;
    // Loads into a second object, so the notes compared are those on disk and not those still in
    // memory.
    CChromatogram saved;
    ASSERT_TRUE(saved.Load(m_path, 1));
    EXPECT_EQ(saved.GetNotes(), "checked by hand");
    CAnalysisHistory history(m_path);
    EXPECT_EQ(ReadFile(history.ListVersions().at(0).path), m_original);
    CAuditTrailRead read;
    ASSERT_TRUE(history.ReadTrail(read));
    // RecordFirstSeen was not called here, so the first entry is already the one that describes
    // the save.
    const CAuditEntry& entry = read.entries.at(0);
    EXPECT_EQ(entry.Get("notes-after"), "checked by hand");
    EXPECT_EQ(entry.Get("notes-before"), before.notes);
    EXPECT_NE(entry.Get("method-after").find("min-area=12345"), std::string::npos);
    EXPECT_EQ(entry.Get("peaks-before"), before.peaks);
}

TEST_F(AnalysisHistoryTest, AFullDiskWhileKeepingTheVersionRefusesTheChange)
{
    CAnalysisHistory history(m_path);
    ASSERT_TRUE(history.RecordFirstSeen("arrived", {}));
    const std::string trail = ReadFile(history.GetTrailPath());
    // Fails each write made through the table of file operations. ReadFile and WriteFile use
    // streams of their own and do not pass through it.
    QuelFileOperations().write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    std::string problem;
    EXPECT_FALSE(ChangeTo(history, "new bytes", "refused", &problem));
    QuelFileOperations() = QuelSystemFileOperations();
    EXPECT_NE(problem.find("cannot be kept"), std::string::npos) << problem;
    // The old content must be kept before the file is touched. When that fails, the file and the
    // trail stay byte for byte as they were and no partial version is listed.
    EXPECT_EQ(ReadFile(m_path), m_original);
    EXPECT_TRUE(history.ListVersions().empty());
    EXPECT_EQ(ReadFile(history.GetTrailPath()), trail);
    EXPECT_EQ(history.Check().state, CHistoryCheck::Intact);
}

// A child process makes a change and is killed after one of its steps; the
// file, the versions and the trail must then still agree.
TEST_F(AnalysisHistoryTest, AKillBetweenTheStepsLosesNothing)
{
    const std::string newBytes = m_original + "new";
    // In all three cases the old content has already been kept as a version. Only after "written"
    // has the file itself been replaced.
    struct Case
    {
        const char* step;
        bool newFile; // the file holds the new bytes afterwards
    } cases[] = { { "version", false }, { "begun", false }, { "written", true } };
    for (const Case& c : cases) {
        // The cases share one folder, so each starts again without a history and with the original
        // bytes.
        fs::remove_all(m_dir + "/.history");
        WriteFile(m_path, m_original);
        CAnalysisHistory history(m_path);
        ASSERT_TRUE(history.RecordFirstSeen("arrived", {}));
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Set in the child only, so that the parent's own change further down runs to its end.
            setenv("ORVANE_HISTORY_TEST_KILL", c.step, 1);
            ChangeTo(history, newBytes, "killed");
            // Reached only if the kill did not happen. _exit keeps the child from running TearDown
            // and the remaining tests, and the normal exit then fails the signal check in the
            // parent.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.step;

        EXPECT_EQ(ReadFile(m_path), c.newFile ? newBytes : m_original) << c.step;
        ASSERT_EQ(history.ListVersions().size(), 1u) << c.step;
        EXPECT_EQ(ReadFile(history.ListVersions()[0].path), m_original) << c.step;
        // An interrupted change counts as a note and not as damage, and the file still agrees with
        // the trail whichever side of the replacement the kill fell on.
        CHistoryCheck check = history.Check();
        EXPECT_EQ(check.state, CHistoryCheck::Intact) << c.step;
        EXPECT_FALSE(check.damaged) << c.step;
        EXPECT_FALSE(check.notes.empty()) << c.step; // the unfinished change is told

        // The next change goes on from there.
        std::string problem;
        ASSERT_TRUE(ChangeTo(history, m_original + "after", "next", &problem)) << problem;
        EXPECT_EQ(history.Check().state, CHistoryCheck::Intact) << c.step;
        // The last version is what the file held just before this change: the new bytes after a
        // kill at "written", otherwise the original.
        EXPECT_EQ(ReadFile(history.ListVersions().back().path), c.newFile ? newBytes : m_original) << c.step;
    }
}

TEST_F(AnalysisHistoryTest, ChangesOutsideAndDamagedHistoriesAreReportedNeverFatal)
{
    CAnalysisHistory history(m_path);
    EXPECT_EQ(history.Check().state, CHistoryCheck::NotRecorded);
    ASSERT_TRUE(history.RecordFirstSeen("arrived", {}));
    ASSERT_TRUE(ChangeTo(history, m_original + "one", "first"));

    WriteFile(m_path, m_original + "edited by hand");
    EXPECT_EQ(history.Check().state, CHistoryCheck::ChangedOutside);
    // A later change says what it found.
    ASSERT_TRUE(ChangeTo(history, m_original + "two", "fix"));
    CAuditTrailRead read;
    ASSERT_TRUE(history.ReadTrail(read));
    EXPECT_FALSE(read.entries.back().Get("seq").empty());
    // A change ends the trail with its begun and done entries, so the begun entry, which carries
    // the note, is the last but one.
    EXPECT_NE(read.entries[read.entries.size() - 2].Get("note").find("outside"), std::string::npos);

    // A version altered, then gone.
    const std::string version = history.ListVersions()[0].path;
    WriteFile(version, "not the original");
    EXPECT_TRUE(history.Check().damaged);
    fs::remove(version);
    CHistoryCheck check = history.Check();
    EXPECT_TRUE(check.damaged);
    EXPECT_NE(check.problems.at(0).find("missing"), std::string::npos);

    // The trail hand-edited.
    std::string trail = ReadFile(history.GetTrailPath());
    // Changes one letter inside a value. The line keeps its length and its form, but its digest no
    // longer fits.
    trail[trail.find("first")] = 'F';
    WriteFile(history.GetTrailPath(), trail);
    check = history.Check();
    EXPECT_TRUE(check.damaged);

    // The history folder renamed away, or a file in its place.
    fs::rename(history.GetFolder(), m_dir + "/elsewhere");
    // Without its folder the analysis looks like one that never had a history, which is a state of
    // its own and not damage.
    EXPECT_EQ(history.Check().state, CHistoryCheck::NotRecorded);
    WriteFile(history.GetFolder(), "x");
    EXPECT_TRUE(history.Check().damaged);
    std::string problem;
    // With a plain file where the folder belongs no version can be kept, so the change is refused
    // and the analysis keeps its bytes.
    EXPECT_FALSE(ChangeTo(history, "new", "refused", &problem));
    EXPECT_EQ(ReadFile(m_path), m_original + "two");

    // The analysis removed by hand.
    fs::remove(history.GetFolder());
    fs::rename(m_dir + "/elsewhere", history.GetFolder());
    fs::remove(m_path);
    // The trail has no delete entry for this removal, which is what sets it apart from the Deleted
    // state.
    EXPECT_EQ(history.Check().state, CHistoryCheck::RemovedOutside);
}
