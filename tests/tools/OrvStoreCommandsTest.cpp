// orvtool index, query and export-edd over fleet logs written by the example
// generator: the files and the store give the same deliverable, a killed
// indexer leaves whole analyses, two indexers share one PostgreSQL server,
// and store problems are named without touching the files.

#include "TempDir.h"
#include "TestPostgres.h"
#include "ToolRun.h"
#include "store/SqliteDatabase.h"
#include "store/StoreLocation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A final newline does not add an empty last line, so a listing with a heading and n rows gives n
// + 1 entries. Stripping the carriage return makes CRLF and LF output compare alike. Empty text
// gives an empty vector, so callers that subtract one for the heading need at least one line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The cells of a CSV line without quoted commas (the fleet's values have none).
std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');)
        cells.push_back(cell);
    // getline yields no cell after a trailing comma, so "a,b," would give two cells. The empty
    // third one is added here, which keeps column counts right when the last field is blank.
    if (!line.empty() && line.back() == ',')
        cells.push_back("");
    return cells;
}

// GoogleTest builds a new fixture for each test, so tests share no fleet, store or output file
// through m_dir.
class StoreCommandsTest : public ::testing::Test
{
protected:
    // Successive runs name the same stderr file, so calls must not overlap. Tests read the text
    // from the returned ToolRun instead of from the file.
    ToolRun RunTool(const std::vector<std::string>& args) { return RunOrvTool(args, m_dir.File("stderr.txt")); }

    // Fleet logs of the serials, hours hourly PID and ECD analyses each.
    std::string MakeFleet(const std::string& name, const std::string& serials, int hours)
    {
        const std::string dir = m_dir.File(name);
        const std::string command = ShellWords(
            { MAKE_EXAMPLES_PATH, "--fleet", dir, "--serials", serials, "--hours", std::to_string(hours) });
        // A fatal ASSERT cannot be used in a function that returns a value. A failed generator is
        // therefore recorded and the test goes on with the directory name.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return dir;
    }

    // Opens the store on its own connection, apart from the tool's processes, and closes it on
    // return. If opening or counting fails, the failure is recorded and the counts come back as
    // they stand, so later comparisons may fail too.
    StoreCounts Counts(const StoreLocation& where)
    {
        std::string message;
        auto store = StoreOpen(where, false, message);
        StoreCounts counts;
        EXPECT_TRUE(store && store->Counts(counts)) << message;
        return counts;
    }

    TempDir m_dir;
};

// Two serials x 12 hours x two detectors make 48 analyses. A TVOC reading every six hours adds two
// per serial, so 4, and the index run reports 48 + 4 = 52 files.
TEST_F(StoreCommandsTest, IndexQueryAndTheDeliverableFromFilesAndStoreAgree)
{
    const std::string data = MakeFleet("data", "PX-0101,PX-0102", 12);
    ToolRun index = RunTool({ "index", data });
    ASSERT_EQ(index.exitCode, 0) << index.err;
    EXPECT_NE(index.out.find("52 added, 0 already stored, 0 unchanged"), std::string::npos) << index.out;
    // Nothing changed on disk in between, so the second scan must recognise all 52 files and add
    // none.
    ToolRun again = RunTool({ "index", data });
    EXPECT_NE(again.out.find("0 added, 0 already stored, 52 unchanged, 0 changed, 0 missing"), std::string::npos)
        << again.out;

    // index ran without --store, so its store lies in the scanned directory itself.
    const StoreCounts counts = Counts(StoreInDirectory(data));
    EXPECT_EQ(counts.analyses, 48);
    EXPECT_EQ(counts.tvocs, 4);

    ToolRun fromFiles = RunTool({ "export-edd", data });
    ToolRun fromStore = RunTool({ "export-edd", "--store", data });
    ASSERT_EQ(fromFiles.exitCode, 0) << fromFiles.err;
    ASSERT_EQ(fromStore.exitCode, 0) << fromStore.err;
    // Compares the whole text, so row order and number formatting must agree between the two paths
    // as well as the values.
    EXPECT_EQ(fromFiles.out, fromStore.out);
    const std::vector<std::string> edd = Lines(fromStore.out);
    ASSERT_FALSE(edd.empty());
    EXPECT_EQ(edd[0],
        "sample_tag,analysis_datetime,instrument_serial,column,detector,compound,result,unit,qualifier,file_name");
    // One row per compound after the heading. The emptiness check above keeps size() - 1 from
    // wrapping around.
    EXPECT_EQ(static_cast<int64_t>(edd.size() - 1), counts.compounds);
    for (size_t i = 1; i < edd.size(); ++i) {
        const std::vector<std::string> cells = Cells(edd[i]);
        ASSERT_EQ(cells.size(), 10u) << edd[i];
        EXPECT_EQ(cells[1].size(), 19u) << edd[i]; // YYYY-MM-DDTHH:MM:SS
        EXPECT_EQ(cells[7], "ppm");
        EXPECT_EQ(cells[8], "");
    }

    // One compound, one instrument, one afternoon.
    ToolRun query = RunTool({ "query", "--store", data, "--compound", "Benzene", "--instrument", "PX-0102", "--from",
        "2026-03-01T06:00", "--to", "2026-03-01T09:59", "--csv" });
    ASSERT_EQ(query.exitCode, 0) << query.err;
    const std::vector<std::string> rows = Lines(query.out);
    // The analyses run hourly at 54 minutes past, so the window holds 06:54, 07:54, 08:54 and
    // 09:54: four rows and the heading. The PID and ECD files of one hour give a single Benzene
    // row between them.
    ASSERT_EQ(rows.size(), 5u) << query.out;
    // 28 characters cover the 19 of the time, a comma, the 7 of the serial and another comma,
    // which pins the first two columns and the earliest row.
    EXPECT_EQ(rows[1].substr(0, 28), "2026-03-01T06:54:00,PX-0102,");
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(Cells(rows[i])[5], "Benzene");
    ToolRun readings = RunTool({ "query", "--store", data, "--tvoc", "--instrument", "PX-0101", "--csv" });
    EXPECT_EQ(Lines(readings.out).size(), 1u + 2u) << readings.out; // one every six hours
    // Sample runs, those with an alarm peak listed as ALARM.
    ToolRun samples = RunTool({ "query", "--store", data, "--status", "sample" });
    ToolRun alarms = RunTool({ "query", "--store", data, "--status", "ALARM" });
    EXPECT_GT(Lines(alarms.out).size(), 1u) << alarms.out;
    // Each listing loses its heading line before the sum. Reaching exactly 48 means that no
    // analysis is missing from both listings or counted in both.
    EXPECT_EQ(Lines(samples.out).size() - 1 + Lines(alarms.out).size() - 1, 48u) << samples.out << alarms.out;
}

// Kills a real indexer process partway, checks through SQL that each committed analysis has its
// peaks and compounds, then lets a second run finish the rest.
TEST_F(StoreCommandsTest, AKilledIndexerLeavesWholeAnalysesAndARescanCompletesThem)
{
    const std::string data = MakeFleet("data", "PX-0101", 1);
    const fs::path first = fs::path(data) / "PX-0101" / "A6030100.PID";
    constexpr int kFiles = 10000;
    // The copies have identical contents and differ in name alone. The counts below therefore also
    // require that the indexer treats them as separate analyses.
    for (int i = 1; i < kFiles; ++i)
        fs::copy_file(first, fs::path(data) / "PX-0101" / ("B" + std::to_string(100000 + i) + ".PID"));
    // With the ECD file gone, the original and its 9,999 copies make exactly kFiles analyses,
    // which the sums after the rescan rely on.
    fs::remove(fs::path(data) / "PX-0101" / "A6030101.ECD");
    const std::string storeFile = (fs::path(data) / kStoreFileName).string();

    const pid_t child = fork();
    // Must come before the kill below: fork returns -1 on failure, and kill(-1, SIGKILL) would
    // signal every process this user may signal.
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The argument list is variadic, so its end must be passed as a real pointer; a bare 0
        // would go through as an int.
        execl(ORVTOOL_PATH, ORVTOOL_PATH, "index", data.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and stdio buffers copied from
        // the test process, which exit would run and flush a second time.
        _exit(127);
    }
    // Killed once the first batches are committed.
    int64_t seen = 0;
    // Until the store file and its table exist, opening or counting fails and the loop simply
    // tries again. 20,000 tries with 500 microsecond pauses give the indexer at least ten seconds.
    for (int tries = 0; tries < 20000 && seen < 500; ++tries) {
        std::string message;
        if (auto db = CSqliteDatabase::Open(storeFile, false, message)) {
            StoreRows rows;
            if (db->Run("SELECT count(*) FROM analysis", {}, &rows) && !rows.empty())
                seen = StoreInt(rows[0][0]);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // SIGKILL cannot be caught, so the indexer gets no chance to finish a batch or close its
    // store.
    kill(child, SIGKILL);
    int status = 0;
    // Reaps the child before the store is examined. By then the process is gone, and its file
    // locks with it.
    waitpid(child, &status, 0);

    std::string message;
    auto db = CSqliteDatabase::Open(storeFile, false, message);
    ASSERT_TRUE(db) << message;
    StoreRows rows;
    // The second column counts analyses whose recorded peak_count or compound_count differs from
    // the rows actually present. coalesce turns the NULL that sum gives over an empty table into
    // 0.
    ASSERT_TRUE(db->Run("SELECT count(*), coalesce(sum(CASE WHEN peak_count <> (SELECT count(*) FROM peak p"
                        " WHERE p.analysis_id = a.id) OR compound_count <> (SELECT count(*) FROM compound c"
                        " WHERE c.analysis_id = a.id) THEN 1 ELSE 0 END), 0) FROM analysis a",
        {}, &rows))
        << db->Error();
    const int64_t committed = StoreInt(rows[0][0]);
    EXPECT_GE(committed, 500);
    EXPECT_EQ(StoreInt(rows[0][1]), 0) << "analyses without all their peaks or compounds";
    // Closes this connection before the rescan has to write to the same file.
    db.reset();
    // An indexer that finished by itself would satisfy the consistency check without ever having
    // been interrupted, so that run counts as a failure.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the indexer ended before it was killed";
    EXPECT_LT(committed, kFiles);
    std::printf("killed with %lld of %d analyses committed\n", static_cast<long long>(committed), kFiles);

    ToolRun rescan = RunTool({ "index", data });
    ASSERT_EQ(rescan.exitCode, 0) << rescan.err;
    // With 600 committed, for example, the rescan must report 9400 added and 600 unchanged.
    EXPECT_NE(rescan.out.find(std::to_string(kFiles - committed) + " added, 0 already stored, "
                  + std::to_string(committed) + " unchanged"),
        std::string::npos)
        << rescan.out;
    EXPECT_EQ(Counts(StoreInDirectory(data)).analyses, kFiles);
}

// Imitates a full disk with a file size limit, then indexes again without the limit to show that
// the failed run left nothing in the way.
TEST_F(StoreCommandsTest, AFullDiskIsReportedCountsNothingUncommittedAndKeepsTheFiles)
{
    const std::string data = MakeFleet("data", "PX-0101", 200);
    const std::string before = ReadAll((fs::path(data) / "PX-0101" / "A6030100.PID").string());
    // Files may grow to 200 KB: the store's first batch does not fit.
    const std::string full = "trap '' XFSZ; ulimit -f 400; exec " + ShellWords({ ORVTOOL_PATH, "index", data });
    ToolRun run = RunShellCommand("sh -c " + ShellQuoted(full), m_dir.File("stderr.txt"));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // SQLite's words for the refused write ("disk I/O error", "database or disk is full").
    EXPECT_NE(run.err.find("failed: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("(what was committed stays; run index again)"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("0 added"), std::string::npos) << run.out;
    EXPECT_EQ(ReadAll((fs::path(data) / "PX-0101" / "A6030100.PID").string()), before);
    ToolRun again = RunTool({ "index", data });
    EXPECT_EQ(again.exitCode, 0) << again.err;
    // 200 hours x two detectors = 400 analyses, and 200 / 6 gives 33 whole TVOC intervals, so 433
    // files. All count as added because the failed run committed none.
    EXPECT_NE(again.out.find("433 added"), std::string::npos) << again.out;
}

TEST_F(StoreCommandsTest, TwoIndexersWriteOnePostgresServerAtOnce)
{
    TestPostgres server;
    // Without a usable server the test is skipped with the reason, not failed.
    if (!server.Start() || !server.CreateDatabase("fleet"))
        GTEST_SKIP() << server.Why();
    const std::string site1 = MakeFleet("site1", "PX-0101,PX-0102,PX-0103", 40);
    const std::string site2 = MakeFleet("site2", "PX-0104,PX-0105", 40);
    const std::string store = "postgresql:" + server.Conninfo("fleet");
    // Both at once, each with its own exit status.
    const std::string both = "(" + ShellWords({ ORVTOOL_PATH, "index", site1, "--store", store }) + " >"
        + ShellQuoted(m_dir.File("out1")) + " 2>&1; echo $? >" + ShellQuoted(m_dir.File("rc1")) + ") & ("
        + ShellWords({ ORVTOOL_PATH, "index", site2, "--store", store }) + " >" + ShellQuoted(m_dir.File("out2"))
        + " 2>&1; echo $? >" + ShellQuoted(m_dir.File("rc2")) + ") & wait";
    // A plain wait returns 0 whatever the background jobs returned, so this shows only that the
    // shell ran. The indexers' own results are in rc1 and rc2.
    ASSERT_EQ(std::system(both.c_str()), 0);
    EXPECT_EQ(ReadAll(m_dir.File("rc1")), "0\n") << ReadAll(m_dir.File("out1"));
    EXPECT_EQ(ReadAll(m_dir.File("rc2")), "0\n") << ReadAll(m_dir.File("out2"));
    // Each serial has 40 x 2 = 80 analyses and 40 / 6 = 6 TVOC readings, 86 files. Three serials
    // make 258 and two make 172.
    EXPECT_NE(ReadAll(m_dir.File("out1")).find("258 added"), std::string::npos) << ReadAll(m_dir.File("out1"));
    EXPECT_NE(ReadAll(m_dir.File("out2")).find("172 added"), std::string::npos) << ReadAll(m_dir.File("out2"));

    // A third PC's view across both sites.
    ToolRun query = RunTool({ "query", "--store", store, "--compound", "Toluene", "--csv" });
    ASSERT_EQ(query.exitCode, 0) << query.err;
    std::set<std::string> serials;
    const std::vector<std::string> rows = Lines(query.out);
    for (size_t i = 1; i < rows.size(); ++i)
        serials.insert(Cells(rows[i])[1]);
    EXPECT_EQ(serials, (std::set<std::string> { "PX-0101", "PX-0102", "PX-0103", "PX-0104", "PX-0105" }));
    const StoreCounts counts = Counts({ StoreLocation::Kind::Postgres, server.Conninfo("fleet") });
    // 5 serials x 40 hours x 2 detectors; the TVOC readings are not part of this count.
    EXPECT_EQ(counts.analyses, 400);
    ToolRun fromStore = RunTool({ "export-edd", "--store", store });
    ToolRun fromFiles = RunTool({ "export-edd", site1, site2 });
    // The two indexers commit in no fixed order, so equal text also means that the export does not
    // depend on the order of insertion.
    EXPECT_EQ(fromStore.out, fromFiles.out);
    EXPECT_EQ(static_cast<int64_t>(Lines(fromStore.out).size() - 1), counts.compounds);
}

TEST_F(StoreCommandsTest, StoreProblemsAreNamedAndTheFilesLeftAlone)
{
    const std::string data = MakeFleet("data", "PX-0101", 2);
    const std::string junk = m_dir.File("junk.db");
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the tool reads it.
    std::ofstream(junk) << "these are not the droids";
    const std::string newer = m_dir.File("newer.db");
    {
        std::string message;
        auto store = StoreOpen({ StoreLocation::Kind::Sqlite, newer }, true, message);
        ASSERT_TRUE(store) << message;
        // Raises the recorded schema version above what the tool supports. The enclosing block
        // closes the store before the tool opens it.
        ASSERT_TRUE(store->Database().Run(
            "UPDATE store_meta SET value = '7' WHERE name = ?", { std::string("schema_version") }));
    }
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    // Exit code 2 stands for a command line refused as written, 1 for a store that cannot be used.
    // The data directory has no store, so the date case also shows that the date is checked before
    // the store is looked for.
    const Case cases[] = {
        { { "index", data, "--store", junk }, 1, "file is not a database" },
        { { "index", data, "--store", newer }, 1, "made by a newer version of Orvane (schema 7" },
        { { "query", "--store", "postgresql:host=/nowhere password=hunter2" }, 2, "~/.pgpass" },
        { { "query", "--store", m_dir.File("none.db") }, 1, "no results store at" },
        { { "query", "--from", "yesterday", "--store", data }, 2, "is not a date" },
        { { "export-edd", data, "--store", data }, 2, "either directories or --store" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The password given in one of the cases must not be repeated in the error text.
        EXPECT_EQ(run.err.find("hunter2"), std::string::npos);
    }
    EXPECT_EQ(ReadAll(junk), "these are not the droids");
    // Neither the index runs sent to another store nor the refused commands may leave a store in
    // the fleet directory.
    EXPECT_FALSE(fs::exists(fs::path(data) / kStoreFileName));
    // A query must not create the store it failed to find.
    EXPECT_FALSE(fs::exists(m_dir.File("none.db")));
}

} // namespace
