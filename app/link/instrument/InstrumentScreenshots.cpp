/*
 * Feeds demo data to the page's controller and saves four pictures: the frame and the status
 * panel, first with an ECD and then without. Without a controller it returns false before anything
 * is saved.
 */
#include "link/instrument/InstrumentScreenshots.h"

#include "link/instrument/InstrumentDemo.h"
#include "link/instrument/RealTimeController.h"
#include "link/instrument/RealTimeView.h"
#include "link/instrument/StatusPanel.h"

#include <QApplication>
#include <QPixmap>

bool SaveInstrumentScreenshots(QWidget& frame, CRealTimeView& page, const std::function<void()>& showPage,
    const std::function<bool(const QPixmap&, const QString&)>& save, const QString& dir)
{
    CRealTimeController* controller = page.Controller();
    if (!controller)
        return false;
    InstrumentDemo::Feed(*controller, true, 290);
    controller->SelectGraphView("ECD and PID");
    showPage();
    // Handles the events waiting after the feed and the page change, so that the grab shows their
    // result.
    QApplication::processEvents();
    bool ok = save(frame.grab(), dir + QStringLiteral("/instrument-run.png"));

    StatusPanel* panel = page.Panel();
    panel->update();
    QApplication::processEvents();
    // Calling save before testing ok means one failure doesn't keep the later pictures from being
    // saved, yet the result stays false.
    ok = save(panel->grab(), dir + QStringLiteral("/instrument-status.png")) && ok;

    // An instrument without an ECD says so in its ECD channel's status.
    InstrumentDemo::Feed(*controller, false, 290);
    QApplication::processEvents();
    ok = save(panel->grab(), dir + QStringLiteral("/instrument-status-no-ecd.png")) && ok;
    ok = save(frame.grab(), dir + QStringLiteral("/instrument-no-ecd.png")) && ok;
    return ok;
}
