#include "store/SqliteDatabase.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

CSqliteDatabase::~CSqliteDatabase()
{
    // Statements go before the connection: sqlite3_close refuses with SQLITE_BUSY while a prepared
    // statement is left, and the handle would leak.
    for (auto& [sql, statement] : m_statements)
        sqlite3_finalize(statement);
    sqlite3_close(m_db);
}

std::unique_ptr<CSqliteDatabase> CSqliteDatabase::Open(const std::string& path, bool create, std::string& message)
{
    std::unique_ptr<CSqliteDatabase> db(new CSqliteDatabase);
    db->m_path = path;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db->m_db, flags, nullptr) != SQLITE_OK) {
        // SQLite normally gives a handle even when opening fails, and the reason is read from it.
        // The handle is null when there was no memory for it. Returning drops db, whose destructor
        // closes what was opened.
        message = db->m_db ? sqlite3_errmsg(db->m_db) : "out of memory";
        return nullptr;
    }
    sqlite3_extended_result_codes(db->m_db, 1);
    sqlite3_busy_timeout(db->m_db, 10000);
    // The first statement reads the file: a file that is not a database
    // fails here, before anything is written to it.
    StoreRows mode;
    // Turning a new file to WAL takes it for a moment alone, past the busy
    // timeout: a second program opening it at that moment tries again.
    bool walSet = db->Run("PRAGMA journal_mode=WAL", {}, &mode);
    // Extended result codes are on, so the low byte has to be cut out to compare:
    // SQLITE_BUSY_RECOVERY is 261, and 261 & 0xFF = 5, which is SQLITE_BUSY. Any other error ends
    // the loop at once. The pauses add up to at most 1000 x 10 ms = 10 s.
    for (int tries = 0; !walSet && tries < 1000 && (sqlite3_errcode(db->m_db) & 0xFF) == SQLITE_BUSY; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        mode.clear();
        walSet = db->Run("PRAGMA journal_mode=WAL", {}, &mode);
    }
    if (!walSet || !db->Execute("PRAGMA synchronous=NORMAL") || !db->Execute("PRAGMA foreign_keys=ON")
        || !db->Execute("PRAGMA cache_size=-32768")) {
        message = db->m_error;
        return nullptr;
    }
    // SQLite does not report an error when it cannot switch to WAL; it answers with the mode still
    // in force. The returned row therefore decides, not the success of Run.
    if (mode.empty() || StoreBytes(mode[0][0]) != "wal") {
        message = "the database cannot use a write-ahead journal";
        return nullptr;
    }
    return db;
}

bool CSqliteDatabase::Fail()
{
    m_error = sqlite3_errmsg(m_db);
    return false;
}

bool CSqliteDatabase::Execute(const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        m_error = error ? error : sqlite3_errmsg(m_db);
        // The library allocated this text, so it is copied into m_error first and then released
        // with sqlite3_free, which accepts null.
        sqlite3_free(error);
        return false;
    }
    return true;
}

// Looks the statement up by its exact text, so two texts that differ by one space are two entries.
// The map owns the result and callers must not finalize it. A text that fails to prepare is not
// stored and is tried afresh next time.
sqlite3_stmt* CSqliteDatabase::Prepare(const std::string& sql)
{
    auto found = m_statements.find(sql);
    if (found != m_statements.end())
        return found->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(
            m_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
        != SQLITE_OK) {
        Fail();
        return nullptr;
    }
    m_statements.emplace(sql, statement);
    return statement;
}

bool CSqliteDatabase::Run(const std::string& sql, const StoreRow& params, StoreRows* rows)
{
    sqlite3_stmt* statement = Prepare(sql);
    if (!statement)
        return false;
    // Every parameter is bound below; the bytes stay with the caller until
    // the statement has run.
    sqlite3_reset(statement);
    // SQLite counts parameters from 1, so params[0] goes to the first "?". A reset keeps earlier
    // bindings, so params must hold a value for every "?"; one value too many makes the bind fail,
    // and Run with it.
    for (size_t i = 0; i < params.size(); ++i) {
        const int at = static_cast<int>(i) + 1;
        int rc = SQLITE_OK;
        const StoreValue& v = params[i];
        if (const int64_t* n = std::get_if<int64_t>(&v))
            rc = sqlite3_bind_int64(statement, at, *n);
        else if (const double* d = std::get_if<double>(&v))
            rc = sqlite3_bind_double(statement, at, *d);
        else if (const std::string* s = std::get_if<std::string>(&v))
            // Bytes as a blob: kept exactly, compared byte for byte.
            rc = sqlite3_bind_blob64(statement, at, s->data(), s->size(), SQLITE_STATIC);
        else
            rc = sqlite3_bind_null(statement, at);
        if (rc != SQLITE_OK)
            return Fail();
    }
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            Fail();
            sqlite3_reset(statement);
            return false;
        }
        if (!rows)
            continue;
        const int columns = sqlite3_column_count(statement);
        StoreRow row(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                row[c] = static_cast<int64_t>(sqlite3_column_int64(statement, c));
                break;
            case SQLITE_FLOAT:
                row[c] = sqlite3_column_double(statement, c);
                break;
            case SQLITE_BLOB:
            case SQLITE_TEXT: {
                // The pointer belongs to the statement and is good until the next step, so the
                // bytes are copied. It is null for a blob of length zero, which becomes an empty
                // string.
                const void* bytes = sqlite3_column_blob(statement, c);
                const int size = sqlite3_column_bytes(statement, c);
                row[c]
                    = bytes ? std::string(static_cast<const char*>(bytes), static_cast<size_t>(size)) : std::string();
                break;
            }
            default:
                break;
            }
        }
        rows->push_back(std::move(row));
    }
    sqlite3_reset(statement);
    return true;
}

bool CSqliteDatabase::Begin()
{
    // IMMEDIATE takes the write lock at once, so two writers queue up here
    // instead of failing later with a busy error.
    return Execute("BEGIN IMMEDIATE");
}

bool CSqliteDatabase::Commit()
{
    return Execute("COMMIT");
}

void CSqliteDatabase::Rollback()
{
    // Autocommit is on when no transaction is open, also after an error on which SQLite rolled
    // back by itself; a ROLLBACK would then fail. m_error stays untouched, so the reason for the
    // rollback can still be read.
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}
