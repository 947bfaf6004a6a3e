/*
 * Feeds the page's controller one demo state after another and saves pictures after each: a run in
 * progress, the same run finished, then an instrument without an ECD. The remote panel comes last,
 * on a silent link with a drawn display image injected. Pending events are processed before the
 * grabs so that the widgets have caught up with the new state. The caller supplies the saving and
 * the switch to the page.
 */
#include "pictures/InstrumentScreenshots.h"
#include "link/instrument/SilentInstrumentLink.h"

#include "link/instrument/RealTimeController.h"
#include "link/instrument/RealTimeView.h"
#include "link/instrument/RemotePanelDlg.h"
#include "link/instrument/RemotePanelModel.h"
#include "link/instrument/StatusPanel.h"
#include "link/protocol/DisplayImage.h"
#include "pictures/InstrumentDemo.h"
#include "quelio/InstrumentLink.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

namespace {

// A menu screen of the instrument's display, in its record form.
std::vector<uint8_t> DemoDisplay()
{
    // Text is drawn on an ordinary image first and then reduced to dots; without antialiasing
    // there are no grey edges for the threshold to break up.
    QImage screen(CDisplayImage::kWidth, CDisplayImage::kHeight, QImage::Format_RGB32);
    screen.fill(Qt::white);
    QPainter p(&screen);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(10);
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    p.setPen(Qt::black);
    const char* lines[] = { "PEREGRIX  MAIN MENU", "> Run analysis", "  Column: A", "  Review log", "  Setup" };
    for (int i = 0; i < 5; ++i)
        p.drawText(2, 10 + i * 12, QString::fromLatin1(lines[i]));
    // A one-pixel rule between the title, whose baseline is at 10, and the first entry at 22.
    p.fillRect(0, 14, 128, 1, Qt::black);
    p.end();
    CDisplayImage image;
    // Dark pixels, with a grey value below 128, become set dots.
    for (int y = 0; y < CDisplayImage::kHeight; ++y)
        for (int x = 0; x < CDisplayImage::kWidth; ++x)
            image.SetDot(x, y, qGray(screen.pixel(x, y)) < 128);
    return std::vector<uint8_t>(image.Bytes().begin(), image.Bytes().end());
}

} // namespace

bool SaveInstrumentScreenshots(QWidget& frame, CRealTimeView& page, const std::function<void()>& showPage,
    const std::function<bool(const QPixmap&, const QString&)>& save, const QString& dir)
{
    CRealTimeController* controller = page.Controller();
    if (!controller)
        return false;
    // At 290 s all the demo peaks have passed, the last ending near 271 s, yet the run still
    // counts as going on, so no analysis is sent.
    InstrumentDemo::Feed(*controller, true, 290);
    controller->SelectGraphView("ECD and PID");
    showPage();
    QApplication::processEvents();
    bool ok = save(frame.grab(), dir + QStringLiteral("/instrument-run.png"));
    // The same run finished: its peaks labelled and listed.
    InstrumentDemo::Feed(*controller, true, InstrumentDemo::kRunSeconds);
    QApplication::processEvents();
    ok = save(frame.grab(), dir + QStringLiteral("/instrument-results.png")) && ok;

    StatusPanel* panel = page.Panel();
    panel->update();
    QApplication::processEvents();
    ok = save(panel->grab(), dir + QStringLiteral("/instrument-status.png")) && ok;

    // An instrument without an ECD says so in its ECD channel's status.
    InstrumentDemo::Feed(*controller, false, InstrumentDemo::kRunSeconds);
    QApplication::processEvents();
    ok = save(panel->grab(), dir + QStringLiteral("/instrument-status-no-ecd.png")) && ok;
    ok = save(frame.grab(), dir + QStringLiteral("/instrument-no-ecd.png")) && ok;

    // Declared before the dialog that uses it, so the link is destroyed after it.
    CSilentInstrumentLink silent;
    CRemotePanelDlg remote(silent, &frame, false);
    remote.show();
    const std::vector<uint8_t> display = DemoDisplay();
    // The image is handed straight to the model, in place of a reply that the silent link will not
    // bring.
    remote.Model().InjectDisplay(display.data(), display.size());
    remote.adjustSize();
    QApplication::processEvents();
    ok = save(remote.grab(), dir + QStringLiteral("/remote-panel.png")) && ok;
    return ok;
}
