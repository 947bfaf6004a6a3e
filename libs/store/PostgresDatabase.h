#pragma once
// CPostgresDatabase: the shared back-end, a PostgreSQL server named by a
// libpq connection string or URI ("host=... dbname=... sslmode=verify-full",
// "service=orvane", "postgresql://host/db"). Passwords come from libpq's own
// password file (~/.pgpass, PGPASSFILE) or service file, never from the
// setting: a connection string with a password is refused. Parameters and
// results travel in binary form (bytea for texts), so bytes are kept exactly.
// A connection that breaks is re-established at the next call outside a
// transaction.

#include "store/StoreDatabase.h"

#include <memory>
#include <string>
#include <unordered_map>

struct pg_conn;

class CPostgresDatabase : public CStoreDatabase
{
public:
    ~CPostgresDatabase() override;

    // Null with the reason in message when the text is not a connection
    // string, holds a password, or the server cannot be reached.
    static std::unique_ptr<CPostgresDatabase> Open(const std::string& conninfo, std::string& message);
    // The reason to refuse conninfo before connecting, or empty.
    static std::string CheckConnectionText(const std::string& conninfo);

    const char* Dialect() const override { return "postgresql"; }
    bool Execute(const std::string& sql) override;
    bool Run(const std::string& sql, const StoreRow& params, StoreRows* rows = nullptr) override;
    bool Begin() override;
    bool Commit() override;
    void Rollback() override;
    const std::string& Error() const override { return m_error; }
    bool Unreachable() const override { return m_unreachable; }
    std::string Describe() const override;

private:
    CPostgresDatabase() = default;
    bool Connected();
    bool Fail(const char* reason);

    pg_conn* m_conn = nullptr;
    std::string m_error;
    bool m_unreachable = false;
    bool m_inTransaction = false;
    int m_nextStatement = 0;
    std::unordered_map<std::string, std::string> m_statements; // text and types -> prepared name
};
