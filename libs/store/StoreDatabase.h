#pragma once
// CStoreDatabase: one connection to the database under the results store.
// The store's statements are written once in the SQL both back-ends share,
// with "?" for each parameter; a back-end prepares each statement once per
// connection and binds the parameters by type (integer, double, bytes), so
// no value ever becomes part of a statement's text. Schema statements, the
// program's own fixed text, go through Execute.

#include "store/StoreValue.h"

#include <string>

class CStoreDatabase
{
public:
    virtual ~CStoreDatabase() = default;

    // "sqlite" or "postgresql": picks the schema's column types.
    virtual const char* Dialect() const = 0;
    // A fixed statement of the program without parameters (schema, pragmas).
    virtual bool Execute(const std::string& sql) = 0;
    // A prepared statement with its parameters; the result rows go to rows
    // when it is not null.
    virtual bool Run(const std::string& sql, const StoreRow& params, StoreRows* rows = nullptr) = 0;
    // A write transaction; nested calls are not allowed (use savepoints).
    virtual bool Begin() = 0;
    virtual bool Commit() = 0;
    virtual void Rollback() = 0;
    // Why the last call failed, in the database library's words.
    virtual const std::string& Error() const = 0;
    // True when the last failure was the connection (server gone, network):
    // what failed may succeed later, so writes are queued.
    virtual bool Unreachable() const = 0;
    // Where the data lies, for messages (never a password).
    virtual std::string Describe() const = 0;
};
