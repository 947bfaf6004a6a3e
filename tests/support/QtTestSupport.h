#pragma once
// Event-loop helpers for tests of Qt parts: one QCoreApplication for the test
// program, and bounded waits that keep the loop running.

#include "QtTestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

inline void EnsureQtApp()
{
    static int argc = 1;
    static char name[] = "orvane-test";
    static char* argv[] = { name, nullptr };
    if (!QCoreApplication::instance()) {
        PrepareQtTestEnvironment();
        new QCoreApplication(argc, argv);
    }
}

// Runs the event loop until done() or timeoutMs; returns done().
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(5);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop for ms.
inline void RunFor(int ms)
{
    WaitFor([] { return false; }, ms);
}
