#pragma once
// CAlarmDialer: the automatic alarm and fault dials. Each dial runs on a
// thread of its own with its own copy of port, number and message, calling
// the dial again and again until it is done or 15 seconds have passed; the
// window thread goes on at once; a dial given up is logged. Destroying the
// dialer (closing the program) stops every dial in progress and returns
// within about a second.

#include "quelio/CString.h"
#include "services/WorkerJobs.h"

#include <atomic>
#include <functional>

class CAlarmDialer
{
public:
    // One dial attempt: dials number on port, passes message, hangs up. 1 =
    // done. It must give up promptly once stop is raised.
    using DialFunction = std::function<int(
        const CString& port, const CString& number, const CString& message, int baud, const std::atomic<bool>& stop)>;

    static constexpr int kBaud = 9600;
    static constexpr int kRetrySeconds = 15;

    CAlarmDialer();
    ~CAlarmDialer();
    CAlarmDialer(const CAlarmDialer&) = delete;
    CAlarmDialer& operator=(const CAlarmDialer&) = delete;

    // Replaces the dial attempt (tests); the default dials through a Hayes
    // modem on its own serial port.
    void SetDialFunction(DialFunction dial) { m_dial = std::move(dial); }
    void SetRetrySeconds(double seconds) { m_retrySeconds = seconds; }

    // Starts a dial; nothing when number is empty.
    void Dial(const CString& port, const CString& number, const CString& message);
    // Dials still running (their end not yet seen on the window thread).
    int GetActiveCount() const { return m_jobs.GetActiveCount(); }
    // Dials that ended done / given up, since construction.
    int GetDoneCount() const { return m_done.load(); }
    int GetFailedCount() const { return m_failed.load(); }
    // Raises the stop flag and waits for every dial to end.
    void StopAll();

    // The default attempt.
    static int DialThroughModem(
        const CString& port, const CString& number, const CString& message, int baud, const std::atomic<bool>& stop);

private:
    DialFunction m_dial;
    double m_retrySeconds = kRetrySeconds;
    std::atomic<int> m_done { 0 };
    std::atomic<int> m_failed { 0 };
    // Last: destroyed first, it stops the dials that count into the above.
    CWorkerJobs m_jobs;
};
