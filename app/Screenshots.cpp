/*
 * Renders the program's windows to PNG files: the splash picture, each tab, the Instrument page's
 * own set, the menus, two dialogs and a graph of a computed chromatogram. SaveScreenshots works
 * through them in that order on the shell's main frame, and processes events after each tab switch
 * so that the page is laid out before it is grabbed. The results are collected in ok, so a file
 * that can't be written does not stop the later ones. Save prints each written path on stdout and
 * each failure on stderr.
 */
#include "Screenshots.h"

#include "shell/AboutDlg.h"
#include "data/Chromatogram.h"
#include "shell/ComSetupDlg.h"
#include "link/startup/ComSetupList.h"
#include "graph/GraphWindow.h"
#include "shell/GravikView.h"
#include "shell/MainFrame.h"
#include "shell/QtAppShell.h"
#include "shell/ShellCommands.h"
#include "shell/SplashWnd.h"
#include "graph/StatusBlock.h"
#include "data/TimeAxis.h"
#include "link/instrument/InstrumentScreenshots.h"
#include "link/instrument/RealTimeView.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct DemoPeak
{
    float retention; // s
    float height; // mV
    float sigma; // s
    const char* name;
};

constexpr DemoPeak kDemoPeaks[] = {
    { 62, 40, 2.0f, "Benzene" },
    { 118, 85, 2.4f, "Toluene" },
    { 181, 22, 2.8f, "Ethylbenzene" },
    { 204, 60, 3.2f, "m-Xylene" },
    { 260, 35, 3.6f, "o-Xylene" },
    { 330, 12, 4.0f, "Styrene" },
    { 455, 70, 4.4f, "Unknown" },
};
constexpr float kDemoBaseline = 0.5f; // mV
constexpr float kDemoSeconds = 600;

// Sums a baseline of 0.5 mV, a slow ripple of up to 0.05 mV and one Gaussian per peak. At 118 s
// Toluene adds its full 85 mV; one sigma later, at 120.4 s, it adds about 51.6 mV.
float DemoSignal(float t)
{
    float mV = kDemoBaseline + 0.05f * std::sin(t * 0.05f);
    for (const DemoPeak& p : kDemoPeaks) {
        const float d = (t - p.retention) / p.sigma;
        mV += p.height * std::exp(-0.5f * d * d);
    }
    return mV;
}

// Ten minutes of a PID run on the instrument's compressed time axis, with its
// peaks and the three marker lines placed.
void FillDemoChromatogram(CChromatogram& chrom)
{
    std::vector<int32_t> samples;
    for (int s = 0; s < TimeAxis::kStoredCount; ++s) {
        // Stored samples are not evenly spaced in time, so the stored index is turned into a
        // linear index and that into a time before the signal is computed.
        const float t = TimeAxis::TimeOfIndex(TimeAxis::ToLinearIndex(s));
        if (t > kDemoSeconds)
            break;
        // Samples are whole counts of 0.0001 mV, so 85 mV is stored as 850000.
        samples.push_back(static_cast<int32_t>(std::lround(DemoSignal(t) / 0.0001f)));
    }
    chrom.SetDetector(1);
    chrom.SetData(static_cast<int>(samples.size()), samples.data(), static_cast<int>(samples.size()) - 1);
    chrom.SetPeakLabelMode(kLabelNumberAndName);
    for (const DemoPeak& p : kDemoPeaks) {
        CPeak peak;
        peak.SetName(p.name);
        peak.SetRetentionTime(p.retention);
        // Three sigma on either side hold nearly the whole Gaussian; Toluene runs from 110.8 to
        // 125.2 s.
        peak.SetStartTime(p.retention - 3 * p.sigma);
        peak.SetEndTime(p.retention + 3 * p.sigma);
        peak.SetBaselineStart(DemoSignal(p.retention - 3 * p.sigma));
        peak.SetBaselineEnd(DemoSignal(p.retention + 3 * p.sigma));
        peak.SetHeight(p.height);
        // A Gaussian's area is height times sigma times the square root of 2 pi, about 2.5066.
        // Toluene has 85 * 2.4 * 2.5066, about 511 mVs.
        peak.SetArea(p.height * p.sigma * 2.5066f);
        chrom.AddPeak(peak);
    }
    // The middle marker stands on Toluene at 118 s, the outer two 18 s to either side.
    const float markers[CChromatogram::kMarkerLines] = { 100, 118, 136 };
    for (int i = 0; i < CChromatogram::kMarkerLines; ++i)
        chrom.SetLine(i, CLine(markers[i], 10, 500));
}

bool Save(const QPixmap& picture, const QString& file)
{
    if (!picture.save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

QString FileWord(const char* caption)
{
    // For example, "Log Review" becomes "log-review".
    return QString::fromLatin1(caption).toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

} // namespace

int SaveScreenshots(CQtAppShell& shell, const QString& dir)
{
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(dir));
        return 1;
    }
    bool ok = Save(CSplashWnd::Picture(), dir + QStringLiteral("/splash.png"));

    CMainFrame* frame = shell.GetMainFrame();
    if (!frame)
        return 1;
    frame->show();
    QApplication::processEvents();
    CGravikView* view = frame->GetView();
    for (int tab = 0; tab < view->GetPageCount(); ++tab) {
        view->setCurrentIndex(tab);
        QApplication::processEvents();
        const QString file
            = dir + QStringLiteral("/main-%1-%2.png").arg(tab).arg(FileWord(kPages[static_cast<size_t>(tab)].caption));
        // Save stands before ok because && would skip writing the file once ok is false.
        ok = Save(frame->grab(), file) && ok;
    }
    for (int tab = 0; tab < view->GetPageCount(); ++tab)
        if (auto* instrument = dynamic_cast<CRealTimeView*>(view->GetPage(tab)))
            ok = SaveInstrumentScreenshots(
                     *frame, *instrument, [view, tab] { view->setCurrentIndex(tab); }, Save, dir)
                && ok;
    view->setCurrentIndex(0);
    for (QAction* item : frame->menuBar()->actions()) {
        QMenu* menu = item->menu();
        if (!menu)
            continue;
        // The menu is grabbed without being opened, so its update, styling and size have to be
        // asked for here.
        frame->UpdateMenu(menu);
        menu->ensurePolished();
        menu->adjustSize();
        const QString word = item->text().remove(QLatin1Char('&')).toLower();
        ok = Save(menu->grab(), dir + QStringLiteral("/menu-%1.png").arg(word)) && ok;
    }

    CComSetupDlg comSetup(frame);
    const std::vector<CString> entries = ComSetupEntries(SystemSerialDevices(), "COM1");
    comSetup.SetEntries(entries, FindComSetupEntry(entries, "COM1"));
    comSetup.adjustSize();
    ok = Save(comSetup.grab(), dir + QStringLiteral("/comsetup.png")) && ok;

    CAboutDlg about(frame);
    about.adjustSize();
    ok = Save(about.grab(), dir + QStringLiteral("/about.png")) && ok;

    CChromatogram chrom;
    FillDemoChromatogram(chrom);
    GraphWindow graph;
    graph.resize(1000, 560);
    graph.SetData(&chrom);
    graph.AutoRange();
    graph.SetTitle("PID");
    graph.ShowStatusBlock(true);
    graph.GetStatusBlock()->SetText(graph.Controller().Readout(400));
    graph.show();
    QApplication::processEvents();
    ok = Save(graph.grab(), dir + QStringLiteral("/graph.png")) && ok;
    return ok ? 0 : 1;
}
