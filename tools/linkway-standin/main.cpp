// linkway-standin: serves Lindquay raw files to Orvane's Convert From over the
// inter-application transport, in place of the Lindquay system's Linkway.

#include "interapp/InterAppServer.h"
#include "linkway-standin/LinkwayStandIn.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// The only state the handler and the event loop share. The type lets the handler store it in one
// piece, and volatile makes each timer tick read it afresh.
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

const char kUsage[] = "usage: linkway-standin [--service NAME]\n"
                      "\n"
                      "Serves topic RAW of the service Linkway (or NAME) until it is ended with\n"
                      "SIGINT or SIGTERM. When ready it prints \"serving SERVICE at SOCKET\".\n"
                      "Items: poke RAW_FILE_NAME (path of a Lindquay raw file), request\n"
                      "IN_SAMP_RATE, IN_RANGE, AD_NUM_POINTS, poke RAW_POINT_COUNT, request\n"
                      "RAW_DATA_HANDLE (unsigned 32-bit little-endian samples).\n"
                      "Exit status: 0 ended by a signal, 1 the service could not be served,\n"
                      "2 usage error.\n";

} // namespace

int main(int argc, char** argv)
{
    std::string service = CLinkwayStandIn::kService;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // As the last argument, --service has no value to take, so it falls through to the
        // unknown-argument message and status 2.
        if (std::strcmp(argv[i], "--service") == 0 && i + 1 < argc) {
            service = argv[++i];
            continue;
        }
        std::fprintf(stderr, "linkway-standin: unknown argument %s\n%s", argv[i], kUsage);
        return 2;
    }
    QCoreApplication application(argc, argv);
    CLinkwayStandIn handler;
    CInterAppServer server(handler);
    if (!server.Listen(service)) {
        std::fprintf(stderr, "linkway-standin: %s\n", server.GetError().c_str());
        return 1;
    }
    // The handlers go in before the ready line is printed, so a caller that signals as soon as it
    // reads that line still gets status 0.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("serving %s at %s\n", service.c_str(), server.GetSocketPath().c_str());
    // Output to a pipe is buffered and exec() blocks, so without the flush a waiting caller would
    // not see the line.
    std::fflush(stdout);
    QTimer poll;
    // Qt calls do not belong in a signal handler, so the loop looks at the flag every 50 ms and
    // quits from here. A signal that comes before exec() is caught by the first tick.
    QObject::connect(&poll, &QTimer::timeout, &application, [&application]() {
        if (g_stop)
            application.quit();
    });
    poll.start(50);
    application.exec();
    server.Close();
    return 0;
}
