// The main window with the program's four pages: the File menu holds one
// "&Print..." whichever page is active, and it prints for that page; a
// command whose state is checked shows its check mark; the application's
// commands stay available on every page.

#include "ScriptedUiServices.h"
#include "TempDir.h"

#include "document/GravikDoc.h"
#include "document/editor/AssayView.h"
#include "link/instrument/InstrumentCommands.h"
#include "link/instrument/RealTimeView.h"
#include "link/instrument/SilentInstrumentLink.h"
#include "link/startup/SettingsStore.h"
#include "review/CompoundView.h"
#include "review/LogView.h"
#include "review/ReviewCommands.h"
#include "shell/MainFrame.h"
#include "shell/ShellCommands.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>

#include <gtest/gtest.h>

namespace {

CQuelFormView* MakePage(int tab)
{
    switch (kPages[static_cast<size_t>(tab)].kind) {
    case PageKindAssay:
        return new CAssayView;
    case PageKindInstrument:
        return new CRealTimeView(std::make_unique<CSilentInstrumentLink>(), nullptr);
    case PageKindLog:
        return new CLogView(kPages[static_cast<size_t>(tab)].templateId);
    default:
        return new CCompoundView(kPages[static_cast<size_t>(tab)].templateId);
    }
}

TEST(PageMenus, OnePrintEntryForWhicheverPageIsActive)
{
    TempDir config;
    CSettingsStore::SetConfigRoots(config.File("user"), config.File("system"));
    ScriptedUiServices ui;
    {
        CGravikDoc doc;
        CMainFrame frame(&doc);
        frame.GetView()->SetPageFactory(MakePage);
        frame.InitialUpdateFrame(false);
        QMenu* file = frame.GetMenu(ShellMenu::File);
        for (int tab = 0; tab < frame.GetView()->GetPageCount(); ++tab) {
            frame.GetView()->tabBar()->setCurrentIndex(tab);
            ASSERT_EQ(frame.GetActivePage(), frame.GetView()->GetPage(tab));
            frame.UpdateMenu(file);
            int prints = 0;
            QAction* print = nullptr;
            for (QAction* action : file->actions()) {
                if (action->isVisible() && action->text() == QStringLiteral("&Print...")) {
                    ++prints;
                    print = action;
                }
            }
            EXPECT_EQ(prints, 1) << kPages[static_cast<size_t>(tab)].caption;
            ASSERT_NE(print, nullptr);
            // The one entry is the active page's: the review of compounds has
            // no analysis to print, the others take it.
            int enabled = 0, checked = 0;
            EXPECT_EQ(frame.GetActivePage()->GetCommandState(ShellCommand::FilePrint, &enabled, &checked), 1)
                << kPages[static_cast<size_t>(tab)].caption;
        }
    }
    CSettingsStore::ResetConfigRoots();
}

// Every command of the menus (sub-menus too) whose state is checked: it must
// be checkable and show its check mark. Returns how many were checked.
int ExpectCheckMarks(CMainFrame& frame, const char* page)
{
    int checkedCount = 0;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->menu()) {
                walk(action->menu());
                continue;
            }
            const int id = action->data().toInt();
            int enabled = 0, checked = 0;
            if (!id || !frame.GetCommandState(id, &enabled, &checked) || !checked)
                continue;
            ++checkedCount;
            EXPECT_TRUE(action->isCheckable()) << page << ": " << action->text().toStdString();
            EXPECT_TRUE(action->isChecked()) << page << ": " << action->text().toStdString();
        }
    };
    for (QAction* top : frame.menuBar()->actions()) {
        if (QMenu* menu = top->menu()) {
            frame.UpdateMenu(menu);
            walk(menu);
        }
    }
    return checkedCount;
}

TEST(PageMenus, CheckedCommandsShowCheckMarksAndServiceIsOnEveryPage)
{
    TempDir config;
    CSettingsStore::SetConfigRoots(config.File("user"), config.File("system"));
    ScriptedUiServices ui;
    {
        CGravikDoc doc;
        CMainFrame frame(&doc);
        frame.GetView()->SetPageFactory(MakePage);
        frame.InitialUpdateFrame(false);
        for (int tab = 0; tab < frame.GetView()->GetPageCount(); ++tab) {
            const char* page = kPages[static_cast<size_t>(tab)].caption;
            frame.GetView()->tabBar()->setCurrentIndex(tab);
            ExpectCheckMarks(frame, page);
            const int kind = kPages[static_cast<size_t>(tab)].kind;
            if (kind == PageKindLog || kind == PageKindCompound) {
                // Auto update both ways; the log page's label mode is checked
                // even before an analysis is loaded.
                const int before = ExpectCheckMarks(frame, page);
                ASSERT_EQ(frame.OnCommand(ReviewCommand::AutoUpdate), 1) << page;
                EXPECT_NE(ExpectCheckMarks(frame, page), before) << page;
                frame.OnCommand(ReviewCommand::AutoUpdate);
                if (kind == PageKindLog)
                    EXPECT_GE(before, 1) << "a label mode";
            }

            // "Se&rvice..." is the application's: enabled here too, and it
            // shows the remote panel.
            QMenu* communications = frame.GetMenu(ShellMenu::Communications);
            frame.UpdateMenu(communications);
            QAction* service = frame.FindCommand(InstrumentCommand::Service);
            ASSERT_NE(service, nullptr);
            EXPECT_TRUE(service->isEnabled()) << page;
            EXPECT_EQ(frame.OnCommand(InstrumentCommand::Service), 1) << page;
            QWidget* panel = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowTitle() == QStringLiteral("Instrument Remote Control"))
                    panel = w;
            ASSERT_NE(panel, nullptr) << page;
            panel->close();
        }
    }
    CSettingsStore::ResetConfigRoots();
}

} // namespace
