/*
 * Drives the live review pages through a fixed set of selections and grabs the whole frame after
 * each. Pages are recognised by type rather than by tab number, pointed at the demonstration
 * directory, photographed, and sent back to the directory they had. Results are joined as
 * Save(...) && ok, so a failed picture does not stop the later ones from being taken.
 */
#include "pictures/ReviewScreenshots.h"

#include "graph/GraphWindow.h"
#include "review/CompoundView.h"
#include "review/LogView.h"
#include "review/ReviewListCtrl.h"
#include "shell/GravikView.h"

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QPixmap>

#include <cstdio>

bool SaveReviewScreenshots(
    QWidget* frame, CGravikView* view, const QString& dataDir, const QString& outDir, const ScreenshotSaver& saver)
{
    // Pending events are handled first, so that the layout and paint work caused by the last
    // change is done before the grab.
    const auto Save = [&saver](QWidget* widget, const QString& file) {
        QApplication::processEvents();
        return saver(widget->grab(), file);
    };
    bool ok = true;
    // Room for the lists and the graph side by side.
    const QSize fitted = frame->size();
    // expandedTo takes the larger of each dimension: 1000 x 900 becomes 1280 x 900.
    frame->resize(fitted.expandedTo(QSize(1280, 800)));
    for (int tab = 0; tab < view->GetPageCount(); ++tab) {
        if (auto* log = dynamic_cast<CLogView*>(view->GetPage(tab))) {
            view->setCurrentIndex(tab);
            const CString home = log->GetCurrentDirectory();
            // Turned off before the directory changes, so that the temporary path is not stored as
            // the user's choice.
            log->SetSettingsWritable(false);
            log->ChangeDirectory(dataDir.toStdString());
            log->findChild<ReviewListCtrl*>(QStringLiteral("listing"))->SelectRow(1);
            ok = Save(frame, outDir + QStringLiteral("/review-log.png")) && ok;
            log->ChoosePane(CLogView::PaneResults);
            ok = Save(frame, outDir + QStringLiteral("/review-log-results.png")) && ok;
            // Three analyses of the same detector over each other, shifted apart.
            ReviewListCtrl* list = log->findChild<ReviewListCtrl*>(QStringLiteral("listing"));
            list->selectionModel()->select(QItemSelection(list->model()->index(0, 0), list->model()->index(2, 0)),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
            log->SetOverlayOffset(true);
            // Fitted to the peaks, with room above them for the legend.
            if (GraphWindow* graph = log->GetActiveGraph()) {
                graph->Normalize();
                const CFRect fit = graph->GetView();
                // Only the top moves: a view from 0 to 10 becomes 0 to 16.
                graph->SetView(fit.left, fit.bottom + (fit.top - fit.bottom) * 1.6f, fit.right, fit.bottom);
            }
            ok = Save(frame, outDir + QStringLiteral("/review-log-overlay.png")) && ok;
            log->SetOverlayOffset(false);
            log->ChangeDirectory(home);
        }
        if (auto* compound = dynamic_cast<CCompoundView*>(view->GetPage(tab))) {
            view->setCurrentIndex(tab);
            const CString home = compound->GetCurrentDirectory();
            compound->SetSettingsWritable(false);
            compound->ChangeDirectory(dataDir.toStdString());
            ReviewListCtrl* files = compound->findChild<ReviewListCtrl*>(QStringLiteral("fileList"));
            // Rows 0 to 7 over columns 0 to 9; the corner must exist in the model, since an index
            // outside it is invalid.
            files->selectionModel()->select(QItemSelection(files->model()->index(0, 0), files->model()->index(7, 9)),
                QItemSelectionModel::ClearAndSelect);
            compound->BuildCompoundList();
            // The name has to be one that WriteReviewDemoData gives its peaks.
            compound->ChooseCompound("Benzene");
            compound->findChild<ReviewListCtrl*>(QStringLiteral("historyList"))->SelectRow(3);
            ok = Save(frame, outDir + QStringLiteral("/review-compound.png")) && ok;
            compound->ChangeDirectory(home);
        }
    }
    view->setCurrentIndex(0);
    frame->resize(fitted);
    return ok;
}
