#pragma once
// Where the results store lies, from its setting text:
//   "postgresql:CONNINFO"      a PostgreSQL server, CONNINFO a libpq connection
//                              string ("service=orvane", "host=db.site dbname=results
//                              sslmode=verify-full")
//   "postgresql://..." or "postgres://..."   the same as a libpq URI
//   a directory                its store file OrvaneResults.db (the embedded default)
//   anything else              the path of an SQLite store file
// A password in the text is refused: it belongs in libpq's password file or
// service file, not in a setting or on a command line.

#include "store/ResultsStore.h"

#include <memory>
#include <string>

// The store file of a data directory.
constexpr const char* kStoreFileName = "OrvaneResults.db";

struct StoreLocation
{
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    std::string target; // the file's path or the connection text
};

// False with the reason in message when text names no store.
bool StoreParseLocation(const std::string& text, StoreLocation& where, std::string& message);
// The embedded store of a data directory.
StoreLocation StoreInDirectory(const std::string& dataDirectory);
// Opens the store, creating an SQLite store file when create is true; null
// with a message that names the store and the reason otherwise. Nothing is
// written to a file that is not a store, nor to a store of a newer schema.
std::unique_ptr<CResultsStore> StoreOpen(
    const StoreLocation& where, bool create, std::string& message, int upToVersion = -1);
// The store for messages: the file's path, or the server and database
// (never a password).
std::string StoreDescribe(const StoreLocation& where);
