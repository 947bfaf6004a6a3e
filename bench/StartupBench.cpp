// Start-up time of the program: from the start of the process (and, warm,
// from the start of InitInstance) to the first paint of the main window,
// offscreen. Settings in a temporary root, no serial port.
//
//   bench_startup [warm runs]

#include "FakeFrameDocument.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"
#include "link/startup/GravikApp.h"
#include "link/startup/LinkControl.h"
#include "link/startup/SettingsStore.h"
#include "shell/MainFrame.h"
#include "shell/QtAppShell.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class NoLink : public ILinkControl
{
public:
    int BeginCommunications(const CString&, int) override { return 1; }
    int EndCommunications() override { return 1; }
    int HangUp() override { return 1; }
};

// Stops the clock at the first paint of any widget of the main window.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && frame && !painted) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->window() == frame) {
                painted = Clock::now();
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
        }
        return false;
    }
    QWidget* frame = nullptr;
    std::optional<Clock::time_point> painted;
};

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// One start: InitInstance until the first paint, then the shut-down.
double StartOnce(FirstPaint& watch, Clock::time_point from)
{
    ScriptedUiServices ui;
    NoLink link;
    CGravikApp app;
    app.SetLinkControl(&link);
    CQtAppShell shell(app, []() { return std::make_unique<FakeFrameDocument>(); });
    watch.painted.reset();
    watch.frame = nullptr;
    if (!app.InitInstance(CAppCommandLine::Parse({}), shell))
        return -1;
    watch.frame = shell.GetMainFrame();
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, qApp, &QCoreApplication::quit);
    timeout.start(5000);
    if (!watch.painted)
        QApplication::exec();
    const double ms = watch.painted ? Milliseconds(*watch.painted - from) : -1;
    shell.DestroyMainWindow();
    app.ExitInstance();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    const Clock::time_point processStart = Clock::now();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int warmRuns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    TempDir dir;
    CSettingsStore::SetConfigRoots(dir.File("user"), dir.File("system"));
    QApplication application(argc, argv);
    FirstPaint watch;
    application.installEventFilter(&watch);

    const double cold = StartOnce(watch, processStart);
    std::vector<double> warm;
    for (int i = 0; i < warmRuns; ++i)
        warm.push_back(StartOnce(watch, Clock::now()));
    std::sort(warm.begin(), warm.end());
    std::printf("start to first painted main window (offscreen)\n");
    std::printf("  cold, from process start:        %8.1f ms\n", cold);
    std::printf("  warm, from InitInstance (n=%d): median %6.1f ms, min %6.1f ms, max %6.1f ms\n", warmRuns,
        warm[warm.size() / 2], warm.front(), warm.back());
    return cold < 0 || warm.front() < 0 ? 1 : 0;
}
