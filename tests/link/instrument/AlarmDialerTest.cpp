// Automatic dials: each on its own thread with its own copy of the request,
// retried for at most its time, and stopped at once when the program closes,
// even while the modem dialogue is waiting for an answer.

#include "PtyPair.h"
#include "QtTestSupport.h"

#include "link/instrument/AlarmDialer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <mutex>

namespace {

TEST(AlarmDialer, RetriesUntilDoneAndKeepsEachRequestsCopy)
{
    EnsureQtApp();
    std::mutex mutex;
    std::vector<CString> calls;
    int failuresLeft = 3;
    CAlarmDialer dialer;
    dialer.SetDialFunction(
        [&](const CString& port, const CString& number, const CString& message, int baud, const std::atomic<bool>&) {
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back(port + "|" + number + "|" + message + "|" + std::to_string(baud));
            return message == "first" && failuresLeft-- > 0 ? 0 : 1;
        });
    CString message = "first";
    dialer.Dial("COM1", "5550001", message);
    message = "changed"; // the running dial keeps its own copy
    dialer.Dial("COM2", "5550002", "second");
    dialer.Dial("COM2", "", "never"); // no number: no dial
    ASSERT_TRUE(WaitFor([&] { return dialer.GetActiveCount() == 0; }, 5000));
    EXPECT_EQ(dialer.GetDoneCount(), 2);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "COM1|5550001|first|9600"), 4);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "COM2|5550002|second|9600"), 1);
    EXPECT_EQ(calls.size(), 5u);
}

TEST(AlarmDialer, GivesUpAfterItsTime)
{
    EnsureQtApp();
    CAlarmDialer dialer;
    dialer.SetRetrySeconds(0.3);
    std::atomic<int> attempts { 0 };
    dialer.SetDialFunction([&](const CString&, const CString&, const CString&, int, const std::atomic<bool>&) {
        ++attempts;
        return 0;
    });
    dialer.Dial("COM1", "5550001", "x");
    ASSERT_TRUE(WaitFor([&] { return dialer.GetActiveCount() == 0; }, 5000));
    EXPECT_EQ(dialer.GetFailedCount(), 1);
    EXPECT_GT(attempts.load(), 1);
}

// A modem that never answers: the dialogue waits for it (seconds per command,
// a minute for the dial) until the dialer is destroyed.
TEST(AlarmDialer, ClosingDuringADialEndsItPromptly)
{
    EnsureQtApp();
    PtyPair silentModem;
    ASSERT_TRUE(silentModem.IsOpen());
    auto dialer = std::make_unique<CAlarmDialer>();
    dialer->Dial(silentModem.SlavePath().c_str(), "5550001", "Orvane Alarm Benzene");
    RunFor(300); // the dialogue is under way
    ASSERT_EQ(dialer->GetActiveCount(), 1);
    QElapsedTimer clock;
    clock.start();
    dialer.reset();
    // Far below what the dialogue would wait on its own (15 s of retries).
    EXPECT_LT(clock.elapsed(), 1000);
}

} // namespace
