// The results store on both back-ends: whole analyses, exact bytes, identity,
// filters, the schema's versions and the indexer over real files.

#include "store/ResultsStore.h"
#include "StoreTestSupport.h"
#include "store/FileDigest.h"
#include "store/PostgresDatabase.h"
#include "store/SqliteDatabase.h"
#include "store/StoreIndexer.h"
#include "store/StoreSchema.h"
#include "store/StoreTime.h"

#include "data/Chromatogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// Builds an analysis with fixed values from a few arguments. Each compound gives one peak and one
// compound row, and a last unidentified peak is added, so Benzene and Toluene make three peaks and
// two compounds. The count checks in the tests below depend on this.
StoredAnalysis MakeAnalysis(const std::string& serial, const std::string& name, const std::string& when,
    const std::string& tag, const std::vector<std::pair<std::string, double>>& compounds, int status = 0)
{
    StoredAnalysis a;
    a.file.serial = serial;
    a.file.fileName = name;
    a.file.path = "/data/" + serial + "/" + name;
    // The digest comes from the arguments, not from a file on disk, so two analyses that differ in
    // one of them also differ in identity, while equal arguments give equal digests.
    a.file.sha256 = StoreSha256(serial + name + when + tag);
    a.file.size = 12345;
    // An odd number far above 2^53, so it would come back altered if it passed through a double on
    // its way to or from the store.
    a.file.mtime = 1700000000123456789;
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(StoreParseIso(when, false, a.runAt)) << when;
    a.tag = tag;
    a.column = 1;
    a.detector = 1;
    a.assayName = "BTEX.APP";
    a.assayId = 77;
    a.status = status;
    a.analysisTime = 420.5;
    a.resultNumber = 12;
    int number = 0;
    for (const auto& [compound, ppm] : compounds) {
        // Elements of a braced list are evaluated from left to right, so the later uses of number
        // see the value already incremented. The first compound gets number 1, retention time
        // 91.0, area 100.25 and status 1; the second gets 2, 92.0, 200.5 and status 0.
        a.peaks.push_back({ ++number, compound, 90.0 + number, 100.25 * number, 5.5, ppm, number == 1 ? 1 : 0 });
        a.compounds.push_back({ compound, ppm, 1, number == 1 ? 1 : 0 });
    }
    // This peak has no entry in compounds, so the peak list and the compound list differ in length
    // and cannot be mistaken for each other.
    a.peaks.push_back({ ++number, "Unknown", 330.0, 10.0, 1.0, 0.0, 0 });
    // ExpectSame compares compounds by index, so they must stand here in the order Load returns
    // them, by name, whatever order the caller listed them in.
    std::sort(a.compounds.begin(), a.compounds.end(),
        [](const StoredCompound& x, const StoredCompound& y) { return x.name < y.name; });
    return a;
}

// Compares field by field with exact equality, floating-point values included, so rounding in a
// back-end shows up as a failure. The row id and the file's state are not compared.
void ExpectSame(const StoredAnalysis& want, const StoredAnalysis& got)
{
    EXPECT_EQ(want.file.serial, got.file.serial);
    EXPECT_EQ(want.file.fileName, got.file.fileName);
    EXPECT_EQ(want.file.path, got.file.path);
    EXPECT_EQ(want.file.sha256, got.file.sha256);
    EXPECT_EQ(want.file.size, got.file.size);
    EXPECT_EQ(want.file.mtime, got.file.mtime);
    EXPECT_EQ(want.runAt, got.runAt);
    EXPECT_EQ(want.tag, got.tag);
    EXPECT_EQ(want.column, got.column);
    EXPECT_EQ(want.detector, got.detector);
    EXPECT_EQ(want.assayName, got.assayName);
    EXPECT_EQ(want.assayId, got.assayId);
    EXPECT_EQ(want.status, got.status);
    EXPECT_EQ(want.analysisTime, got.analysisTime);
    EXPECT_EQ(want.resultNumber, got.resultNumber);
    // A fatal check, because the loop indexes both lists by the length of the first. It leaves
    // only this helper; the calling test goes on.
    ASSERT_EQ(want.peaks.size(), got.peaks.size());
    for (size_t i = 0; i < want.peaks.size(); ++i) {
        EXPECT_EQ(want.peaks[i].number, got.peaks[i].number);
        EXPECT_EQ(want.peaks[i].name, got.peaks[i].name);
        EXPECT_EQ(want.peaks[i].retentionTime, got.peaks[i].retentionTime);
        EXPECT_EQ(want.peaks[i].area, got.peaks[i].area);
        EXPECT_EQ(want.peaks[i].height, got.peaks[i].height);
        EXPECT_EQ(want.peaks[i].concentration, got.peaks[i].concentration);
        EXPECT_EQ(want.peaks[i].status, got.peaks[i].status);
    }
    ASSERT_EQ(want.compounds.size(), got.compounds.size());
    for (size_t i = 0; i < want.compounds.size(); ++i) {
        EXPECT_EQ(want.compounds[i].name, got.compounds[i].name);
        EXPECT_EQ(want.compounds[i].concentration, got.compounds[i].concentration);
        EXPECT_EQ(want.compounds[i].peaks, got.compounds[i].peaks);
        EXPECT_EQ(want.compounds[i].status, got.compounds[i].status);
    }
}

// Gives each test its own store location on the back-end named by the test parameter. The tests
// open and close stores there themselves, often more than once.
class StoreTest : public ::testing::TestWithParam<Backend>
{
protected:
    // A skip made in SetUp keeps the test body from running, so a back-end that cannot be set up
    // here is reported as skipped with its reason instead of failing.
    void SetUp() override
    {
        std::string reason;
        if (!NewStoreLocation(GetParam(), m_dir, m_where, reason))
            GTEST_SKIP() << reason;
    }

    // The default of -1 brings the store to the current schema, while Open(1) gives one at version
    // 1 for the upgrade test. On failure the result is null and only a non-fatal failure is
    // recorded, so callers assert on the pointer before using it.
    std::unique_ptr<CResultsStore> Open(int version = -1)
    {
        std::string message;
        std::unique_ptr<CResultsStore> store = StoreOpen(m_where, true, message, version);
        EXPECT_TRUE(store) << message;
        return store;
    }

    // Returns a set, so the callers check which files match and not the order in which the store
    // lists them.
    std::set<std::string> FileNames(CResultsStore& store, const StoreFilter& filter)
    {
        std::vector<StoredAnalysis> found;
        EXPECT_TRUE(store.Analyses(filter, found)) << store.Error();
        std::set<std::string> names;
        for (const StoredAnalysis& a : found)
            names.insert(a.file.fileName);
        return names;
    }

    // Stores are local to the test bodies, so they are closed before the fixture, and this
    // directory with it, is destroyed.
    TempDir m_dir;
    StoreLocation m_where;
};

TEST_P(StoreTest, AnAnalysisIsStoredWholeOnceAndReadBackExactly)
{
    auto store = Open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->SchemaVersion(), kStoreSchemaVersion);
    // The concentrations are float literals widened to double, whose exact values need many more
    // digits than are written here. A back-end that shortened them would fail the exact
    // comparison.
    StoredAnalysis a = MakeAnalysis("PX-0042", "A6110300.PID", "2026-11-03T09:15:00", "Well MW-3",
        { { "Benzene", 2.005318f }, { "Toluene", 11.993855f } });
    ASSERT_EQ(store->Add(a), CResultsStore::AddResult::Added) << store->Error();
    StoredAnalysis again = a;
    EXPECT_EQ(store->Add(again), CResultsStore::AddResult::Known);
    EXPECT_EQ(again.id, a.id);

    // Reopened, as another program would.
    store.reset();
    // The old store was released first on purpose: a plain assignment would open the new one while
    // the old one was still open.
    store = Open();
    StoredAnalysis back;
    ASSERT_TRUE(store->Load(a.id, back)) << store->Error();
    ExpectSame(a, back);
    StoreCounts counts;
    ASSERT_TRUE(store->Counts(counts));
    EXPECT_EQ(counts.analyses, 1);
    // Benzene, Toluene and the unidentified peak, stored once although Add was called twice.
    EXPECT_EQ(counts.peaks, 3);
    EXPECT_EQ(counts.compounds, 2);
}

// Puts each awkward string into the serial, file name, path, tag, assay name and compound name at
// once, then reads it back and searches by it. This needs values bound as data with their length,
// not pasted into SQL or cut at a NUL.
TEST_P(StoreTest, HostileValuesComeBackByteForByte)
{
    auto store = Open();
    ASSERT_TRUE(store);
    std::string everyByte;
    // 10240 bytes are 40 full rounds of the values 0 to 255.
    for (int i = 0; i < 10 * 1024; ++i)
        everyByte += static_cast<char>(i % 256);
    // The second value passes its length of 11 explicitly: three letters, a NUL, six letters and a
    // NUL. Built from the literal alone, the string would end at the first NUL.
    const std::vector<std::string> values = {
        "it's \"quoted\"; DROP TABLE analysis; --",
        std::string("NUL\0inside\0", 11),
        everyByte, // 10 KB, NUL and every other byte included
        "\xff\xfe not UTF-8 \xc3\x28 \x80",
        "?, $1, %s, \\x00",
        "",
    };
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string& v = values[i];
        // The index in the file name and the value in the compound name keep each round's row
        // apart from the earlier ones, which stay in the same store.
        StoredAnalysis a
            = MakeAnalysis(v, v + "name" + std::to_string(i), "2026-01-01T00:00:00", v, { { v + "x", 1.0 } });
        a.assayName = v;
        a.file.path = "/data/" + v;
        ASSERT_EQ(store->Add(a), CResultsStore::AddResult::Added) << store->Error();
        StoredAnalysis back;
        ASSERT_TRUE(store->Load(a.id, back));
        ExpectSame(a, back);
        // Found by its bytes, and by nothing else.
        StoreFilter byTag;
        byTag.tags = { v };
        byTag.instruments = { v };
        EXPECT_EQ(FileNames(*store, byTag), std::set<std::string> { a.file.fileName });
        StoreFilter byCompound;
        byCompound.compound = v + "x";
        std::vector<StoreCompoundPoint> history;
        ASSERT_TRUE(store->CompoundHistory(byCompound, history));
        // Fatal, since the next line reads the first element.
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history[0].tag, v);
        StoreFilter under;
        // The stored path is exactly the filter's value, so the filter has to accept an equal path
        // as well as paths below it. Only membership is checked, so other rows it matches do no
        // harm.
        under.under = "/data/" + v;
        EXPECT_EQ(FileNames(*store, under).count(a.file.fileName), 1u);
    }
}

// Each case changes one field of the first analysis and adds the result. A changed path or time
// still means the same analysis; a changed digest, serial or file name means a new one.
TEST_P(StoreTest, IdentityIsSerialFileNameAndBytes)
{
    auto store = Open();
    ASSERT_TRUE(store);
    StoredAnalysis first = MakeAnalysis("PX-1", "A6010100.PID", "2026-01-01T10:00:00", "T", { { "Benzene", 1 } });
    ASSERT_EQ(store->Add(first), CResultsStore::AddResult::Added);
    struct Case
    {
        const char* what;
        // The lambdas in the table capture nothing, which is what lets them convert to this plain
        // function pointer.
        void (*change)(StoredAnalysis&);
        CResultsStore::AddResult expected;
    };
    const Case cases[] = {
        { "copied folder", [](StoredAnalysis& a) { a.file.path = "/copy/PX-1/A6010100.PID"; },
            CResultsStore::AddResult::Known },
        { "second download, new time", [](StoredAnalysis& a) { a.file.mtime += 1000; },
            CResultsStore::AddResult::Known },
        { "other bytes", [](StoredAnalysis& a) { a.file.sha256 = StoreSha256("other"); },
            CResultsStore::AddResult::Added },
        { "other instrument", [](StoredAnalysis& a) { a.file.serial = "PX-2"; }, CResultsStore::AddResult::Added },
        { "other name", [](StoredAnalysis& a) { a.file.fileName = "A6010101.PID"; }, CResultsStore::AddResult::Added },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts again from the first analysis each time, so the changes do not add up, and clears
        // the id so that the copy does not carry the stored row's id into Add.
        StoredAnalysis a = first;
        a.id = 0;
        c.change(a);
        EXPECT_EQ(store->Add(a), c.expected);
    }
    StoreCounts counts;
    ASSERT_TRUE(store->Counts(counts));
    // The first analysis and the three cases that expect Added; the two Known ones leave no row.
    EXPECT_EQ(counts.analyses, 4);
}

// Runs one table of filters through the analysis listing and, where a compound is named, also
// through the history and the trend, so the queries are held to the same answer.
TEST_P(StoreTest, FiltersSelectAnalysesAndHistory)
{
    auto store = Open();
    ASSERT_TRUE(store);
    std::vector<StoredAnalysis> rows = {
        MakeAnalysis("PX-1", "a1", "2026-03-01T08:00:00", "MW-1", { { "Benzene", 1 }, { "Toluene", 2 } }),
        MakeAnalysis("PX-1", "a2", "2026-03-15T23:59:59", "MW-2", { { "Benzene", 3 } }, 3),
        MakeAnalysis("PX-2", "a3", "2026-04-01T00:00:00", "MW-1", { { "Toluene", 4 } }),
        MakeAnalysis("PX-3", "a4", "2026-02-28T12:00:00", "MW-3", { { "Benzene", 5 } }, 1),
    };
    ASSERT_TRUE(store->BeginBatch());
    for (StoredAnalysis& a : rows)
        ASSERT_EQ(store->Add(a), CResultsStore::AddResult::Added) << store->Error();
    ASSERT_TRUE(store->CommitBatch());

    // A null date leaves that bound unset, an empty list does not restrict its field, and a status
    // of -1 accepts every status.
    auto filter = [](const char* from, const char* to, std::vector<std::string> instruments,
                      std::vector<std::string> tags, int status, const char* compound) {
        StoreFilter f;
        if (from)
            StoreParseIso(from, false, f.from);
        // The true asks for the end of a day given without a time, so "2026-03-15" still takes in
        // the run at 23:59:59 that day. The start is parsed with false and is inclusive too.
        if (to)
            StoreParseIso(to, true, f.to);
        f.instruments = std::move(instruments);
        f.tags = std::move(tags);
        f.status = status;
        f.compound = compound ? compound : "";
        return f;
    };
    struct Case
    {
        StoreFilter filter;
        std::set<std::string> expected;
    };
    // Values in one list are alternatives, while different fields must all match. From March 1
    // with PX-1 or PX-3 and Benzene, a4 has the right instrument and compound but ran on February
    // 28, so a1 and a2 remain.
    const Case cases[] = {
        { filter(nullptr, nullptr, {}, {}, -1, nullptr), { "a1", "a2", "a3", "a4" } },
        { filter("2026-03-01", "2026-03-15", {}, {}, -1, nullptr), { "a1", "a2" } }, // --to takes the whole day
        { filter("2026-03-15T23:59:59", nullptr, {}, {}, -1, nullptr), { "a2", "a3" } },
        { filter(nullptr, nullptr, { "PX-1", "PX-3" }, {}, -1, nullptr), { "a1", "a2", "a4" } },
        { filter(nullptr, nullptr, {}, { "MW-1" }, -1, nullptr), { "a1", "a3" } },
        { filter(nullptr, nullptr, {}, {}, 3, nullptr), { "a2" } },
        { filter(nullptr, nullptr, {}, {}, -1, "Toluene"), { "a1", "a3" } },
        { filter("2026-03-01", nullptr, { "PX-1", "PX-3" }, {}, -1, "Benzene"), { "a1", "a2" } },
        { filter("2026-03-01", nullptr, { "PX-1" }, { "MW-1", "MW-2" }, -1, "Benzene"), { "a1", "a2" } },
        { filter(nullptr, nullptr, { "PX-9" }, {}, -1, nullptr), {} },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(FileNames(*store, cases[i].filter), cases[i].expected);
        if (cases[i].filter.compound.empty())
            continue;
        std::vector<StoreCompoundPoint> history;
        ASSERT_TRUE(store->CompoundHistory(cases[i].filter, history));
        std::set<std::string> names;
        for (const StoreCompoundPoint& p : history)
            names.insert(p.fileName);
        EXPECT_EQ(names, cases[i].expected);
        // Points must come in order of run time; equal times are allowed.
        EXPECT_TRUE(std::is_sorted(history.begin(), history.end(),
            [](const StoreCompoundPoint& x, const StoreCompoundPoint& y) { return x.runAt < y.runAt; }));
        // The trend is compared only for filters without tags or status, which leaves two of the
        // three cases that name a compound.
        if (!cases[i].filter.tags.empty() || cases[i].filter.status >= 0)
            continue;
        // The trend gives the same points from the compound rows alone.
        std::vector<StoreTrendPoint> trend;
        ASSERT_TRUE(store->CompoundTrend(cases[i].filter, trend)) << store->Error();
        ASSERT_EQ(trend.size(), history.size());
        // Compared by position, so the trend must also keep the history's order.
        for (size_t k = 0; k < trend.size(); ++k) {
            EXPECT_EQ(trend[k].analysisId, history[k].analysisId);
            EXPECT_EQ(trend[k].serial, history[k].serial);
            EXPECT_EQ(trend[k].concentration, history[k].concentration);
        }
    }
}

// Inside one batch, a failed Add must take back all of its own rows and nothing from its
// neighbours. PostgreSQL refuses further statements in a transaction after an error until a
// rollback, at least to a savepoint, so adding good2 shows that Add recovers.
TEST_P(StoreTest, AFailedAnalysisLeavesNoRowAndTheBatchGoesOn)
{
    auto store = Open();
    ASSERT_TRUE(store);
    StoredAnalysis good1 = MakeAnalysis("PX-1", "g1", "2026-01-01T00:00:00", "T", { { "Benzene", 1 } });
    StoredAnalysis bad
        = MakeAnalysis("PX-1", "bad", "2026-01-01T01:00:00", "T", { { "Benzene", 1 }, { "Toluene", 2 } });
    // The peaks are numbered 1, 2 and 3; this makes the second one 1 again. The failure therefore
    // comes after the analysis and its first peak were written, when there is something to undo.
    bad.peaks[1].number = bad.peaks[0].number; // fails on the second peak
    StoredAnalysis good2 = MakeAnalysis("PX-1", "g2", "2026-01-01T02:00:00", "T", { { "Toluene", 1 } });
    ASSERT_TRUE(store->BeginBatch());
    EXPECT_EQ(store->Add(good1), CResultsStore::AddResult::Added);
    EXPECT_EQ(store->Add(bad), CResultsStore::AddResult::Failed);
    EXPECT_EQ(store->Add(good2), CResultsStore::AddResult::Added) << store->Error();
    ASSERT_TRUE(store->CommitBatch()) << store->Error();
    StoreCounts counts;
    ASSERT_TRUE(store->Counts(counts));
    EXPECT_EQ(counts.analyses, 2);
    EXPECT_EQ(counts.peaks, 4); // two each, the bad one's first peak gone with it
    EXPECT_EQ(counts.compounds, 2);
}

TEST_P(StoreTest, AnOlderStoreIsBroughtUpToDateWithItsRows)
{
    {
        // Lives in its own block so that the version 1 store is closed before the same location is
        // opened again and upgraded.
        auto old = Open(1);
        ASSERT_TRUE(old);
        EXPECT_EQ(old->SchemaVersion(), 1);
        // A version-1 row, as a program of that version wrote it.
        CStoreDatabase& db = old->Database();
        StoreRows ids;
        // The seven parameters fill the question marks in column order: serial, file name, digest,
        // path, run time, tag and assay name. The literal counts of 0 peaks and 1 compound agree
        // with the single compound row inserted next, which needs the id returned here.
        ASSERT_TRUE(db.Run("INSERT INTO analysis (serial, file_name, sha256, path, file_size, file_mtime, run_at, tag,"
                           " column_no, detector, assay_name, assay_id, status, analysis_time, result_number,"
                           " peak_count, compound_count) VALUES (?, ?, ?, ?, 1, 1, ?, ?, 0, 1, ?, 0, 0, 1.0, 1, 0, 1)"
                           " RETURNING id",
            { std::string("PX-1"), std::string("old.PID"), StoreSha256("old"), std::string("/d/old.PID"),
                int64_t(1234567), std::string("T"), std::string("A") },
            &ids))
            << db.Error();
        ASSERT_TRUE(db.Run("INSERT INTO compound (analysis_id, name, concentration, peaks, status)"
                           " VALUES (?, ?, 4.5, 1, 0)",
            { StoreInt(ids[0][0]), std::string("Benzene") }))
            << db.Error();
    }
    auto store = Open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->SchemaVersion(), kStoreSchemaVersion);
    std::string message;
    // Asks the database itself, so the new version must have been written there and not only be
    // held by the store object.
    EXPECT_EQ(StoreSchemaVersionOf(store->Database(), message), kStoreSchemaVersion);
    StoreFilter f;
    f.compound = "Benzene";
    // Both bounds equal the row's run time, so it is found only if the migration kept that value
    // and both ends are inclusive.
    f.from = 1234567;
    f.to = 1234567;
    std::vector<StoreCompoundPoint> history;
    ASSERT_TRUE(store->CompoundHistory(f, history)) << store->Error();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].concentration, 4.5);
    EXPECT_EQ(history[0].fileName, "old.PID");
}

TEST_P(StoreTest, ANewerStoreIsRefusedAndLeftAsItIs)
{
    {
        auto store = Open();
        ASSERT_TRUE(store);
        // Raises only the recorded version and leaves the tables alone, so the refusal must come
        // from reading that value.
        ASSERT_TRUE(store->Database().Run(
            "UPDATE store_meta SET value = ? WHERE name = ?", { std::string("99"), std::string("schema_version") }));
    }
    std::string message;
    EXPECT_FALSE(StoreOpen(m_where, true, message));
    // The text holds both version numbers literally, so it has to be changed along with
    // kStoreSchemaVersion.
    EXPECT_NE(
        message.find("newer version of Orvane (schema 99; this version reads schema 2 and older)"), std::string::npos)
        << message;
    // Still version 99: an older program changed nothing.
    std::unique_ptr<CStoreDatabase> raw;
    // Opens the database below the store layer, since StoreOpen has just refused it and could not
    // be used to look inside.
    if (m_where.kind == StoreLocation::Kind::Sqlite)
        raw = CSqliteDatabase::Open(m_where.target, false, message);
    else
        raw = CPostgresDatabase::Open(m_where.target, message);
    ASSERT_TRUE(raw) << message;
    EXPECT_EQ(StoreSchemaVersionOf(*raw, message), 99);
}

// Files on disk: the example analyses under an instrument's folder.
class IndexerTest : public StoreTest
{
protected:
    // The skip in the base SetUp returns only from that function, so it has to be checked here
    // before files are copied. The examples are copied because the test edits and deletes them.
    void SetUp() override
    {
        StoreTest::SetUp();
        if (IsSkipped())
            return;
        m_data = m_dir.Path() / "data";
        fs::create_directories(m_data / "PX-0042");
        for (const char* name :
            { "RUN0001.PID", "RUN0001.ECD", "RUN0002.PID", "RUN0002.ECD", "RUN0003.PID", "RUN0003.ECD", "V0004.VOC" })
            fs::copy_file(fs::path(ORVANE_EXAMPLES_DIR) / name, m_data / "PX-0042" / name);
    }

    // With seven example files, a batch size of 3 makes one run span several batches. Passing
    // accept takes changed files over instead of only flagging them.
    StoreIndexReport Index(CResultsStore& store, const std::vector<std::string>& dirs, bool accept = false)
    {
        StoreIndexOptions options;
        options.accept = accept;
        options.batch = 3;
        StoreIndexReport report;
        std::string message;
        EXPECT_TRUE(CStoreIndexer(store).Index(dirs, options, report, message)) << message;
        return report;
    }

    // Looks through all analyses for an exact path string, so callers must build the path the same
    // way the indexer did. If none matches, it returns a default analysis, and no failure is
    // recorded here.
    StoredAnalysis StoredAt(CResultsStore& store, const std::string& path)
    {
        std::vector<StoredAnalysis> all;
        EXPECT_TRUE(store.Analyses({}, all));
        for (const StoredAnalysis& a : all)
            if (a.file.path == path)
                return a;
        return {};
    }

    fs::path m_data;
};

TEST_P(IndexerTest, RescansReportAddedKnownChangedAndMissing)
{
    auto store = Open();
    ASSERT_TRUE(store);
    StoreIndexReport first = Index(*store, { m_data.string() });
    // Six analyses and one TVOC reading, which the counts below keep apart.
    EXPECT_EQ(first.added, 7);
    EXPECT_EQ(first.failed, 0);
    StoreCounts counts;
    ASSERT_TRUE(store->Counts(counts));
    EXPECT_EQ(counts.analyses, 6);
    EXPECT_EQ(counts.tvocs, 1);
    EXPECT_GT(counts.compounds, 0);

    // A copied folder and a file that is not an analysis.
    fs::create_directories(m_data / "copy");
    // Recursive copy makes the PX-0042 folder itself but not its parent, which is why "copy" is
    // created first.
    fs::copy(m_data / "PX-0042", m_data / "copy" / "PX-0042", fs::copy_options::recursive);
    std::ofstream(m_data / "copy" / "junk.PID") << "not an analysis";
    StoreIndexReport second = Index(*store, { m_data.string() });
    EXPECT_EQ(second.added, 0);
    // The seven copies have the same names and bytes as stored files, so they are known; the seven
    // originals are unchanged, and the junk file is the one failure.
    EXPECT_EQ(second.known, 7);
    EXPECT_EQ(second.unchanged, 7);
    EXPECT_EQ(second.failed, 1);
    ASSERT_TRUE(store->Counts(counts));
    EXPECT_EQ(counts.analyses, 6);

    // Changed outside the program: flagged, the indexed values kept.
    const std::string changed = (m_data / "PX-0042" / "RUN0002.PID").string();
    // Read before the file is edited, to show later that flagging leaves the stored values alone.
    const std::string oldTag = StoredAt(*store, changed).tag;
    CChromatogram c;
    ASSERT_EQ(c.Load(CString(changed), 1), 1);
    c.SetTag("edited elsewhere");
    ASSERT_EQ(c.Save(CString(changed)), 1);
    fs::remove(m_data / "PX-0042" / "RUN0003.ECD");
    StoreIndexReport third = Index(*store, { m_data.string() });
    // One file was edited and one deleted. The deleted file's copy still exists, but it takes the
    // row over only by the next scan.
    EXPECT_EQ(third.changed, 1);
    EXPECT_EQ(third.changedFiles, std::vector<std::string> { changed });
    EXPECT_EQ(third.missing, 1);
    StoredAnalysis flagged = StoredAt(*store, changed);
    EXPECT_EQ(flagged.file.state, StoreFileState::Changed);
    EXPECT_EQ(flagged.tag, oldTag);
    // Flagged again on the next rescan, until it is taken over. The missing
    // file's copy now stands for it.
    StoreIndexReport fourth = Index(*store, { m_data.string() });
    EXPECT_EQ(fourth.changed, 1);
    EXPECT_EQ(fourth.missing, 0);
    EXPECT_EQ(
        StoredAt(*store, (m_data / "copy" / "PX-0042" / "RUN0003.ECD").string()).file.state, StoreFileState::Current);
    // Accepting replaces the row's contents with the edited file's. The old bytes then match no
    // row, so the untouched copy is added as an analysis of its own.
    StoreIndexReport accepted = Index(*store, { m_data.string() }, true);
    EXPECT_EQ(accepted.changed, 1);
    // The copied folder still holds the bytes as they were: that analysis
    // is now stored beside the edited one.
    EXPECT_EQ(accepted.added, 1);
    StoredAnalysis taken = StoredAt(*store, changed);
    EXPECT_EQ(taken.file.state, StoreFileState::Current);
    EXPECT_EQ(taken.tag, "edited elsewhere");
    StoreIndexReport last = Index(*store, { m_data.string() });
    EXPECT_EQ(last.changed, 0);
    EXPECT_EQ(last.added, 0);
    ASSERT_TRUE(store->Counts(counts));
    // The original six and the one added on accepting. The deleted file's row was kept, now with
    // its copy's path.
    EXPECT_EQ(counts.analyses, 7);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);
// The derived fixture needs its own instantiation: parameters given to StoreTest do not reach
// IndexerTest, and the tests of StoreTest are not run again through it.
INSTANTIATE_TEST_SUITE_P(Backends, IndexerTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

} // namespace
