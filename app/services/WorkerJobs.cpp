/*
 * Starts a thread per job and brings each job's end back to the owning thread as a queued call,
 * where HandleEnd reports the failure and then runs the ended callback. The entry list is touched
 * on that thread alone; a job shares just its failure text and the stop flag.
 */
#include "services/WorkerJobs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QThread>

#include <algorithm>

CWorkerJobs::CWorkerJobs(Category category, StopWait stopWait)
    : m_category(category)
    , m_stopWait(stopWait)
{ }

CWorkerJobs::~CWorkerJobs()
{
    StopAll();
}

void CWorkerJobs::Run(Job job, std::function<void()> ended)
{
    // The flag is never lowered, so after StopAll a job is dropped without its ended callback.
    if (m_stop.load())
        return;
    auto failure = std::make_shared<CString>();
    // The flag outlives every thread: stopping waits for them.
    const std::atomic<bool>* stop = &m_stop;
    std::unique_ptr<QThread> thread(QThread::create([job = std::move(job), failure, stop] { *failure = job(*stop); }));
    const int id = ++m_lastId;
    QObject::connect(
        thread.get(), &QThread::finished, &m_receiver, [this, id] { HandleEnd(id); }, Qt::QueuedConnection);
    QThread* started = thread.get();
    m_jobs.push_back({ id, std::move(thread), failure, std::move(ended) });
    started->start();
}

void CWorkerJobs::Post(std::function<void()> what)
{
    QMetaObject::invokeMethod(&m_receiver, std::move(what), Qt::QueuedConnection);
}

void CWorkerJobs::HandleEnd(int id)
{
    auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [id](const Entry& e) { return e.id == id; });
    if (it == m_jobs.end())
        return;
    // Taken out of the list before the callbacks run, so they may start new jobs and
    // GetActiveCount no longer includes this one.
    Entry entry = std::move(*it);
    m_jobs.erase(it);
    // finished is emitted just before the thread returns.
    entry.thread->wait();
    if (!entry.failure->empty()) {
        if (m_onFailure)
            m_onFailure(*entry.failure);
        else
            Log(*entry.failure);
    }
    if (entry.ended)
        entry.ended();
}

bool CWorkerJobs::WaitForAll(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!m_jobs.empty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Keeps the loop from spinning while there are no events.
        QThread::msleep(2);
    }
    return m_jobs.empty();
}

void CWorkerJobs::StopAll()
{
    m_stop.store(true);
    std::vector<Entry> jobs;
    // Emptying the list first means an end delivered while events are served below finds no entry
    // and is ignored.
    jobs.swap(m_jobs);
    for (Entry& entry : jobs) {
        if (m_stopWait == StopWait::ServeEvents)
            while (!entry.thread->wait(10))
                QCoreApplication::processEvents();
        else
            entry.thread->wait();
        // Read after the wait, when the job can no longer be writing it.
        if (!entry.failure->empty())
            Log(*entry.failure);
    }
}

void CWorkerJobs::Log(const CString& failure) const
{
    qCWarning(m_category, "%s", failure.c_str());
}
