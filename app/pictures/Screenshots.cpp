/*
 * Walks the running program through its windows and stores pictures of them as PNG.
 * SaveScreenshots needs the main frame to exist; it shows it, goes through the tabs and menus, and
 * then builds dialogs, a graph and a help window of its own, some of them filled with invented
 * data. Pictures are written by SaveScreenshotPicture, directly or through a callback given to the
 * page-specific helpers. A failure is kept in ok while the later pictures are still tried, and ok
 * decides the exit code.
 */
#include "pictures/Screenshots.h"

#include "pictures/AssayScreenshots.h"

#include "data/Chromatogram.h"
#include "data/TimeAxis.h"
#include "graph/GraphWindow.h"
#include "graph/StatusBlock.h"
#include "help/HelpViewer.h"
#include "link/instrument/RealTimeView.h"
#include "link/notify/NotificationCenter.h"
#include "link/notify/NotificationsDlg.h"
#include "link/notify/NotificationsModel.h"
#include "link/startup/ComSetupList.h"
#include "link/startup/SettingsStore.h"
#include "pictures/InstrumentScreenshots.h"
#include "pictures/ReviewDemoData.h"
#include "pictures/ReviewScreenshots.h"
#include "shell/AboutDlg.h"
#include "shell/ComSetupDlg.h"
#include "shell/GravikView.h"
#include "shell/MainFrame.h"
#include "shell/QtAppShell.h"
#include "shell/ShellCommands.h"
#include "shell/SplashWnd.h"

#include "quelio/AtomicFile.h"
#include "quelio/FileOps.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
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

// Baseline with a slow ripple of 0.05 mV plus the sum of the Gaussian peaks. At 118 s Toluene adds
// its full 85 mV and its neighbours practically nothing, so the result is about 85.5 mV.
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
    // A stored index is first turned into a linear one, and that into a time. Times ascend along
    // the axis, so the first one past the end finishes the loop.
    std::vector<int32_t> samples;
    for (int s = 0; s < TimeAxis::kStoredCount; ++s) {
        const float t = TimeAxis::TimeOfIndex(TimeAxis::ToLinearIndex(s));
        if (t > kDemoSeconds)
            break;
        // Samples are whole steps of 0.0001 mV: 0.5 mV is stored as 5000. lround goes to the
        // nearest step, where a bare cast would cut toward zero.
        samples.push_back(static_cast<int32_t>(std::lround(DemoSignal(t) / 0.0001f)));
    }
    chrom.SetDetector(1);
    chrom.SetData(static_cast<int>(samples.size()), samples.data(), static_cast<int>(samples.size()) - 1);
    chrom.SetPeakLabelMode(kLabelNumberAndName);
    // The peaks are entered straight from the table, with no integration. Toluene runs from 110.8
    // to 125.2 s.
    for (const DemoPeak& p : kDemoPeaks) {
        CPeak peak;
        peak.SetName(p.name);
        peak.SetRetentionTime(p.retention);
        peak.SetStartTime(p.retention - 3 * p.sigma);
        peak.SetEndTime(p.retention + 3 * p.sigma);
        // The Gaussian still has about 1.1 % of its height at 3 sigma, so the baseline ends are
        // read from the signal itself and meet the drawn curve.
        peak.SetBaselineStart(DemoSignal(p.retention - 3 * p.sigma));
        peak.SetBaselineEnd(DemoSignal(p.retention + 3 * p.sigma));
        peak.SetHeight(p.height);
        // Area of a Gaussian, height x sigma x sqrt(2 pi): Toluene gives 85 x 2.4 x 2.5066, about
        // 511 mV.s.
        peak.SetArea(p.height * p.sigma * 2.5066f);
        chrom.AddPeak(peak);
    }
    const float markers[CChromatogram::kMarkerLines] = { 100, 118, 136 };
    for (int i = 0; i < CChromatogram::kMarkerLines; ++i)
        chrom.SetLine(i, CLine(markers[i], 10, 500));
}

std::string Picture(const std::string& dir, const QString& name)
{
    return dir + "/" + name.toStdString();
}

QString FileWord(const char* caption)
{
    // "Log Review" becomes "log-review".
    return QString::fromLatin1(caption).toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

bool Save(const QPixmap& picture, const std::string& file)
{
    return SaveScreenshotPicture(picture, file);
}

} // namespace

// Encodes the picture in memory and stores it through the atomic replace, so
// that a full disk is reported and leaves no empty picture behind.
bool SaveScreenshotPicture(const QPixmap& picture, const std::string& file)
{
    QByteArray png;
    QBuffer buffer(&png);
    int error = 0;
    // Encoding goes to memory first, so a picture that cannot be encoded never touches an existing
    // file.
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        std::fprintf(stderr, "cannot write %s (the picture could not be encoded)\n", file.c_str());
        return false;
    }
    if (!CAtomicFile::WriteWhole(file.c_str(), png.constData(), static_cast<size_t>(png.size()), &error)) {
        std::fprintf(stderr, "cannot write %s (%s)\n", file.c_str(), QuelFileErrorText(error).c_str());
        return false;
    }
    // Printed after the write has succeeded, so a name on standard output stands for a stored
    // file.
    std::printf("%s\n", file.c_str());
    return true;
}

int SaveScreenshots(CQtAppShell& shell, const std::string& dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The directory itself is tested, not the return value: create_directories returns false
    // without an error when the directory is already there.
    if (!std::filesystem::is_directory(dir)) {
        std::fprintf(stderr, "cannot make %s (%s)\n", dir.c_str(),
            ec ? ec.message().c_str() : "a file of that name is in the way");
        return 1;
    }
    bool ok = Save(CSplashWnd::Picture(), dir + "/splash.png");

    CMainFrame* frame = shell.GetMainFrame();
    if (!frame)
        return 1;
    frame->show();
    QApplication::processEvents();
    CGravikView* view = frame->GetView();
    for (int tab = 0; tab < view->GetPageCount(); ++tab) {
        view->setCurrentIndex(tab);
        QApplication::processEvents();
        // The tab number indexes kPages, so the captions there must be in the order of the view's
        // pages.
        const std::string file = Picture(
            dir, QStringLiteral("main-%1-%2.png").arg(tab).arg(FileWord(kPages[static_cast<size_t>(tab)].caption)));
        // Save stands left of && so that it runs even when ok is already false.
        ok = Save(frame->grab(), file) && ok;
    }
    // The pages' own pictures go by Qt file names through the same writer.
    const QString qtDir = QFile::decodeName(dir.c_str());
    const auto saveByQtName = [](const QPixmap& picture, const QString& file) {
        return SaveScreenshotPicture(picture, QFile::encodeName(file).toStdString());
    };
    for (int tab = 0; tab < view->GetPageCount(); ++tab)
        if (auto* instrument = dynamic_cast<CRealTimeView*>(view->GetPage(tab)))
            ok = SaveInstrumentScreenshots(
                     *frame, *instrument, [view, tab] { view->setCurrentIndex(tab); }, saveByQtName, qtDir)
                && ok;
    view->setCurrentIndex(0);

    // The review pages over a directory of demonstration analyses.
    QTemporaryDir reviewData;
    // reviewData removes its directory when this function ends, by which time the pages have gone
    // back to their own.
    if (reviewData.isValid() && WriteReviewDemoData(reviewData.path().toStdString()) > 0)
        ok = SaveReviewScreenshots(frame, view, reviewData.path(), qtDir, saveByQtName) && ok;

    for (QAction* item : frame->menuBar()->actions()) {
        QMenu* menu = item->menu();
        if (!menu)
            continue;
        // The menu has not been opened here, so its items are brought up to date and its size is
        // worked out explicitly before the grab.
        frame->UpdateMenu(menu);
        menu->ensurePolished();
        menu->adjustSize();
        const QString word = item->text().remove(QLatin1Char('&')).toLower();
        ok = Save(menu->grab(), Picture(dir, QStringLiteral("menu-%1.png").arg(word))) && ok;
    }

    CComSetupDlg comSetup(frame);
    const std::vector<CString> entries = ComSetupEntries(SystemSerialDevices(), { "COM1" });
    comSetup.SetEntries(entries, FindComSetupEntry(entries, "COM1"));
    comSetup.adjustSize();
    ok = Save(comSetup.grab(), dir + "/comsetup.png") && ok;

    CAboutDlg about(frame);
    about.adjustSize();
    ok = Save(about.grab(), dir + "/about.png") && ok;

    // The Notifications dialog with example settings, on a data area of its own.
    {
        // Locals go in reverse order: the dialog before the model, the model before the store and
        // the center, the directory last.
        QTemporaryDir notifyData;
        CNotificationCenter center(notifyData.path(),
            // The secret file's name as the user will see it; nothing is read there.
            std::make_unique<CFileSecretStore>(
                QStringLiteral("~/.local/share/Dovetal/Orvane/notification-secrets.json")));
        CSettingsStore store;
        CNotificationsModel model(center, store);
        // A reference into the model; the values must be in place before the dialog is built from
        // it.
        CNotificationSettings& s = model.Settings();
        s.smtpServer = "smtp.example.org";
        s.smtpUser = "orvane";
        s.smtpFrom = "orvane@example.org";
        s.Rule(NotificationRuleKind::Alarm).recipients = { "ops@example.org", "lab@example.org" };
        s.Rule(NotificationRuleKind::Alarm).webhooks = { "https://hooks.example.org/orvane" };
        s.Rule(NotificationRuleKind::Fault).recipients = { "service@example.org" };
        s.Rule(NotificationRuleKind::Communication).recipients = { "ops@example.org" };
        CNotificationsDlg notifications(model, {}, frame);
        notifications.resize(760, 640);
        ok = Save(notifications.grab(), dir + "/notifications.png") && ok;
    }

    // Declared before the graph, which is given its address, so that it outlives the graph.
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
    ok = Save(graph.grab(), dir + "/graph.png") && ok;
    // The help window at a page's topic.
    CHelpViewer help;
    help.resize(900, 560);
    help.show();
    help.OpenTopic(QStringLiteral("Instrument Graph Help"));
    QApplication::processEvents();
    ok = Save(help.grab(), dir + "/help-viewer.png") && ok;
    help.hide();
    // Assay page with a real assay, and its dialogs.
    ok = SaveAssayScreenshots(shell, qtDir) && ok;
    return ok ? 0 : 1;
}
