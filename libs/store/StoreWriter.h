#pragma once
// CStoreWriter: keeps the results store current as files land (the seam log
// storage calls after it saved an entry). Each file is read and added to the
// store. When the store cannot be opened or reached (a PC in the field away
// from the shared server), the record goes to the outbox, an SQLite store
// file in the data directory that survives a restart; Push moves the queued
// records to the store once it is back. A record leaves the outbox only after
// the store committed it, and the store adds a record it holds already as
// nothing, so a push that is cut off and done again loses and doubles
// nothing.

#include "store/ResultsStore.h"
#include "store/StoreLocation.h"

#include <functional>
#include <memory>
#include <string>

// The outbox file of a data directory.
constexpr const char* kStoreOutboxFileName = "OrvaneOutbox.db";

class CStoreWriter
{
public:
    enum class Outcome { Stored, Queued, Failed };

    CStoreWriter(const StoreLocation& store, const std::string& dataDirectory);
    ~CStoreWriter();

    // Adds the analysis or TVOC file at path. Queued when the store cannot
    // be opened or reached; Failed (message says why) when the file cannot be
    // read, the store in reach refuses it, or the outbox cannot take it.
    Outcome StoreFile(const std::string& path, std::string& message);
    // Moves the outbox's records to the store. False (message says why) when
    // the store could not take them all: the connection ended the push, or
    // the store refused a record; the rest stays queued. afterEach is called
    // with the count moved so far.
    bool Push(int& pushed, std::string& message, const std::function<void(int)>& afterEach = {});
    // Records waiting in the outbox (-1 when it cannot be read).
    int Queued();

private:
    CResultsStore* Store(std::string& message);
    CResultsStore* Outbox(std::string& message);

    StoreLocation m_location;
    std::string m_dataDirectory;
    std::unique_ptr<CResultsStore> m_store;
    std::unique_ptr<CResultsStore> m_outbox;
};
