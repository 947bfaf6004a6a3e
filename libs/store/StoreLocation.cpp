/*
 * Turns the text of the store setting into a location and opens the store there. Parsing picks the
 * kind by prefix or by what lies on disk, and opening goes by that kind alone: it first gets a
 * database, then hands it to CResultsStore. Failures come back as false or null with a message,
 * and the messages composed here leave out a server's connection text.
 */
#include "store/StoreLocation.h"

#include "store/PostgresDatabase.h"
#include "store/SqliteDatabase.h"

#include <filesystem>
#include <system_error>

namespace {

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

} // namespace

bool StoreParseLocation(const std::string& text, StoreLocation& where, std::string& message)
{
    if (text.empty()) {
        message = "no results store named";
        return false;
    }
    if (StartsWith(text, "postgresql://") || StartsWith(text, "postgres://")) {
        where = { StoreLocation::Kind::Postgres, text };
    } else if (StartsWith(text, "postgresql:")) {
        where = { StoreLocation::Kind::Postgres, text.substr(11) };
    } else {
        std::error_code ec;
        // The error code keeps a failed check from throwing; a path that does not exist yet is
        // then taken as a store file.
        if (std::filesystem::is_directory(text, ec))
            where = StoreInDirectory(text);
        else
            where = { StoreLocation::Kind::Sqlite, text };
        return true;
    }
    message = CPostgresDatabase::CheckConnectionText(where.target);
    return message.empty();
}

StoreLocation StoreInDirectory(const std::string& dataDirectory)
{
    return { StoreLocation::Kind::Sqlite, (std::filesystem::path(dataDirectory) / kStoreFileName).string() };
}

std::string StoreDescribe(const StoreLocation& where)
{
    if (where.kind == StoreLocation::Kind::Sqlite)
        return where.target;
    return "on the PostgreSQL server";
}

std::unique_ptr<CResultsStore> StoreOpen(const StoreLocation& where, bool create, std::string& message, int upToVersion)
{
    std::unique_ptr<CStoreDatabase> db;
    std::string reason;
    if (where.kind == StoreLocation::Kind::Sqlite) {
        std::error_code ec;
        if (!create && !std::filesystem::exists(where.target, ec)) {
            message = "no results store at " + where.target + " (orvtool index makes one)";
            return nullptr;
        }
        db = CSqliteDatabase::Open(where.target, create, reason);
    } else {
        db = CPostgresDatabase::Open(where.target, reason);
    }
    if (!db) {
        message = "cannot open the results store " + StoreDescribe(where) + ": " + reason;
        return nullptr;
    }
    // Taken before the move, since db is null afterwards and a failure message still needs the
    // name.
    const std::string described = db->Describe();
    std::unique_ptr<CResultsStore> store = CResultsStore::Open(std::move(db), reason, upToVersion);
    if (!store) {
        message = "cannot use the results store " + described + ": " + reason;
        return nullptr;
    }
    return store;
}
