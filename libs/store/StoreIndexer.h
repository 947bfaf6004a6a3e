#pragma once
// CStoreIndexer: builds or repairs the results store from the files of data
// directories (orvtool index). Each analysis (.PID, .ECD) and TVOC file
// (.VOC) below a directory is compared with what the store holds for its
// path:
//   - not stored: read and added (or found stored already under another path,
//     a copied folder or a second download: counted as known, not added);
//   - stored, same size and time: unchanged (not read again, unless verify);
//   - stored, the bytes' digest the same: unchanged, its size and time noted;
//   - stored, the digest different: changed outside the program. The store
//     keeps the indexed values and flags the file; only accept takes the new
//     bytes over.
// Stored files below a directory that are no longer there are flagged
// missing. Work is committed in batches, every analysis whole: after a crash
// the store holds each committed analysis complete, and the next run goes on.
// Files are read and digested on a few worker threads while one writer
// writes the store in the files' order.

#include "store/ResultsStore.h"

#include <functional>
#include <string>
#include <vector>

struct StoreIndexOptions
{
    bool verify = false; // digest every file, not only those whose size or time differ
    bool accept = false; // take changed files over instead of flagging them
    int batch = 1000; // files per transaction
    int readers = 0; // threads that read and digest files, 0 for as many as suit the machine (at most 4)
    // Called before each file with its place among the directory's files.
    std::function<void(const std::string& path, size_t index, size_t count)> progress;
};

struct StoreIndexReport
{
    int added = 0;
    int known = 0; // stored already under another path
    int unchanged = 0;
    int changed = 0; // flagged (or taken over with accept)
    int missing = 0;
    int failed = 0; // files that could not be read
    std::vector<std::string> changedFiles;
    std::vector<std::string> missingFiles;
    std::vector<std::pair<std::string, std::string>> failedFiles; // path, reason
};

class CStoreIndexer
{
public:
    explicit CStoreIndexer(CResultsStore& store)
        : m_store(store)
    { }

    // Indexes each directory. False with message when the store failed (what
    // was committed until then stays); files that cannot be read are
    // reported in the report and do not stop the run.
    bool Index(const std::vector<std::string>& directories, const StoreIndexOptions& options, StoreIndexReport& report,
        std::string& message);

private:
    bool IndexDirectory(
        const std::string& directory, const StoreIndexOptions& options, StoreIndexReport& report, std::string& message);

    CResultsStore& m_store;
};

// The absolute form of a directory as the store records paths below it,
// with one "/" at its end.
std::string StoreDirectoryPrefix(const std::string& directory);
