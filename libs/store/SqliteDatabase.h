#pragma once
// CSqliteDatabase: the embedded back-end, one SQLite database file in the
// data directory. Opened in WAL journal mode with synchronous=NORMAL, so that
// a commit survives a crash of the program and readers never wait for the
// writer; a second writer waits up to ten seconds for the first.

#include "store/StoreDatabase.h"

#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

class CSqliteDatabase : public CStoreDatabase
{
public:
    ~CSqliteDatabase() override;

    // Opens path, creating the file when create is true and it is missing.
    // Null with the reason in message when the file cannot be opened or is
    // not a database; a file that is not one is left as it was.
    static std::unique_ptr<CSqliteDatabase> Open(const std::string& path, bool create, std::string& message);

    const char* Dialect() const override { return "sqlite"; }
    bool Execute(const std::string& sql) override;
    bool Run(const std::string& sql, const StoreRow& params, StoreRows* rows = nullptr) override;
    bool Begin() override;
    bool Commit() override;
    void Rollback() override;
    const std::string& Error() const override { return m_error; }
    bool Unreachable() const override { return false; }
    std::string Describe() const override { return m_path; }

private:
    CSqliteDatabase() = default;
    bool Fail();
    sqlite3_stmt* Prepare(const std::string& sql);

    sqlite3* m_db = nullptr;
    std::string m_path;
    std::string m_error;
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
};
