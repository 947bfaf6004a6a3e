/*
 * Stores analyses and TVOC readings as rows and reads them back by id, path or filter, writing one
 * SQL text for both back-ends. Values travel as "?" parameters whose order must follow the text,
 * so each query builds its SQL and its StoreRow side by side. Writes of an analysis run between
 * Savepoint and Release, which use a savepoint inside a batch and a transaction of their own
 * outside one. Reads go through column lists whose positions the Read functions know by number.
 * Results are appended to the caller's vectors, and false means the database call failed or, where
 * one row is expected, that there was none.
 */
#include "store/ResultsStore.h"

#include "store/StoreSchema.h"

#include <algorithm>
#include <cctype>

namespace {

// ReadAnalysis reads these by position: the id at 0, the seven file columns at 1 to 7, run_at at 8
// and so on to result_number at 16. A column added in the middle shifts every index after it. The
// query must name the table a.
constexpr const char* kAnalysisColumns
    = "a.id, a.serial, a.file_name, a.sha256, a.path, a.file_size, a.file_mtime, a.file_state, a.run_at, a.tag,"
      " a.column_no, a.detector, a.assay_name, a.assay_id, a.status, a.analysis_time, a.result_number";

// The same contract with ReadTvoc, positions 0 to 15, for a query that names the table t.
constexpr const char* kTvocColumns
    = "t.id, t.serial, t.file_name, t.sha256, t.path, t.file_size, t.file_mtime, t.file_state, t.run_at, t.tag,"
      " t.concentration, t.area, t.temperature1, t.temperature2, t.result_number, t.status";

// Reads seven neighbouring columns starting at position at, in the order FileParams writes them;
// the row must reach at least to at + 6.
void ReadFile(const StoreRow& row, size_t at, StoredFile& file)
{
    file.serial = StoreBytes(row[at]);
    file.fileName = StoreBytes(row[at + 1]);
    file.sha256 = StoreBytes(row[at + 2]);
    file.path = StoreBytes(row[at + 3]);
    file.size = StoreInt(row[at + 4]);
    file.mtime = StoreInt(row[at + 5]);
    file.state = static_cast<StoreFileState>(StoreInt(row[at + 6]));
}

void ReadAnalysis(const StoreRow& row, StoredAnalysis& a)
{
    a.id = StoreInt(row[0]);
    ReadFile(row, 1, a.file);
    a.runAt = StoreInt(row[8]);
    a.tag = StoreBytes(row[9]);
    a.column = static_cast<int>(StoreInt(row[10]));
    a.detector = static_cast<int>(StoreInt(row[11]));
    a.assayName = StoreBytes(row[12]);
    a.assayId = StoreInt(row[13]);
    a.status = static_cast<int>(StoreInt(row[14]));
    a.analysisTime = StoreReal(row[15]);
    a.resultNumber = StoreInt(row[16]);
}

void ReadTvoc(const StoreRow& row, StoredTvoc& t)
{
    t.id = StoreInt(row[0]);
    ReadFile(row, 1, t.file);
    t.runAt = StoreInt(row[8]);
    t.tag = StoreBytes(row[9]);
    t.concentration = StoreReal(row[10]);
    t.area = StoreReal(row[11]);
    t.temperature1 = StoreReal(row[12]);
    t.temperature2 = StoreReal(row[13]);
    t.resultNumber = StoreInt(row[14]);
    t.status = static_cast<int>(StoreInt(row[15]));
}

// The least byte string after every string that starts with prefix (prefix
// with its last byte below 0xFF increased, bytes of 0xFF dropped first);
// empty when there is none.
std::string PrefixEnd(std::string prefix)
{
    // The casts matter where char is signed, since 0xFF would then compare as -1. For example "ab"
    // followed by 0xFF loses that byte and becomes "ac".
    while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF)
        prefix.pop_back();
    if (prefix.empty())
        return prefix;
    prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
    return prefix;
}

// " AND ..." conditions of filter on the table alias t, their parameters
// appended to params. Only the number of placeholders depends on the filter.
std::string Conditions(const StoreFilter& filter, const char* t, StoreRow& params, bool withStatus)
{
    // Parameters are appended in the order their placeholders appear, so a caller with
    // placeholders earlier in the statement must push those values before calling, and later ones,
    // such as a limit, afterwards. The text begins with " AND", so the query needs a WHERE
    // already.
    const std::string p = t;
    std::string sql = " AND " + p + ".run_at >= ? AND " + p + ".run_at <= ?";
    params.push_back(filter.from);
    params.push_back(filter.to);
    auto in = [&](const char* column, const std::vector<std::string>& values) {
        // An empty list means no restriction, and "IN ()" would not be valid SQL. Three values
        // give "IN (?, ?, ?)".
        if (values.empty())
            return;
        sql += " AND " + p + "." + column + " IN (";
        for (size_t i = 0; i < values.size(); ++i) {
            sql += i ? ", ?" : "?";
            params.push_back(values[i]);
        }
        sql += ")";
    };
    in("serial", filter.instruments);
    in("tag", filter.tags);
    // Tvocs passes withStatus as false, so filter.status does not narrow the readings.
    if (withStatus && filter.status >= 0) {
        sql += " AND " + p + ".status = ?";
        params.push_back(static_cast<int64_t>(filter.status));
    }
    if (!filter.under.empty()) {
        // The paths that start with under: a range of the path index.
        const std::string end = PrefixEnd(filter.under);
        // The comparison is by leading bytes and not by folder names: under "data/" the range runs
        // from "data/" up to but excluding "data0", as '0' is the byte after '/'. When PrefixEnd
        // finds no end, the lower bound stands alone.
        sql += " AND " + p + ".path >= ?";
        params.emplace_back(std::in_place_type<std::string>, filter.under);
        if (!end.empty()) {
            sql += " AND " + p + ".path < ?";
            params.emplace_back(std::in_place_type<std::string>, end);
        }
    }
    return sql;
}

// This order is shared by the INSERT statements, which name these seven columns first, and by
// ReadFile; change all of them together.
StoreRow FileParams(const StoredFile& f)
{
    return { f.serial, f.fileName, f.sha256, f.path, f.size, f.mtime, static_cast<int64_t>(f.state) };
}

} // namespace

const char* StoreStatusText(int status)
{
    static const char* const names[] = { "Sample", "Cal", "Syringe", "ALARM" };
    return status >= 0 && status <= 3 ? names[status] : "???";
}

// Compares with the names of StoreStatusText, ignoring case but not blanks: "cal" gives 1, "Cal "
// gives -1. In a StoreFilter -1 means any status, so an unknown text must be caught before it is
// used there.
int StoreStatusFromText(const std::string& text)
{
    for (int s = 0; s <= 3; ++s) {
        const std::string name = StoreStatusText(s);
        if (name.size() != text.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(name[i]))
                == std::tolower(static_cast<unsigned char>(text[i]));
        if (same)
            return s;
    }
    return -1;
}

CResultsStore::CResultsStore(std::unique_ptr<CStoreDatabase> db)
    : m_db(std::move(db))
{ }

std::unique_ptr<CResultsStore> CResultsStore::Open(
    std::unique_ptr<CStoreDatabase> db, std::string& message, int upToVersion)
{
    if (!db) {
        message = "no database";
        return nullptr;
    }
    // A negative version asks for the newest schema this program knows.
    const int target = upToVersion < 0 ? kStoreSchemaVersion : upToVersion;
    // db was handed over by value, so when the migration fails the database object is destroyed on
    // return.
    if (!StoreSchemaMigrate(*db, target, message))
        return nullptr;
    std::unique_ptr<CResultsStore> store(new CResultsStore(std::move(db)));
    store->m_version = target;
    return store;
}

// Batches do not nest: a second call succeeds without doing anything, and the first CommitBatch
// ends the whole batch.
bool CResultsStore::BeginBatch()
{
    if (m_inBatch)
        return true;
    m_inBatch = m_db->Begin();
    return m_inBatch;
}

bool CResultsStore::CommitBatch()
{
    if (!m_inBatch)
        return true;
    // Cleared before the commit, because the batch is over either way: if the commit fails,
    // everything in it is rolled back, and the next Add opens its own transaction.
    m_inBatch = false;
    if (m_db->Commit())
        return true;
    m_db->Rollback();
    return false;
}

void CResultsStore::RollbackBatch()
{
    if (m_inBatch)
        m_db->Rollback();
    m_inBatch = false;
}

// Each success must be matched by one Release, with m_inBatch unchanged in between, since both
// choose their statements by it. One fixed name is enough because Add and Replace never run inside
// each other.
bool CResultsStore::Savepoint()
{
    return m_inBatch ? m_db->Run("SAVEPOINT one_record", {}) : m_db->Begin();
}

// Returns true only when the work was kept, so callers can pass their own success in and hand the
// result on.
bool CResultsStore::Release(bool keep)
{
    if (m_inBatch) {
        if (keep)
            return m_db->Run("RELEASE SAVEPOINT one_record", {});
        // Rolling back to a savepoint leaves the savepoint itself in place, so it is released as
        // well. The records added earlier in the batch stay, and the batch can go on even on
        // PostgreSQL, which refuses further statements after an error until such a rollback.
        m_db->Execute("ROLLBACK TO SAVEPOINT one_record");
        m_db->Execute("RELEASE SAVEPOINT one_record");
        return false;
    }
    if (keep && m_db->Commit())
        return true;
    // Reached also when the commit itself failed, so that no transaction is left open.
    m_db->Rollback();
    return false;
}

// Must run between Savepoint and Release: a failure part way leaves the analysis row and perhaps
// some peaks behind, and only the caller's rollback removes them.
bool CResultsStore::InsertAnalysis(StoredAnalysis& a, bool& known)
{
    known = false;
    StoreRow params = FileParams(a.file);
    const StoreRow more = { a.runAt, a.tag, static_cast<int64_t>(a.column), static_cast<int64_t>(a.detector),
        a.assayName, a.assayId, static_cast<int64_t>(a.status), a.analysisTime, a.resultNumber,
        static_cast<int64_t>(a.peaks.size()), static_cast<int64_t>(a.compounds.size()) };
    // Seven file values and eleven more make the eighteen placeholders below.
    params.insert(params.end(), more.begin(), more.end());
    StoreRows rows;
    // A duplicate identity is skipped without an error, which on PostgreSQL would block the rest
    // of the transaction. RETURNING then yields no row, and that is how a known analysis is
    // recognised.
    if (!m_db->Run("INSERT INTO analysis (serial, file_name, sha256, path, file_size, file_mtime, file_state,"
                   " run_at, tag, column_no, detector, assay_name, assay_id, status, analysis_time, result_number,"
                   " peak_count, compound_count)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                   " ON CONFLICT (serial, file_name, sha256) DO NOTHING RETURNING id",
            params, &rows))
        return false;
    if (rows.empty()) {
        known = true;
        rows.clear();
        // Fetches the id of the stored row; its peaks and compounds are left as they are. If the
        // row cannot be found after all, the call fails.
        if (!m_db->Run("SELECT id FROM analysis WHERE serial = ? AND file_name = ? AND sha256 = ?",
                { a.file.serial, a.file.fileName, a.file.sha256 }, &rows)
            || rows.empty())
            return false;
        a.id = StoreInt(rows[0][0]);
        return true;
    }
    a.id = StoreInt(rows[0][0]);
    // All peaks in one statement, all compounds in another: a statement per
    // count of rows, each prepared once.
    // A statement binds at most kRowsPerStatement rows, within both
    // back-ends' limits on parameters.
    constexpr size_t kRowsPerStatement = 500;
    // 1200 peaks go out as statements of 500, 500 and 200 rows, the largest with 500 * 8 = 4000
    // parameters. Without peaks the loop does not run, so no INSERT with an empty VALUES list is
    // sent.
    for (size_t first = 0; first < a.peaks.size(); first += kRowsPerStatement) {
        std::string sql = "INSERT INTO peak (analysis_id, number, name, retention_time, area, height, concentration,"
                          " status) VALUES ";
        StoreRow values;
        const size_t end = std::min(a.peaks.size(), first + kRowsPerStatement);
        values.reserve((end - first) * 8);
        for (size_t i = first; i < end; ++i) {
            const StoredPeak& p = a.peaks[i];
            sql += i > first ? ", (?, ?, ?, ?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?, ?, ?, ?)";
            values.emplace_back(a.id);
            values.emplace_back(static_cast<int64_t>(p.number));
            values.emplace_back(std::in_place_type<std::string>, p.name);
            values.emplace_back(p.retentionTime);
            values.emplace_back(p.area);
            values.emplace_back(p.height);
            values.emplace_back(p.concentration);
            values.emplace_back(static_cast<int64_t>(p.status));
        }
        if (!m_db->Run(sql, values))
            return false;
    }
    // Each compound row also gets the analysis's run_at and serial, which lets CompoundTrend
    // filter and sort without a join. Code that changes either in an analysis row must change the
    // copies too.
    for (size_t first = 0; first < a.compounds.size(); first += kRowsPerStatement) {
        std::string sql
            = "INSERT INTO compound (analysis_id, name, concentration, peaks, status, run_at, serial) VALUES ";
        StoreRow values;
        const size_t end = std::min(a.compounds.size(), first + kRowsPerStatement);
        values.reserve((end - first) * 7);
        for (size_t i = first; i < end; ++i) {
            const StoredCompound& c = a.compounds[i];
            sql += i > first ? ", (?, ?, ?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?, ?, ?)";
            values.emplace_back(a.id);
            values.emplace_back(std::in_place_type<std::string>, c.name);
            values.emplace_back(c.concentration);
            values.emplace_back(static_cast<int64_t>(c.peaks));
            values.emplace_back(static_cast<int64_t>(c.status));
            values.emplace_back(a.runAt);
            values.emplace_back(std::in_place_type<std::string>, a.file.serial);
        }
        if (!m_db->Run(sql, values))
            return false;
    }
    return true;
}

// A known analysis counts as success and is released like a new one. After Failed, a.id may hold
// the id of a row that was rolled back, so use it only after Added or Known.
CResultsStore::AddResult CResultsStore::Add(StoredAnalysis& a)
{
    if (!Savepoint())
        return AddResult::Failed;
    bool known = false;
    const bool ok = InsertAnalysis(a, known);
    if (!Release(ok))
        return AddResult::Failed;
    return known ? AddResult::Known : AddResult::Added;
}

// One reading is one row, so the single INSERT is whole by itself and needs no Savepoint.
CResultsStore::AddResult CResultsStore::AddTvoc(StoredTvoc& t)
{
    StoreRow params = FileParams(t.file);
    const StoreRow more = { t.runAt, t.tag, t.concentration, t.area, t.temperature1, t.temperature2, t.resultNumber,
        static_cast<int64_t>(t.status) };
    params.insert(params.end(), more.begin(), more.end());
    StoreRows rows;
    if (!m_db->Run("INSERT INTO tvoc (serial, file_name, sha256, path, file_size, file_mtime, file_state, run_at,"
                   " tag, concentration, area, temperature1, temperature2, result_number, status)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                   " ON CONFLICT (serial, file_name, sha256) DO NOTHING RETURNING id",
            params, &rows))
        return AddResult::Failed;
    if (!rows.empty()) {
        t.id = StoreInt(rows[0][0]);
        return AddResult::Added;
    }
    // rows is still empty here, so the row found becomes rows[0].
    if (!m_db->Run("SELECT id FROM tvoc WHERE serial = ? AND file_name = ? AND sha256 = ?",
            { t.file.serial, t.file.fileName, t.file.sha256 }, &rows)
        || rows.empty())
        return AddResult::Failed;
    t.id = StoreInt(rows[0][0]);
    return AddResult::Known;
}

bool CResultsStore::Replace(StoredAnalysis& a)
{
    if (!Savepoint())
        return false;
    bool known = false;
    // The delete comes first, or it would remove the row just inserted for the same path. It also
    // frees the identity of an unchanged file, so known can only come from a row stored under
    // another path.
    const bool ok = m_db->Run("DELETE FROM analysis WHERE path = ?", { a.file.path }) && InsertAnalysis(a, known);
    // The same bytes stored under another path stay that row; it now names this path.
    const bool moved = ok
        && (!known
            || m_db->Run("UPDATE analysis SET path = ?, file_size = ?, file_mtime = ?,"
                         " file_state = 0 WHERE id = ?",
                { a.file.path, a.file.size, a.file.mtime, a.id }));
    // If any of the steps failed, the rollback brings the deleted rows back.
    return Release(moved);
}

// An unknown id gives false just as a database error does, and leaves the analysis untouched. A
// failure while reading peaks or compounds leaves it partly filled.
bool CResultsStore::Load(int64_t id, StoredAnalysis& a)
{
    StoreRows rows;
    if (!m_db->Run(std::string("SELECT ") + kAnalysisColumns + " FROM analysis a WHERE a.id = ?", { id }, &rows)
        || rows.empty())
        return false;
    a = StoredAnalysis();
    ReadAnalysis(rows[0], a);
    // Run may append to what rows holds, so without this the analysis row would be taken for the
    // first peak.
    rows.clear();
    if (!m_db->Run("SELECT number, name, retention_time, area, height, concentration, status FROM peak"
                   " WHERE analysis_id = ? ORDER BY number",
            { id }, &rows))
        return false;
    // The values fill a StoredPeak by position, so the SELECT list and the order of its members
    // must agree; the same holds for the compounds below.
    for (const StoreRow& r : rows)
        a.peaks.push_back({ static_cast<int>(StoreInt(r[0])), StoreBytes(r[1]), StoreReal(r[2]), StoreReal(r[3]),
            StoreReal(r[4]), StoreReal(r[5]), static_cast<int>(StoreInt(r[6])) });
    rows.clear();
    if (!m_db->Run("SELECT name, concentration, peaks, status FROM compound WHERE analysis_id = ? ORDER BY name",
            { id }, &rows))
        return false;
    for (const StoreRow& r : rows)
        a.compounds.push_back(
            { StoreBytes(r[0]), StoreReal(r[1]), static_cast<int>(StoreInt(r[2])), static_cast<int>(StoreInt(r[3])) });
    return true;
}

bool CResultsStore::LoadTvoc(int64_t id, StoredTvoc& t)
{
    StoreRows rows;
    if (!m_db->Run(std::string("SELECT ") + kTvocColumns + " FROM tvoc t WHERE t.id = ?", { id }, &rows)
        || rows.empty())
        return false;
    ReadTvoc(rows[0], t);
    return true;
}

// Deleting an id that is not there is no error, so true does not prove that a row was removed.
bool CResultsStore::Remove(int64_t id)
{
    return m_db->Run("DELETE FROM analysis WHERE id = ?", { id });
}

bool CResultsStore::RemoveTvoc(int64_t id)
{
    return m_db->Run("DELETE FROM tvoc WHERE id = ?", { id });
}

bool CResultsStore::IndexedFiles(const std::string& under, std::vector<StoreIndexedFile>& files)
{
    // Analyses come first, then the readings. If the second query fails, files already holds the
    // analyses, so ignore its contents after false.
    for (const char* table : { "analysis", "tvoc" }) {
        // The condition that is always true lets the path range be attached with " AND" or left
        // out.
        std::string sql = std::string("SELECT id, serial, file_name, sha256, path, file_size, file_mtime, file_state")
            + " FROM " + table + " WHERE 1 = 1";
        StoreRow params;
        if (!under.empty()) {
            // The paths that start with under: a range of the path index.
            const std::string end = PrefixEnd(under);
            sql += end.empty() ? " AND path >= ?" : " AND path >= ? AND path < ?";
            params = { under };
            if (!end.empty())
                params.emplace_back(std::in_place_type<std::string>, end);
        }
        StoreRows rows;
        if (!m_db->Run(sql, params, &rows))
            return false;
        for (const StoreRow& r : rows) {
            StoreIndexedFile f;
            // The id alone does not tell the table; UpdateFile picks it by this flag.
            f.tvoc = table[0] == 't';
            f.id = StoreInt(r[0]);
            ReadFile(r, 1, f.file);
            files.push_back(std::move(f));
        }
    }
    return true;
}

// Changes only where and how the file stands. Serial, name and SHA-256 are the row's identity and
// are not written, even if they differ in f.
bool CResultsStore::UpdateFile(const StoreIndexedFile& f)
{
    const std::string sql = std::string("UPDATE ") + (f.tvoc ? "tvoc" : "analysis")
        + " SET path = ?, file_size = ?, file_mtime = ?, file_state = ? WHERE id = ?";
    return m_db->Run(sql, { f.file.path, f.file.size, f.file.mtime, static_cast<int64_t>(f.file.state), f.id });
}

bool CResultsStore::FoundElsewhere(bool tvoc, int64_t id, const StoredFile& now, bool& moved)
{
    // Test and change are one statement, so two programs that find the same missing file cannot
    // both claim it: the second no longer sees state 2 and gets no row back. moved is set only
    // when the statement itself succeeded.
    const std::string sql = std::string("UPDATE ") + (tvoc ? "tvoc" : "analysis")
        + " SET path = ?, file_size = ?, file_mtime = ?, file_state = 0 WHERE id = ? AND file_state = 2 RETURNING id";
    StoreRows rows;
    if (!m_db->Run(sql, { now.path, now.size, now.mtime, id }, &rows))
        return false;
    moved = !rows.empty();
    return true;
}

bool CResultsStore::Analyses(const StoreFilter& filter, std::vector<StoredAnalysis>& out)
{
    StoreRow params;
    std::string sql = std::string("SELECT ") + kAnalysisColumns + " FROM analysis a WHERE 1 = 1";
    // EXISTS rather than a join, so an analysis appears once however many of its compound rows
    // bear the name. Its parameter goes in before those of Conditions: name, from, to, then the
    // rest.
    if (!filter.compound.empty()) {
        sql += " AND EXISTS (SELECT 1 FROM compound c WHERE c.analysis_id = a.id AND c.name = ?)";
        params.push_back(filter.compound);
    }
    // The id settles the order of analyses with equal times, so a limited list is cut at the same
    // place each time.
    sql += Conditions(filter, "a", params, true)
        + (filter.newestFirst ? " ORDER BY a.run_at DESC, a.id DESC" : " ORDER BY a.run_at, a.id");
    // Zero is a real limit and selects nothing; only a negative one means all rows.
    if (filter.limit >= 0) {
        sql += " LIMIT ?";
        params.push_back(filter.limit);
    }
    StoreRows rows;
    if (!m_db->Run(sql, params, &rows))
        return false;
    out.reserve(out.size() + rows.size());
    for (const StoreRow& r : rows) {
        StoredAnalysis a;
        ReadAnalysis(r, a);
        out.push_back(std::move(a));
    }
    return true;
}

bool CResultsStore::CompoundHistory(const StoreFilter& filter, std::vector<StoreCompoundPoint>& out)
{
    StoreRow params;
    std::string sql = "SELECT c.analysis_id, c.run_at, a.serial, a.tag, a.file_name, a.column_no, a.detector,"
                      " c.name, c.concentration, c.status, a.status"
                      " FROM compound c JOIN analysis a ON a.id = c.analysis_id WHERE 1 = 1";
    if (!filter.compound.empty()) {
        // The history index: name, then time.
        sql += " AND c.name = ? AND c.run_at >= ? AND c.run_at <= ?";
        // The times are bound twice, here for the compound rows and again by Conditions for the
        // analysis rows. Both hold the same run_at, so the result is unchanged. This assignment
        // replaces params, so it must stay before Conditions.
        params = { filter.compound, filter.from, filter.to };
    }
    sql += Conditions(filter, "a", params, true) + " ORDER BY c.run_at, c.analysis_id, c.name";
    StoreRows rows;
    if (!m_db->Run(sql, params, &rows))
        return false;
    out.reserve(out.size() + rows.size());
    for (const StoreRow& r : rows) {
        StoreCompoundPoint p;
        p.analysisId = StoreInt(r[0]);
        p.runAt = StoreInt(r[1]);
        p.serial = StoreBytes(r[2]);
        p.tag = StoreBytes(r[3]);
        p.fileName = StoreBytes(r[4]);
        p.column = static_cast<int>(StoreInt(r[5]));
        p.detector = static_cast<int>(StoreInt(r[6]));
        p.compound = StoreBytes(r[7]);
        p.concentration = StoreReal(r[8]);
        p.peakStatus = static_cast<int>(StoreInt(r[9]));
        p.analysisStatus = static_cast<int>(StoreInt(r[10]));
        out.push_back(std::move(p));
    }
    return true;
}

// Reads only the compound table, so the filter's tags, status and path are not applied. An empty
// compound name is compared like any other and does not select all compounds, unlike in
// CompoundHistory.
bool CResultsStore::CompoundTrend(const StoreFilter& filter, std::vector<StoreTrendPoint>& out)
{
    StoreRow params = { filter.compound, filter.from, filter.to };
    std::string sql = "SELECT c.run_at, c.concentration, c.analysis_id, c.serial, c.status FROM compound c"
                      " WHERE c.name = ? AND c.run_at >= ? AND c.run_at <= ?";
    if (!filter.instruments.empty()) {
        sql += " AND c.serial IN (";
        for (size_t i = 0; i < filter.instruments.size(); ++i) {
            sql += i ? ", ?" : "?";
            params.emplace_back(std::in_place_type<std::string>, filter.instruments[i]);
        }
        sql += ")";
    }
    sql += " ORDER BY c.run_at, c.analysis_id";
    StoreRows rows;
    if (!m_db->Run(sql, params, &rows))
        return false;
    out.reserve(out.size() + rows.size());
    for (const StoreRow& r : rows)
        out.push_back(
            { StoreInt(r[0]), StoreReal(r[1]), StoreInt(r[2]), StoreBytes(r[3]), static_cast<int>(StoreInt(r[4])) });
    return true;
}

// Of the filter, the times, instruments, tags and path apply; the compound, status, order and
// limit do not.
bool CResultsStore::Tvocs(const StoreFilter& filter, std::vector<StoredTvoc>& out)
{
    StoreRow params;
    std::string sql = std::string("SELECT ") + kTvocColumns + " FROM tvoc t WHERE 1 = 1";
    sql += Conditions(filter, "t", params, false) + " ORDER BY t.run_at, t.id";
    StoreRows rows;
    if (!m_db->Run(sql, params, &rows))
        return false;
    for (const StoreRow& r : rows) {
        StoredTvoc t;
        ReadTvoc(r, t);
        out.push_back(std::move(t));
    }
    return true;
}

bool CResultsStore::Counts(StoreCounts& counts)
{
    StoreRows rows;
    // One statement for all four, so the numbers belong to the same state of the database even
    // while another program is adding records.
    if (!m_db->Run("SELECT (SELECT count(*) FROM analysis), (SELECT count(*) FROM peak),"
                   " (SELECT count(*) FROM compound), (SELECT count(*) FROM tvoc)",
            {}, &rows)
        || rows.empty())
        return false;
    counts.analyses = StoreInt(rows[0][0]);
    counts.peaks = StoreInt(rows[0][1]);
    counts.compounds = StoreInt(rows[0][2]);
    counts.tvocs = StoreInt(rows[0][3]);
    return true;
}
