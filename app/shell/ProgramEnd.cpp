/*
 * Brings a direct Request call and a termination signal to the same place. A signal handler only
 * writes a byte to a socket pair; a notifier in the event loop reads it and calls Request, which
 * sets the shared flag, rejects open modal dialogs and leaves the loops.
 */
#include "shell/ProgramEnd.h"

#include "shell/ShellLog.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_requested { false };
int g_pipe[2] = { -1, -1 };

void OnSignal(int)
{
    // Request logs and touches widgets, which is not allowed in a signal handler; write is.
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(g_pipe[1], &byte, 1);
}

} // namespace

namespace ProgramEnd {

void Request()
{
    // exchange returns the old value, so only the first call since start or Reset goes on.
    if (g_requested.exchange(true))
        return;
    qCInfo(lcShell) << "end requested";
    // A modal dialog open now gets its Cancel; then every running loop returns.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    QCoreApplication::exit(0);
}

bool IsRequested()
{
    return g_requested;
}

void RequestOnSignals()
{
    // The pair must exist before the handlers do; a repeated call or a failed socketpair leaves
    // the signals as they are.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, []() {
        char byte = 0;
        [[maybe_unused]] ssize_t got = ::read(g_pipe[0], &byte, 1);
        Request();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : { SIGTERM, SIGINT, SIGHUP })
        sigaction(signal, &action, nullptr);
}

void Reset()
{
    g_requested = false;
}

} // namespace ProgramEnd
