/*
 * Fills the open document with the demo assay and writes PNG pictures of the main window and of
 * the Assay page's dialogs into one directory. The fill comes first because the page and several
 * dialogs take their contents from that document. Most windows are grabbed directly, while wizard
 * questions, which block in their own event loop, are caught by a timer. A picture that fails does
 * not stop the rest; it only turns the combined result false.
 */
#include "pictures/AssayScreenshots.h"

#include "dialogs/IntMethodDlg.h"
#include "document/GravikDoc.h"
#include "document/editor/AddCompoundDlg.h"
#include "document/editor/AssayPropertySheet.h"
#include "document/editor/AssayView.h"
#include "document/editor/AssayWizardDlgs.h"
#include "document/editor/InjectDlg.h"
#include "document/editor/MethodDlg.h"
#include "document/editor/TransferPopup.h"
#include "document/editor/UpdateCompoundDlg.h"
#include "pictures/DemoAssay.h"
#include "shell/GravikView.h"
#include "shell/MainFrame.h"
#include "shell/QtAppShell.h"

#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "pictures/Screenshots.h"
#include <cstdio>

#include <QFile>

#include <functional>

namespace {

bool SavePicture(QWidget& widget, const QString& file)
{
    // A dialog that was never shown has neither its final style nor its size, so both are settled
    // before the grab. A visible widget, such as the resized main window, keeps the size it has.
    widget.ensurePolished();
    if (!widget.isVisible())
        widget.adjustSize();
    return SaveScreenshotPicture(widget.grab(), QFile::encodeName(file).toStdString());
}

// Runs show, which opens a modal dialog, and takes the dialog's picture as
// soon as it is up; the dialog is then cancelled.
bool SaveModal(const std::function<void()>& show, const QString& file)
{
    bool saved = false;
    auto* poll = new QTimer;
    poll->setInterval(10);
    int tries = 0;
    // The call to show blocks until the dialog closes, so the picture has to be taken from inside
    // the dialog's own event loop, where this timer still fires. The captured locals stay valid
    // because the timer is deleted before the function returns. With no dialog up, the 501st tick
    // gives up, after about five seconds.
    QObject::connect(poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            poll->stop();
            saved = SavePicture(*dialog, file);
            // Closing the dialog is what lets show return, so it must follow the picture.
            dialog->reject();
        } else if (++tries > 500) {
            poll->stop();
        }
    });
    poll->start();
    show();
    // If show returned without opening a dialog, the timer is still running here and saved is
    // still false.
    poll->stop();
    delete poll;
    return saved;
}

} // namespace

bool SaveAssayScreenshots(CQtAppShell& shell, const QString& dir)
{
    CMainFrame* frame = shell.GetMainFrame();
    auto* document = dynamic_cast<CGravikDoc*>(shell.GetDocument());
    if (!frame || !document)
        return false;
    CGravikView* view = frame->GetView();
    auto* page = qobject_cast<CAssayView*>(view->GetPage(0));
    if (!page)
        return false;

    DemoAssay::Fill(*document);
    view->setCurrentIndex(0);
    // The fill went to the document directly; the page has to list the compounds before Toluene
    // can be looked up in its tree.
    page->RefreshPage();
    const QList<QTreeWidgetItem*> toluene
        = page->findChild<QTreeWidget*>()->findItems(QStringLiteral("Toluene"), Qt::MatchExactly);
    if (!toluene.isEmpty())
        page->findChild<QTreeWidget*>()->setCurrentItem(toluene.front());
    const QSize size = frame->size();
    frame->resize(1100, 780);
    QApplication::processEvents();
    bool ok = SavePicture(*frame, dir + QStringLiteral("/assay-page.png"));

    // The calibration statistics of a three-level quadratic curve whose middle
    // level lies outside a tightened limit.
    const int toluenePosition = document->FindCompound("Toluene");
    if (toluenePosition >= 0) {
        // Copies, not references: the entry and the limits are overwritten below and put back from
        // these after the picture.
        const CLibraryCompound kept = document->GetCompound(toluenePosition);
        const CQcLimits keptLimits = document->GetAssay().GetQcLimits();
        CLibraryCompound curve = kept;
        curve.RemoveAll();
        // The outer points share the ratio 100/10 = 1000/100 = 10, while the middle one has 520/50
        // = 10.4, 4 percent off, so it stands out against the other two.
        curve.AddFitPoint(100, 10);
        curve.AddFitPoint(520, 50);
        curve.AddFitPoint(1000, 100);
        curve.SetFitType(FitQuadratic);
        document->UpdateCompound(toluenePosition, curve);
        CQcLimits limits;
        limits.pointErrorMax = 2.5f;
        document->GetAssay().SetQcLimits(limits);
        page->ShowCompound("Toluene");
        QApplication::processEvents();
        // The save stands to the left of && so that it runs even when an earlier picture failed.
        ok = SavePicture(*frame, dir + QStringLiteral("/assay-calibration-statistics.png")) && ok;
        document->GetAssay().SetQcLimits(keptLimits);
        // The position is looked up again by name, so the restore does not rely on the compound
        // having kept its place through the update.
        document->UpdateCompound(document->FindCompound("Toluene"), kept);
        page->ShowCompound("Toluene");
    }
    frame->resize(size);

    const CString list = "A - PID";
    // The dialogs from here to the property sheet are built but never shown; SavePicture gives
    // them their size.
    CMethodDlg method(list, document->GetMethod(), frame);
    ok = SavePicture(method, dir + QStringLiteral("/assay-method.png")) && ok;
    CInjectDlg inject(list, document->GetMethod(), frame);
    ok = SavePicture(inject, dir + QStringLiteral("/assay-inject.png")) && ok;
    CIntMethodDlg intMethod(list, document->GetIntMethod(), frame);
    ok = SavePicture(intMethod, dir + QStringLiteral("/assay-integration-method.png")) && ok;
    std::vector<CLibraryCompound> candidates;
    for (const CLibraryCompound& reference : document->GetRefLibrary(CGravikDoc::kDetectorPID, 0))
        candidates.push_back(reference);
    CAddCompoundDlg add(candidates, 6, frame);
    ok = SavePicture(add, dir + QStringLiteral("/assay-add-compound.png")) && ok;
    CUpdateCompoundDlg update("Toluene", 2, 100.0f, frame);
    ok = SavePicture(update, dir + QStringLiteral("/assay-update-compound.png")) && ok;
    CAssayPropertySheet::Values values;
    values.notes = document->GetNotes();
    values.serialNumber = document->GetSerialNumber();
    values.refLibWindow = document->GetRefLibWindow();
    values.wizardWindow = document->GetWizardWindow();
    CAssayPropertySheet sheet(values, frame);
    // One picture per tab, numbered from 1: index 0 becomes assay-properties-1.png.
    for (int i = 0; i < sheet.Pages()->count(); ++i) {
        sheet.Pages()->setCurrentIndex(i);
        ok = SavePicture(sheet, dir + QStringLiteral("/assay-properties-%1.png").arg(i + 1)) && ok;
    }
    CAssayWizardDlgs wizard(frame);
    ok = SaveModal([&] { wizard.ShowNotes(document->GetNotes()); }, dir + QStringLiteral("/assay-wizard-1.png")) && ok;
    ok = SaveModal([&] { wizard.AskCoElution(2, "m-Xylene", "p-Xylene"); },
             dir + QStringLiteral("/assay-wizard-coelution.png"))
        && ok;
    // The popup's callback reads this variable by reference, so lowering it between two ticks made
    // by hand imitates a queue shrinking from 4000 to 1500 without a transfer.
    int queued = 4000;
    CTransferPopup popup([&queued] { return queued; }, [] {}, frame);
    popup.OnTimer();
    queued = 1500;
    popup.OnTimer();
    ok = SavePicture(popup, dir + QStringLiteral("/assay-transfer.png")) && ok;
    return ok;
}
