#pragma once
// The two back-ends for the store tests: an SQLite file in a temporary
// directory, or a fresh database on a private PostgreSQL server that the
// test process starts (TestPostgres.h).

#include "TempDir.h"
#include "TestPostgres.h"
#include "store/StoreLocation.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

enum class Backend { Sqlite, Postgres };

inline const char* BackendText(Backend backend)
{
    return backend == Backend::Sqlite ? "Sqlite" : "Postgres";
}

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info)
{
    return BackendText(info.param);
}

// The back-end by name in test output, not as bytes.
inline void PrintTo(Backend backend, std::ostream* out)
{
    *out << BackendText(backend);
}

// The process's server, started on first use; null (Why in reason) when it
// cannot run here.
inline TestPostgres* SharedPostgres(std::string& reason)
{
    static std::unique_ptr<TestPostgres> server;
    static std::string why;
    static bool tried = false;
    if (!tried) {
        tried = true;
        server = std::make_unique<TestPostgres>();
        if (!server->Start()) {
            why = server->Why();
            server.reset();
        }
    }
    reason = why;
    return server.get();
}

// A new, empty store location of the back-end; false (reason set) when the
// back-end cannot run here.
inline bool NewStoreLocation(Backend backend, const TempDir& dir, StoreLocation& where, std::string& reason)
{
    if (backend == Backend::Sqlite) {
        where = { StoreLocation::Kind::Sqlite, dir.File("store.db") };
        return true;
    }
    TestPostgres* server = SharedPostgres(reason);
    if (!server)
        return false;
    static int databases = 0;
    const std::string name = "store" + std::to_string(++databases);
    if (!server->CreateDatabase(name)) {
        reason = "createdb failed";
        return false;
    }
    where = { StoreLocation::Kind::Postgres, server->Conninfo(name) };
    return true;
}
