/*
 * Reads a landed file into a record and puts it in the main store, or in the local outbox when
 * that store is out of reach. Push later replays the outbox against the main store, record by
 * record. Both stores are opened on first use and kept open; the main one is dropped when its
 * connection is lost, so that a later call connects afresh.
 */
#include "store/StoreWriter.h"

#include "store/StoreFileReader.h"

#include <filesystem>

CStoreWriter::CStoreWriter(const StoreLocation& store, const std::string& dataDirectory)
    : m_location(store)
    , m_dataDirectory(dataDirectory)
{ }

CStoreWriter::~CStoreWriter() = default;

CResultsStore* CStoreWriter::Store(std::string& message)
{
    // A failed open leaves m_store null, so the next call tries again. The pointer returned
    // belongs to m_store and dies with its reset.
    if (!m_store)
        m_store = StoreOpen(m_location, true, message);
    return m_store.get();
}

CResultsStore* CStoreWriter::Outbox(std::string& message)
{
    if (!m_outbox)
        m_outbox = StoreOpen(
            { StoreLocation::Kind::Sqlite, (std::filesystem::path(m_dataDirectory) / kStoreOutboxFileName).string() },
            true, message);
    return m_outbox.get();
}

CStoreWriter::Outcome CStoreWriter::StoreFile(const std::string& path, std::string& message)
{
    const StoreFileKind kind = StoreKindOfPath(path);
    StoredAnalysis analysis;
    StoredTvoc reading;
    if (kind == StoreFileKind::Other) {
        message = path + ": not an analysis or TVOC file";
        return Outcome::Failed;
    }
    std::string reason;
    if (!(kind == StoreFileKind::Analysis ? StoreReadAnalysisFile(path, analysis, reason)
                                          : StoreReadTvocFile(path, reading, reason))) {
        message = path + ": " + reason;
        return Outcome::Failed;
    }
    // One path for both targets and both kinds of record. Whatever is not Failed counts as
    // success, so a record the target already holds is fine too.
    auto add = [&](CResultsStore& to) {
        return (kind == StoreFileKind::Analysis ? to.Add(analysis) : to.AddTvoc(reading))
            != CResultsStore::AddResult::Failed;
    };
    std::string storeMessage;
    if (CResultsStore* store = Store(storeMessage)) {
        if (add(*store))
            return Outcome::Stored;
        // The error text must be fetched before m_store is reset below, which destroys the store
        // it comes from.
        storeMessage = store->Error();
        // A store in reach that refuses the record would refuse it from the
        // outbox too: that is a failure, not a reason to queue.
        if (!store->Unreachable()) {
            message = path + ": " + storeMessage;
            return Outcome::Failed;
        }
        m_store.reset();
    }
    // Reached only when the store could not be opened or its connection was lost. On success the
    // message still carries the store's error, so the caller can tell why the record was queued.
    CResultsStore* outbox = Outbox(reason);
    if (outbox && add(*outbox)) {
        message = storeMessage;
        return Outcome::Queued;
    }
    message = storeMessage + (outbox ? outbox->Error() : reason);
    return Outcome::Failed;
}

int CStoreWriter::Queued()
{
    std::string message;
    CResultsStore* outbox = Outbox(message);
    StoreCounts counts;
    // -1 keeps an unreadable outbox apart from an empty one, which gives 0.
    if (!outbox || !outbox->Counts(counts))
        return -1;
    return static_cast<int>(counts.analyses + counts.tvocs);
}

bool CStoreWriter::Push(int& pushed, std::string& message, const std::function<void(int)>& afterEach)
{
    pushed = 0;
    CResultsStore* outbox = Outbox(message);
    if (!outbox)
        return false;
    std::vector<StoredAnalysis> analyses;
    std::vector<StoredTvoc> readings;
    if (!outbox->Analyses({}, analyses) || !outbox->Tvocs({}, readings)) {
        message = outbox->Error();
        return false;
    }
    // With nothing queued the main store is not even opened, so an empty push succeeds while the
    // server is away.
    if (analyses.empty() && readings.empty())
        return true;
    CResultsStore* store = Store(message);
    if (!store)
        return false;
    // A record the store refuses while in reach stays queued and the others
    // go on; a lost connection ends the push.
    int refused = 0;
    std::string refusal;
    // Copies the error before the reset destroys the store. The local pointer store dangles
    // afterwards, so callers must return at once.
    auto lost = [&]() {
        message = store->Error();
        m_store.reset();
        return false;
    };
    for (const StoredAnalysis& queued : analyses) {
        StoredAnalysis full;
        // The listing supplies just the ids; the record that is sent comes whole from Load.
        if (!outbox->Load(queued.id, full)) {
            message = outbox->Error();
            return false;
        }
        // The id is the outbox's own row number: it is kept for the removal and cleared because
        // the record is not yet stored in the target.
        const int64_t queuedId = full.id;
        full.id = 0;
        if (store->Add(full) == CResultsStore::AddResult::Failed) {
            if (store->Unreachable())
                return lost();
            ++refused;
            refusal = store->Error();
            continue;
        }
        // Only now, with the store's commit done, does it leave the queue.
        if (!outbox->Remove(queuedId)) {
            message = outbox->Error();
            return false;
        }
        ++pushed;
        if (afterEach)
            afterEach(pushed);
    }
    // Taken by value because the id is changed; a TVOC reading goes out as listed, with no
    // separate load.
    for (StoredTvoc reading : readings) {
        const int64_t queuedId = reading.id;
        reading.id = 0;
        if (store->AddTvoc(reading) == CResultsStore::AddResult::Failed) {
            if (store->Unreachable())
                return lost();
            ++refused;
            refusal = store->Error();
            continue;
        }
        if (!outbox->RemoveTvoc(queuedId)) {
            message = outbox->Error();
            return false;
        }
        ++pushed;
        if (afterEach)
            afterEach(pushed);
    }
    // Refusals are reported only after all records had their turn: with 5 queued and 1 refused,
    // pushed is 4 and the result is false, with the last refusal's reason.
    if (refused) {
        message = std::to_string(refused) + " queued records refused by the store (" + refusal + ")";
        return false;
    }
    return true;
}
