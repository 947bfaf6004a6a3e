/*
 * Turns SIGINT and SIGTERM into a window close on the Qt event loop: the handler writes one byte
 * to a socket pair, and a notifier on the other end reads it and closes the window.
 */
#include "CloseOnSignal.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_pipe[2] = { -1, -1 };

void OnSignal(int)
{
    // A signal handler may make only async-signal-safe calls; write is one, closing a widget is
    // not.
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(g_pipe[1], &byte, 1);
}

} // namespace

void CloseOnSignal(QWidget* window)
{
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, window);
    QPointer<QWidget> target(window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [target]() {
        char byte = 0;
        [[maybe_unused]] ssize_t got = ::read(g_pipe[0], &byte, 1);
        if (target)
            target->close();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
