/*
 * Brings the store's rows into line with the analysis and TVOC files under a set of directories.
 * For each directory it lists the files, fetches the rows indexed under the same prefix and passes
 * over files whose size and time still match. CParallelReader reads the rest on worker threads,
 * while the calling thread alone talks to the store and writes the results in path order. Rows
 * whose file was not met are marked missing last. Writes are grouped in batches, and a failure
 * rolls back the open batch and sets the report to the last commit.
 */
#include "store/StoreIndexer.h"

#include "history/AnalysisHistory.h"
#include "store/FileDigest.h"
#include "store/StoreFileReader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

// Gives a directory one spelling, absolute and with exactly one "/" at its end: "/data/a" and
// "/data/a/" both give "/data/a/", and the root stays "/". The closing slash keeps "/data/a" from
// also being a prefix of "/data/ab/x.pid".
std::string StoreDirectoryPrefix(const std::string& directory)
{
    std::error_code ec;
    fs::path path = fs::weakly_canonical(fs::absolute(directory, ec), ec);
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text == "/" ? text : text + "/";
}

bool CStoreIndexer::Index(const std::vector<std::string>& directories, const StoreIndexOptions& options,
    StoreIndexReport& report, std::string& message)
{
    // Stops at the first directory that fails. Directories before it stay committed, and their
    // counts stay in report, which adds up over all of them.
    for (const std::string& directory : directories)
        if (!IndexDirectory(directory, options, report, message))
            return false;
    return true;
}

namespace {

// One file to read, and what reading it gave.
struct ReadJob
{
    std::string path;
    StoreFileKind kind = StoreFileKind::Other;
    bool read = false;
    std::string reason;
    // Of these two, the one that fits kind is filled, and that only when read is true; otherwise
    // reason tells why.
    StoredAnalysis analysis;
    StoredTvoc reading;
};

// Writes to nothing but its own job, so different jobs can be read at the same time. A kind other
// than Analysis is read as TVOC, so Other must be filtered out before a job is made.
void ReadFile(ReadJob& job)
{
    job.read = job.kind == StoreFileKind::Analysis ? StoreReadAnalysisFile(job.path, job.analysis, job.reason)
                                                   : StoreReadTvocFile(job.path, job.reading, job.reason);
}

// Reads the jobs on worker threads, at most a window ahead of the consumer,
// and hands them to the consumer in their order: the digests and headers of
// many files are worked out at once while one writer writes the store. A
// thread is woken only when the other side waits for it.
class CParallelReader
{
public:
    // The workers hold on to elements of jobs, so the vector must outlive the reader and must not
    // grow meanwhile. There are no more threads than jobs: 3 jobs with 4 threads asked for start
    // 3. With none started, Take reads each job itself.
    CParallelReader(std::vector<ReadJob>& jobs, int threads)
        : m_jobs(jobs)
        , m_ready(jobs.size())
    {
        // The threads start in the body, when every member exists, because Work uses the mutex and
        // conditions declared after m_threads.
        for (int i = 0; i < threads && static_cast<size_t>(i) < jobs.size(); ++i)
            m_threads.emplace_back([this] { Work(); });
    }
    // Lets each worker finish the chunk it holds, up to 16 files, before joining it, so leaving
    // early can take that long. m_stop is set under the lock so that a worker about to sleep
    // cannot miss it.
    ~CParallelReader()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_space.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    // Job i, read; the caller takes jobs in order.
    ReadJob& Take(size_t i)
    {
        if (m_threads.empty()) {
            ReadFile(m_jobs[i]);
            return m_jobs[i];
        }
        // A job that is ready is taken without the lock. The acquire here pairs with the release
        // in Work, which makes everything the worker wrote to the job visible.
        if (!m_ready[i].load(std::memory_order_acquire)) {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The index is announced under the lock, and a worker sets the ready flag before it
            // takes that lock. So either the wait sees the flag or the worker sees the index, and
            // no wake-up is lost.
            m_waitingFor = i;
            m_readyChanged.wait(lock, [&] { return m_ready[i].load(std::memory_order_acquire) != 0; });
            m_waitingFor = kNobody;
        }
        return m_jobs[i];
    }
    // Job i is done with: its memory goes, and the readers may go on.
    void Done(size_t i)
    {
        // Clears the path too, so references the caller took into the job must not be used after
        // this call. No lock is needed, as the worker leaves a job's contents alone once it is
        // ready.
        m_jobs[i] = ReadJob();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_consumed = i + 1;
        if (m_blockedReaders > 0 && m_next < m_consumed + kWindow)
            m_space.notify_all();
    }

private:
    // Bounds how many results wait in memory. A chunk may start while m_next < m_consumed + 512:
    // with nothing consumed the last one covers jobs 496 to 511, and after Done(0) the next covers
    // 512 to 527, so reading can run up to 15 jobs past the window.
    static constexpr size_t kWindow = 512;
    static constexpr size_t kChunk = 16; // jobs a reader takes at once
    static constexpr size_t kNobody = static_cast<size_t>(-1);

    void Work()
    {
        for (;;) {
            size_t first, end;
            {
                // A chunk is claimed under the lock and read outside it, so the slow file work
                // runs in parallel and no two workers get the same job.
                std::unique_lock<std::mutex> lock(m_mutex);
                ++m_blockedReaders;
                m_space.wait(lock, [&] { return m_stop || m_next >= m_jobs.size() || m_next < m_consumed + kWindow; });
                --m_blockedReaders;
                if (m_stop || m_next >= m_jobs.size())
                    return;
                first = m_next;
                end = std::min(m_jobs.size(), first + kChunk);
                m_next = end;
            }
            for (size_t i = first; i < end; ++i) {
                ReadFile(m_jobs[i]);
                m_ready[i].store(1, std::memory_order_release);
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_waitingFor == i)
                    m_readyChanged.notify_one();
            }
        }
    }

    std::vector<ReadJob>& m_jobs;
    std::vector<std::atomic<char>> m_ready;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_readyChanged; // the consumer waits here
    std::condition_variable m_space; // readers wait here for the window to move
    size_t m_next = 0;
    size_t m_consumed = 0;
    size_t m_waitingFor = kNobody;
    int m_blockedReaders = 0;
    bool m_stop = false;
};

// A positive wish is taken as it is. Otherwise one core is left to the writer and the result kept
// from 1 to 4: 8 cores give 4, 3 give 2, and 0, meaning unknown, gives 1.
int ReaderThreads(int asked)
{
    if (asked > 0)
        return asked;
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u));
}

} // namespace

bool CStoreIndexer::IndexDirectory(
    const std::string& directory, const StoreIndexOptions& options, StoreIndexReport& report, std::string& message)
{
    const std::string prefix = StoreDirectoryPrefix(directory);
    std::vector<std::string> paths;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(prefix, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        // The versions kept beside the analyses are not analyses of their own.
        if (it->is_directory(typeError) && QuelIsHistoryFolder(it->path().filename().string()))
            it.disable_recursion_pending();
        else if (it->is_regular_file(typeError) && StoreKindOfPath(it->path().string()) != StoreFileKind::Other)
            paths.push_back(it->path().string());
    }
    // A walk that broke off must not go on: files it did not reach could be taken for missing
    // further down. Nothing has been written yet, so there is nothing to roll back.
    if (ec) {
        message = directory + ": " + ec.message();
        return false;
    }
    // Makes the order of writes independent of the order in which the file system lists its
    // entries.
    std::sort(paths.begin(), paths.end());

    std::vector<StoreIndexedFile> indexed;
    if (!m_store.IndexedFiles(prefix, indexed)) {
        message = m_store.Error();
        return false;
    }
    // Several rows may share a path, hence the lists. They hold positions in indexed, not copies,
    // so a state changed along the way is what the last loop sees.
    std::map<std::string, std::vector<size_t>> byPath;
    for (size_t i = 0; i < indexed.size(); ++i)
        byPath[indexed[i].file.path].push_back(i);

    // The counts as of the last commit: a failed batch counts for nothing.
    StoreIndexReport committed = report;
    // Ends the run on a store error. The text is copied to message before the rollback, a further
    // call to the store, could replace it.
    auto fail = [&](const std::string& why) {
        message = why;
        m_store.RollbackBatch();
        report = committed;
        return false;
    };
    int inBatch = 0;
    // Counts one unit of work and commits when the batch is full: with a batch of 100, calls 1 to
    // 99 just return true and call 100 commits and opens the next. The report is noted between the
    // two, so committed work still counts if the new batch cannot begin.
    auto step = [&]() {
        if (++inBatch < options.batch)
            return true;
        inBatch = 0;
        if (!m_store.CommitBatch())
            return false;
        committed = report;
        return m_store.BeginBatch();
    };
    if (!m_store.BeginBatch())
        return fail(m_store.Error());

    // Files whose size and time are as indexed need no reading.
    std::vector<ReadJob> jobs;
    for (const std::string& path : paths) {
        auto known = byPath.find(path);
        StoreFileFacts facts;
        std::string reason;
        if (known != byPath.end() && !options.verify && StoreStatFile(path, facts, reason)) {
            bool same = false;
            for (size_t i : known->second) {
                StoreIndexedFile& f = indexed[i];
                // A row flagged as changed does not count as the same even when size and time
                // match. Its file is read again on each run, which lets a later run accept it or
                // find the old content back.
                if (f.file.size != facts.size || f.file.mtime != facts.mtime || f.file.state == StoreFileState::Changed)
                    continue;
                same = true;
                if (f.file.state == StoreFileState::Missing) {
                    f.file.state = StoreFileState::Current;
                    if (!m_store.UpdateFile(f) || !step())
                        return fail(m_store.Error());
                }
            }
            if (same) {
                ++report.unchanged;
                continue;
            }
        }
        ReadJob job;
        job.path = path;
        job.kind = StoreKindOfPath(path);
        jobs.push_back(std::move(job));
    }

    // Rows the store moved to a new path in this run. Their entries in indexed still hold the old
    // path, so without this set the last loop could mark them missing.
    std::set<std::pair<bool, int64_t>> relocated;
    CParallelReader reader(jobs, ReaderThreads(options.readers));
    for (size_t index = 0; index < jobs.size(); ++index) {
        ReadJob& job = reader.Take(index);
        // Called on this thread before the job's result is stored. Index counts from 0, and the
        // total leaves out files passed over as unchanged.
        if (options.progress)
            options.progress(job.path, index, jobs.size());
        const std::string& path = job.path;
        const StoreFileKind kind = job.kind;
        StoredAnalysis& analysis = job.analysis;
        StoredTvoc& reading = job.reading;
        // The path stays in paths, so the last loop does not take an unreadable file for a missing
        // one, and its rows keep their state.
        if (!job.read) {
            ++report.failed;
            report.failedFiles.emplace_back(path, job.reason);
            reader.Done(index);
            continue;
        }
        const StoredFile& now = kind == StoreFileKind::Analysis ? analysis.file : reading.file;
        auto known = byPath.find(path);
        if (known != byPath.end()) {
            bool same = false;
            for (size_t i : known->second) {
                StoreIndexedFile& f = indexed[i];
                // The same bytes under a new time are not a change. The row takes the new size and
                // time, so the next run can pass over the file without reading it, and an earlier
                // changed or missing state is lifted.
                if (f.file.sha256 != now.sha256)
                    continue;
                same = true;
                f.file.size = now.size;
                f.file.mtime = now.mtime;
                f.file.state = StoreFileState::Current;
                if (!m_store.UpdateFile(f))
                    return fail(m_store.Error());
            }
            if (same) {
                ++report.unchanged;
            } else {
                // Changed outside the program: flagged, unless taken over.
                ++report.changed;
                report.changedFiles.push_back(path);
                if (options.accept && kind == StoreFileKind::Analysis) {
                    if (!m_store.Replace(analysis))
                        return fail(m_store.Error());
                } else if (options.accept) {
                    // Readings are taken over by removing each old row of the path and adding the
                    // new one. No commit comes between, so a failure brings the old rows back.
                    for (size_t i : known->second)
                        if (!m_store.RemoveTvoc(indexed[i].id))
                            return fail(m_store.Error());
                    if (m_store.AddTvoc(reading) == CResultsStore::AddResult::Failed)
                        return fail(m_store.Error());
                } else {
                    for (size_t i : known->second) {
                        StoreIndexedFile& f = indexed[i];
                        // The row keeps its old size, time and digest, so restored content is
                        // recognised later. A row already flagged is not written again, though the
                        // file is counted as changed on each run.
                        if (f.file.state == StoreFileState::Changed)
                            continue;
                        f.file.state = StoreFileState::Changed;
                        if (!m_store.UpdateFile(f))
                            return fail(m_store.Error());
                    }
                }
            }
        } else {
            const CResultsStore::AddResult added
                = kind == StoreFileKind::Analysis ? m_store.Add(analysis) : m_store.AddTvoc(reading);
            if (added == CResultsStore::AddResult::Failed)
                return fail(m_store.Error());
            if (added == CResultsStore::AddResult::Added) {
                ++report.added;
            } else {
                // Stored already from another path (a copied folder).
                ++report.known;
                const bool tvoc = kind == StoreFileKind::Tvoc;
                const int64_t id = tvoc ? reading.id : analysis.id;
                bool moved = false;
                if (!m_store.FoundElsewhere(tvoc, id, now, moved))
                    return fail(m_store.Error());
                if (moved)
                    relocated.insert({ tvoc, id });
            }
        }
        // From here on path, analysis, reading and now refer to an emptied job. This must stay
        // after their last use.
        reader.Done(index);
        if (!step())
            return fail(m_store.Error());
    }

    std::set<std::string> seen(paths.begin(), paths.end());
    for (StoreIndexedFile& f : indexed) {
        if (seen.count(f.file.path) || relocated.count({ f.tvoc, f.id }))
            continue;
        std::error_code existsError;
        if (fs::exists(f.file.path, existsError))
            continue; // a file the walk could not classify; its row stays as it is
        // A row already marked is not written again but is still counted, so report.missing tells
        // how many files are gone, not how many went since the last run.
        if (f.file.state != StoreFileState::Missing) {
            f.file.state = StoreFileState::Missing;
            if (!m_store.UpdateFile(f))
                return fail(m_store.Error());
        }
        ++report.missing;
        report.missingFiles.push_back(f.file.path);
    }
    // The loop above does not call step, so all its marks are committed here together with the
    // rest of the last batch.
    if (!m_store.CommitBatch())
        return fail(m_store.Error());
    return true;
}
