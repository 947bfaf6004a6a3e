// peregrix-sim: a simulated Peregrix on a pseudo-terminal, for trying the
// program without an instrument and for tests.

#include "peregrix-sim/PeregrixSim.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

// Global because a signal handler is passed nothing but the signal number.
int g_signalPipe[2] = { -1, -1 };

// Only writes a byte, since write may be called from a signal handler and Qt's functions may not.
// The byte's value is unimportant; it just makes the read end readable.
void OnSignal(int)
{
    char c = 1;
    (void)!::write(g_signalPipe[1], &c, 1);
}

} // namespace

// Exits with 2 for bad arguments, 1 if the simulator cannot start, 0 after the help text, and
// otherwise with the event loop's result.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    CSimOptions options;
    bool help = false;
    std::string error;
    if (!ParseSimOptions(args, options, help, error)) {
        std::fprintf(stderr, "peregrix-sim: %s\n%s", error.c_str(), SimUsage());
        return 2;
    }
    if (help) {
        std::fputs(SimUsage(), stdout);
        return 0;
    }

    QCoreApplication app(argc, argv);
    CPeregrixSim sim(options);
    sim.SetEventSink([](const std::string& line) {
        std::printf("peregrix-sim: %s\n", line.c_str());
        // Output to a pipe or file is buffered in blocks, so each line is flushed for a reader to
        // see it at once.
        std::fflush(stdout);
    });
    if (!sim.Start(error)) {
        std::fprintf(stderr, "peregrix-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("peregrix-sim: instrument %s on %s\n", options.serial.c_str(), sim.DevicePath().c_str());
    if (!options.link.empty())
        std::printf("peregrix-sim: linked from %s\n", options.link.c_str());
    if (!options.modemLink.empty())
        std::printf(
            "peregrix-sim: modem on %s, linked from %s\n", sim.ModemDevicePath().c_str(), options.modemLink.c_str());
    std::fflush(stdout);

    // Ctrl+C and kill end the event loop, so the links are removed on the way out.
    if (::pipe(g_signalPipe) == 0) {
        // Installed only once the pipe exists, so OnSignal has a descriptor to write to.
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        std::signal(SIGHUP, OnSignal);
    }
    // Turns the handler's byte into an event in the main loop, where calling quit is allowed.
    QSocketNotifier quit(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&quit, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    int result = app.exec();
    sim.Stop();
    return result;
}
