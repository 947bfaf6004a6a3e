// Worker jobs: a failure reaches the owner on the window thread (or the log
// without a handler), each end is handled once, and stopping ends the jobs
// still running and refuses new ones.

#include "QtTestSupport.h"

#include "services/WorkerJobs.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QThread>

#include <mutex>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcTestJobs, "orvane.test.jobs", QtWarningMsg)

// Collects what is logged in the test's category while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            if (context.category && QByteArray(context.category) == "orvane.test.jobs") {
                std::lock_guard<std::mutex> lock(s_mutex);
                s_lines.push_back(text.toStdString());
            }
        });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_lines;
    }

private:
    QtMessageHandler m_previous;
    static inline std::mutex s_mutex;
    static inline std::vector<std::string> s_lines;
};

TEST(WorkerJobs, FailureIsToldOnTheWindowThreadBeforeTheJobsEnd)
{
    EnsureQtApp();
    LogCapture log;
    CWorkerJobs jobs(lcTestJobs);
    std::vector<std::string> events;
    QThread* window = QThread::currentThread();
    QThread* worker = nullptr;
    jobs.SetFailureHandler([&](const CString& failure) {
        EXPECT_EQ(QThread::currentThread(), window);
        events.push_back("failed: " + failure);
    });
    jobs.Run(
        [&](const std::atomic<bool>&) -> CString {
            worker = QThread::currentThread();
            return "no paper";
        },
        [&] { events.push_back("ended 1"); });
    jobs.Run([](const std::atomic<bool>&) { return CString(); }, [&] { events.push_back("ended 2"); });
    EXPECT_EQ(jobs.GetActiveCount(), 2);
    ASSERT_TRUE(jobs.WaitForAll(5000));
    EXPECT_NE(worker, window);
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string> { "ended 1", "ended 2", "failed: no paper" }));
    // The failure went to its handler, not to the log.
    EXPECT_TRUE(log.Lines().empty());
}

TEST(WorkerJobs, WithoutAHandlerAFailureIsLoggedInTheOwnersCategory)
{
    EnsureQtApp();
    LogCapture log;
    CWorkerJobs jobs(lcTestJobs);
    bool ended = false;
    jobs.Run([](const std::atomic<bool>&) -> CString { return "the dial was given up"; }, [&] { ended = true; });
    ASSERT_TRUE(jobs.WaitForAll(5000));
    EXPECT_TRUE(ended);
    EXPECT_EQ(log.Lines(), (std::vector<std::string> { "the dial was given up" }));
}

TEST(WorkerJobs, StoppingEndsRunningJobsDropsTheirEndsAndRefusesNewOnes)
{
    EnsureQtApp();
    LogCapture log;
    auto jobs = std::make_unique<CWorkerJobs>(lcTestJobs, CWorkerJobs::StopWait::ServeEvents);
    std::atomic<bool> started { false };
    bool ended = false;
    bool posted = false;
    jobs->Run(
        [&](const std::atomic<bool>& stop) -> CString {
            started = true;
            while (!stop.load())
                QThread::msleep(1);
            return "stopped";
        },
        [&] { ended = true; });
    ASSERT_TRUE(WaitFor([&] { return started.load(); }, 5000));
    jobs->StopAll();
    EXPECT_EQ(jobs->GetActiveCount(), 0);
    // Its end is no longer handled; what it failed with is not lost.
    RunFor(50);
    EXPECT_FALSE(ended);
    EXPECT_EQ(log.Lines(), (std::vector<std::string> { "stopped" }));

    bool ran = false;
    jobs->Run([&](const std::atomic<bool>&) {
        ran = true;
        return CString();
    });
    EXPECT_EQ(jobs->GetActiveCount(), 0);
    // A post not yet delivered goes with the jobs.
    jobs->Post([&] { posted = true; });
    jobs.reset();
    RunFor(50);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(posted);
}

} // namespace
