#pragma once
// CWorkerJobs: runs jobs, each on a thread of its own with its own copy of
// the data it works on, so that the window thread goes on at once. A job
// tells its failure by returning why; on the window thread the failure is
// handed to the owner's failure handler or, without one, logged in the
// owner's logging category. Stopping raises the stop flag every job is
// given and waits for all of them; destroying the jobs stops them.
//
// Run, GetActiveCount, WaitForAll and StopAll belong to the window thread
// (the thread that made the object); Post may be called from any job.

#include "quelio/CString.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QLoggingCategory;
class QThread;

class CWorkerJobs
{
public:
    // What a job does, on its own thread: an empty text when it succeeded,
    // else why it failed. It must end promptly once stop is raised.
    using Job = std::function<CString(const std::atomic<bool>& stop)>;
    // A logging category as Q_DECLARE_LOGGING_CATEGORY declares it.
    using Category = const QLoggingCategory& (*)();
    // How stopping waits for a thread: blocking, or serving the window
    // thread's events meanwhile (for jobs that ask something of it, such as
    // a print dialog).
    enum class StopWait { Block, ServeEvents };

    explicit CWorkerJobs(Category category, StopWait stopWait = StopWait::Block);
    // Stops every job.
    ~CWorkerJobs();
    CWorkerJobs(const CWorkerJobs&) = delete;
    CWorkerJobs& operator=(const CWorkerJobs&) = delete;

    // Told a failed job's text on the window thread instead of the log.
    void SetFailureHandler(std::function<void(const CString& failure)> handler) { m_onFailure = std::move(handler); }

    // Starts job on a new thread; ended (when given) runs on the window
    // thread after the job ended and its failure was told. Nothing once the
    // jobs were stopped.
    void Run(Job job, std::function<void()> ended = {});
    // Runs what on the window thread; dropped when the jobs are gone by then.
    void Post(std::function<void()> what);

    // Jobs whose end was not yet handled on the window thread.
    int GetActiveCount() const { return static_cast<int>(m_jobs.size()); }
    bool IsStopped() const { return m_stop.load(); }
    // Serves the window thread's events until every job's end was handled or
    // ms passed; true when all ended.
    bool WaitForAll(int ms);
    // Raises the stop flag and waits for every job's thread. Ends not yet
    // handled are not handled any more (a failure among them is logged).
    void StopAll();

private:
    struct Entry
    {
        int id;
        std::unique_ptr<QThread> thread;
        std::shared_ptr<CString> failure; // written by the job before its thread ends
        std::function<void()> ended;
    };
    void HandleEnd(int id);
    void Log(const CString& failure) const;

    Category m_category;
    StopWait m_stopWait;
    std::function<void(const CString&)> m_onFailure;
    std::atomic<bool> m_stop { false };
    std::vector<Entry> m_jobs;
    int m_lastId = 0;
    // Ends and posts are delivered to it: gone with the jobs, they are dropped.
    QObject m_receiver;
};
