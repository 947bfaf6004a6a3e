#pragma once
// The versioned schema of the results store (docs/results-store.md lists it
// table by table). A store records its version in store_meta; opening brings
// an older store up to this program's version step by step, in one
// transaction, and refuses a store of a newer version without changing it.

#include <string>

class CStoreDatabase;

// The version this program writes.
constexpr int kStoreSchemaVersion = 2;

// The version of the store in db: 0 for a database without the store's
// tables, -1 when it cannot be read (message says why).
int StoreSchemaVersionOf(CStoreDatabase& db, std::string& message);
// Brings db to version target (at most kStoreSchemaVersion). False with a
// message when the store is newer than target, or a step fails (then nothing
// of it stays).
bool StoreSchemaMigrate(CStoreDatabase& db, int target, std::string& message);
