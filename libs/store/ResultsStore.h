#pragma once
// CResultsStore: the results store, an index of the analysis and TVOC files
// of one or many data directories, with their peaks and compounds. The files
// stay the record; the store finds and compares them fast. The same store
// runs on either back-end (CStoreDatabase): an SQLite file in the data
// directory, or a PostgreSQL server shared by several PCs.
//
// An analysis is one row however often its file is seen: its identity is the
// instrument serial, the file name and the SHA-256 of the file's bytes, so a
// second download or a copied folder adds nothing. Every analysis is written
// whole in one transaction (with its peaks and compounds) or not at all.

#include "store/StoreDatabase.h"
#include "store/StoredAnalysis.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// What the lists and the compound history select. Empty lists and the
// widest times select everything.
struct StoreFilter
{
    std::string compound; // compound history only: its exact name
    int64_t from = std::numeric_limits<int64_t>::min(); // civil seconds, inclusive
    int64_t to = std::numeric_limits<int64_t>::max(); // civil seconds, inclusive
    std::vector<std::string> instruments; // serial numbers
    std::vector<std::string> tags;
    int status = -1; // StoreAnalysisStatus, -1 any
    std::string under; // only files indexed below this directory (a path prefix), empty for all
    bool newestFirst = false; // Analyses: latest first (a list's first screen)
    int64_t limit = -1; // Analyses: at most this many rows, -1 for all
};

// One point of a compound's history.
struct StoreCompoundPoint
{
    int64_t analysisId = 0;
    int64_t runAt = 0;
    std::string serial;
    std::string tag;
    std::string fileName;
    int column = 0;
    int detector = 1;
    std::string compound;
    double concentration = 0; // ppm
    int peakStatus = 0; // the compound's peaks' status bits
    int analysisStatus = 0; // StoreAnalysisStatus
};

// One point of a compound's trend: what its graph draws.
struct StoreTrendPoint
{
    int64_t runAt = 0;
    double concentration = 0; // ppm
    int64_t analysisId = 0;
    std::string serial;
    int peakStatus = 0;
};

// A stored file, as a rescan compares it with the disk.
struct StoreIndexedFile
{
    bool tvoc = false;
    int64_t id = 0;
    StoredFile file;
};

struct StoreCounts
{
    int64_t analyses = 0;
    int64_t peaks = 0;
    int64_t compounds = 0;
    int64_t tvocs = 0;
};

class CResultsStore
{
public:
    enum class AddResult { Added, Known, Failed };

    // Opens the store over db, bringing its schema to upToVersion. Null with
    // the reason in message (the database is then left as it was).
    static std::unique_ptr<CResultsStore> Open(
        std::unique_ptr<CStoreDatabase> db, std::string& message, int upToVersion = -1);

    CStoreDatabase& Database() { return *m_db; }
    int SchemaVersion() const { return m_version; }
    const std::string& Error() const { return m_db->Error(); }
    bool Unreachable() const { return m_db->Unreachable(); }
    std::string Describe() const { return m_db->Describe(); }

    // A batch: many Adds in one transaction, each still whole or not at all.
    bool BeginBatch();
    bool CommitBatch();
    void RollbackBatch();

    // Adds the analysis with its peaks and compounds; Known (and the stored
    // row's id) when its identity is stored already.
    AddResult Add(StoredAnalysis& analysis);
    AddResult AddTvoc(StoredTvoc& reading);
    // The program's own save of the file at the analysis's path (a
    // re-integration, notes): the rows indexed at that path give way to it.
    bool Replace(StoredAnalysis& analysis);
    bool Load(int64_t id, StoredAnalysis& analysis);
    bool LoadTvoc(int64_t id, StoredTvoc& reading);
    bool Remove(int64_t id);
    bool RemoveTvoc(int64_t id);

    // The files indexed below a directory (a path prefix; empty for all).
    bool IndexedFiles(const std::string& under, std::vector<StoreIndexedFile>& files);
    // Records how a stored file stands now (where, size, time, state).
    bool UpdateFile(const StoreIndexedFile& file);
    // A stored record flagged missing, found again at another path (a moved
    // or copied folder): it now names that path, and moved is set. Nothing
    // for other records.
    bool FoundElsewhere(bool tvoc, int64_t id, const StoredFile& now, bool& moved);

    // Analyses (no peaks or compounds loaded), by time.
    bool Analyses(const StoreFilter& filter, std::vector<StoredAnalysis>& out);
    // One row per compound per analysis for filter.compound, or for every
    // compound when it is empty, by time.
    bool CompoundHistory(const StoreFilter& filter, std::vector<StoreCompoundPoint>& out);
    // The points of filter.compound in time order, from the compound rows
    // alone (the filter's times and instruments apply): a graph's series over
    // any number of analyses; the rows of the list come from CompoundHistory.
    bool CompoundTrend(const StoreFilter& filter, std::vector<StoreTrendPoint>& out);
    bool Tvocs(const StoreFilter& filter, std::vector<StoredTvoc>& out);
    bool Counts(StoreCounts& counts);

private:
    explicit CResultsStore(std::unique_ptr<CStoreDatabase> db);
    bool Savepoint();
    bool Release(bool keep);
    bool InsertAnalysis(StoredAnalysis& analysis, bool& known);

    std::unique_ptr<CStoreDatabase> m_db;
    int m_version = 0;
    bool m_inBatch = false;
};
