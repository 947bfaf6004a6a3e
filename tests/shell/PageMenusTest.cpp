// The main window with the program's four pages: the File menu holds one
// "&Print..." whichever page is active, and it prints for that page.

#include "ScriptedUiServices.h"
#include "TempDir.h"

#include "document/GravikDoc.h"
#include "document/editor/AssayView.h"
#include "link/instrument/RealTimeView.h"
#include "link/startup/SettingsStore.h"
#include "review/CompoundView.h"
#include "review/LogView.h"
#include "shell/MainFrame.h"
#include "shell/ShellCommands.h"

#include <QMenu>
#include <QTabBar>

#include <gtest/gtest.h>

namespace {

CQuelFormView* MakePage(int tab)
{
    switch (kPages[static_cast<size_t>(tab)].kind) {
    case PageKindAssay:
        return new CAssayView;
    case PageKindInstrument:
        return new CRealTimeView;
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

} // namespace
