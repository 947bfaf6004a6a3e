// The main window, the tabbed view and the page base, driven through the
// real widgets with a fake document.

#include "FakeFrameDocument.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"
#include "graph/GraphCommands.h"
#include "graph/GraphWindow.h"
#include "link/startup/GravikApp.h"
#include "link/startup/LinkControl.h"
#include "link/startup/SettingsStore.h"
#include "shell/ComSetupDlg.h"
#include "shell/CommandMenus.h"
#include "shell/MainFrame.h"
#include "shell/QtAppShell.h"
#include "shell/QtUiServices.h"
#include "shell/QuelFormView.h"
#include "shell/ShellCommands.h"
#include "shell/SplashWnd.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the main frame, its tabbed view and the pages through real clicks, keys, menu actions and
// dialogs, with a fake document and a recording link behind them. The fixture's page factory keeps
// a pointer to each page, so a test can make it refuse or fail and read its counters afterwards.
// Later tests start the application object with settings under a temporary directory, or let real
// message boxes open over a splash. Answers to modal dialogs are queued on timers before the
// blocking call, since the test gets control back only when the dialog closes.
constexpr int kStartCommand = 40001; // a page command of a menu of its own

// A page that answers as its accept and failCreate switches say and counts what is asked of it.
// Commands other than its own go on to the base class.
class TestPage : public CQuelFormView
{
public:
    explicit TestPage(int templateId)
        : CQuelFormView(templateId)
    { }

    int Create(QWidget* parent, const QRect& rect, int childId, IFrameDocument* document) override
    {
        // Returning 0 without calling the base class leaves a page object that exists but was
        // never set up, which is the case the view has to report.
        return failCreate ? 0 : CQuelFormView::Create(parent, rect, childId, document);
    }
    int CommitPage() override
    {
        ++commits;
        // 0 refuses to leave the page, so the tab change must be undone; 1 lets it go on.
        return accept;
    }
    void OnInitialUpdate() override { ++initialUpdates; }
    void AddCommands(ICommandMenus& menus) override
    {
        ++addCommands;
        menus.AddCommand("&Analyzer", kStartCommand, "S&tart", "Starts a run", QKeySequence("Ctrl+Shift+S"));
    }
    int OnCommand(int id) override
    {
        if (id == kStartCommand) {
            ++starts;
            return 1;
        }
        return CQuelFormView::OnCommand(id);
    }
    int GetCommandState(int id, int* enabled, int* checked) const override
    {
        if (id == kStartCommand) {
            *enabled = 1;
            *checked = 0;
            // 1 means the command is known here and both outputs are set; the state itself is in
            // *enabled and *checked.
            return 1;
        }
        return CQuelFormView::GetCommandState(id, enabled, checked);
    }
    GraphWindow* GetActiveGraph() const override { return graph; }

    int accept = 1;
    bool failCreate = false;
    int commits = 0;
    int initialUpdates = 0;
    int addCommands = 0;
    int starts = 0;
    GraphWindow* graph = nullptr;
};

class ShellTest : public testing::Test
{
protected:
    // Makes the frame; prepare(tab, page) may change a page before it is created.
    void MakeFrame(std::function<void(int, TestPage*)> prepare = {})
    {
        frame = std::make_unique<CMainFrame>(&document);
        // The tests index pages by tab number, which relies on the factory being called once per
        // tab in ascending order.
        frame->GetView()->SetPageFactory([this, prepare](int tab) {
            auto* page = new TestPage(kPages[static_cast<size_t>(tab)].templateId);
            page->SetPageTitle(QuelFormat("%s page", kPages[static_cast<size_t>(tab)].caption));
            pages.push_back(page);
            // Runs before the page is handed to the view, so a failCreate, design size or graph
            // set here is in place when Create is called.
            if (prepare)
                prepare(tab, page);
            return page;
        });
        // The factory has to be set by now, because this call makes the pages.
        frame->InitialUpdateFrame(false);
        // A fixed screen size keeps the layout independent of the machine the tests run on.
        frame->GetView()->FitFrame(QSize(1600, 1200));
        frame->show();
        // Mouse clicks and visibility checks in the tests need a window that is really on the
        // screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }

    CGravikView* View() const { return frame->GetView(); }

    void ClickTab(int tab)
    {
        QTabBar* bar = View()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
    }

    // The title is compared with its ampersand, as in "&View"; the result is null when no menu has
    // it.
    QMenu* Menu(const char* title) const
    {
        for (QAction* action : frame->menuBar()->actions())
            if (action->menu() && action->text() == QString::fromLatin1(title))
                return action->menu();
        return nullptr;
    }

    QStringList MenuTitles() const
    {
        QStringList titles;
        for (QAction* action : frame->menuBar()->actions())
            titles << action->text();
        return titles;
    }

    // Enabled state of a command as its menu shows it.
    bool Enabled(int id)
    {
        QAction* action = frame->FindCommand(id);
        // An action's state is brought up to date only when its menu is updated, so this must come
        // before isEnabled. The menu is found as the action's parent.
        frame->UpdateMenu(qobject_cast<QMenu*>(action->parent()));
        return action->isEnabled();
    }

    // Members are destroyed in reverse order, so the frame goes first while the document it points
    // to and the services still exist.
    ScriptedUiServices ui;
    FakeFrameDocument document;
    std::unique_ptr<CMainFrame> frame;
    // Not owned: the view is the pages' parent, so the pointers are good only as long as the frame
    // lives.
    std::vector<TestPage*> pages;
};

TEST_F(ShellTest, InitialUpdateMakesTheFourPagesAndShowsTheFirst)
{
    MakeFrame();
    CGravikView* view = View();
    ASSERT_EQ(view->count(), 4);
    ASSERT_EQ(view->GetPageCount(), 4);
    const char* captions[] = { "Assay", "Instrument", "Log Review", "Compound Review" };
    const int kinds[] = { PageKindAssay, PageKindInstrument, PageKindLog, PageKindCompound };
    // Not in ascending order: the instrument page on tab 1 has template 132 and the log page on
    // tab 2 has 131, while the child ids below do run with the tab, 333 to 336.
    const int templates[] = { 130, 132, 131, 133 };
    for (int tab = 0; tab < 4; ++tab) {
        SCOPED_TRACE(tab);
        CQuelFormView* page = view->GetPage(tab);
        EXPECT_EQ(view->tabText(tab), QString::fromLatin1(captions[tab]));
        EXPECT_EQ(page->GetPageKind(), kinds[tab]);
        EXPECT_EQ(page->GetTemplateId(), templates[tab]);
        EXPECT_EQ(page->GetChildId(), 333 + tab);
        EXPECT_EQ(page->GetDocument(), &document);
        EXPECT_EQ(page->GetPageFilter(), kPages[static_cast<size_t>(tab)].filter);
        EXPECT_EQ(page->parentWidget(), view);
        EXPECT_EQ(page->isVisible(), tab == 0);
        EXPECT_EQ(pages[static_cast<size_t>(tab)]->initialUpdates, 1);
    }
    EXPECT_EQ(view->GetPage(2)->GetPageFilter(), "Log Review (*.log)|*.log||");
    EXPECT_EQ(view->GetCurrentPage(), view->GetPage(0));
    EXPECT_EQ(frame->GetActivePage(), view->GetPage(0));
    EXPECT_EQ(document.GetActivePage(), view->GetPage(0));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Assay page - Orvane"));
    EXPECT_EQ(view->GetPage(0)->geometry(), view->GetDisplayArea());
    EXPECT_TRUE(ui.messages.empty());
    // A second initial update changes nothing.
    view->OnInitialUpdate();
    EXPECT_EQ(view->count(), 4);
    // "&Analyzer" comes from TestPage::AddCommands. Each page names the same menu, yet it must
    // appear once, between the frame's own menus.
    EXPECT_EQ(MenuTitles(), (QStringList { "&File", "&View", "&Analyzer", "&Communications", "&Help" }));
}

TEST_F(ShellTest, RefusedTabChangeKeepsThePageAndPutsTheTabBack)
{
    MakeFrame();
    CGravikView* view = View();
    pages[0]->accept = 0;
    // Taken after MakeFrame, because showing the first page has already activated it; only a
    // further activation would be wrong.
    const int activations = document.activations;
    ClickTab(2);
    // Exactly one: putting the tab back must not ask the page to commit a second time.
    EXPECT_EQ(pages[0]->commits, 1);
    EXPECT_EQ(view->currentIndex(), 0);
    EXPECT_EQ(view->GetCurrentTab(), 0);
    EXPECT_EQ(view->GetCurrentPage(), pages[0]);
    EXPECT_TRUE(pages[0]->isVisible());
    EXPECT_FALSE(pages[2]->isVisible());
    EXPECT_EQ(document.activations, activations);

    pages[0]->accept = 1;
    document.recent.clear();
    ClickTab(2);
    EXPECT_EQ(view->currentIndex(), 2);
    EXPECT_EQ(view->GetCurrentPage(), pages[2]);
    EXPECT_FALSE(pages[0]->isVisible());
    EXPECT_TRUE(pages[2]->isVisible());
    EXPECT_EQ(pages[2]->geometry(), view->GetDisplayArea());
    EXPECT_EQ(document.GetActivePage(), pages[2]);
    EXPECT_EQ(frame->GetActivePage(), pages[2]);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Log Review page - Orvane"));

    // The caption follows a page whose title changes while it is active.
    pages[2]->SetPageTitle("(/data/RUN1.PID)");
    pages[2]->UpdateDocumentTitle();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("(/data/RUN1.PID) - Orvane"));
}

TEST_F(ShellTest, FrameIsFittedToThePageAndLimitedToTheScreen)
{
    MakeFrame([](int, TestPage* page) { page->SetDesignSize(QSize(900, 700)); });
    CGravikView* view = View();
    // A large screen: the page gets its design size.
    view->FitFrame(QSize(2000, 1500));
    QApplication::processEvents();
    EXPECT_EQ(view->GetCurrentPage()->size(), QSize(900, 700));
    const QSize fitted = frame->frameGeometry().size();
    EXPECT_EQ(view->GetFittedFrameSize(), fitted);
    // The page's 700 plus menu and status bar do not make up the whole height, since the tabs need
    // room as well.
    EXPECT_GT(fitted.height(), 700 + frame->menuBar()->height() + frame->statusBar()->height());

    // A page laid out larger than the current one widens the frame for all.
    pages[3]->SetDesignSize(QSize(1000, 640));
    view->FitFrame(QSize(2000, 1500));
    QApplication::processEvents();
    // Width and height are each the largest of all pages: max(900, 1000) = 1000 and max(700, 640)
    // = 700, though no single page has that size.
    EXPECT_EQ(view->GetCurrentPage()->size(), QSize(1000, 700));

    // A small screen: the frame keeps within it and does not move.
    const QPoint position = frame->pos();
    view->FitFrame(QSize(640, 480));
    QApplication::processEvents();
    // The limit holds for the frame with its window border, so the page gets only what is left and
    // falls below its design size.
    EXPECT_EQ(frame->frameGeometry().size(), QSize(640, 480));
    EXPECT_EQ(frame->pos(), position);
    EXPECT_EQ(view->GetCurrentPage()->geometry(), view->GetDisplayArea());
}

TEST_F(ShellTest, PageThatCannotBeCreatedIsReportedAndTheOthersAreMade)
{
    MakeFrame([](int tab, TestPage* page) { page->failCreate = tab == 1; });
    CGravikView* view = View();
    // One message for the one failed page; the loop over the tabs goes on after it.
    EXPECT_EQ(ui.Texts(), (std::vector<CString> { "Could not create view!" }));
    EXPECT_EQ(view->count(), 4);
    // Filter, commands and initial update are given only to a page that was created, so page 1 has
    // none of them although its tab stays.
    EXPECT_EQ(pages[1]->GetPageFilter(), "");
    EXPECT_EQ(pages[1]->addCommands, 0);
    EXPECT_EQ(pages[1]->initialUpdates, 0);
    EXPECT_EQ(pages[2]->GetPageFilter(), kPages[2].filter);
    EXPECT_EQ(pages[3]->initialUpdates, 1);
    // Its tab can still be chosen.
    ClickTab(1);
    EXPECT_EQ(view->GetCurrentPage(), pages[1]);
    EXPECT_EQ(document.GetActivePage(), pages[1]);
}

TEST_F(ShellTest, CommandsFollowTheActivePage)
{
    MakeFrame([](int tab, TestPage* page) {
        if (tab == 1) {
            // The page is the graph's parent and so deletes it; AttachGraph then makes the page
            // use it.
            page->graph = new GraphWindow(page);
            page->AttachGraph(page->graph);
        }
    });
    using namespace ShellCommand;
    // Availability from the document by page kind.
    EXPECT_TRUE(Enabled(FileNew));
    EXPECT_TRUE(Enabled(FileOpen));
    EXPECT_TRUE(Enabled(FileSave));
    ClickTab(2); // log page
    EXPECT_FALSE(Enabled(FileNew));
    EXPECT_FALSE(Enabled(FileSave));
    EXPECT_FALSE(Enabled(FileSaveAs));
    // A command disabled for the active page returns 0 and does not reach the document. The list
    // checked below holds "SaveAs" alone, which proves it.
    EXPECT_EQ(frame->OnCommand(FileSave), 0);
    ClickTab(1); // instrument page
    EXPECT_TRUE(Enabled(FileSaveAs));
    frame->FindCommand(FileSaveAs)->trigger();
    EXPECT_EQ(document.commands, (std::vector<std::string> { "SaveAs" }));

    // The page's own command goes to it.
    QTest::keyClick(frame.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pages[1]->starts, 1);
    EXPECT_EQ(pages[0]->starts, 0);

    // The graph's View menu commands are shown for the page with a graph and reach its graph.
    QMenu* view = Menu("&View");
    ASSERT_NE(view, nullptr);
    QAction* grid = frame->FindCommand(GraphCommand::Grid);
    ASSERT_EQ(grid, nullptr); // graph items belong to the graph, not the frame's table
    // The graph's items are found by the command id kept in their data, as FindCommand does not
    // know them.
    for (QAction* action : view->actions())
        if (action->data().toInt() == GraphCommand::Grid)
            grid = action;
    ASSERT_NE(grid, nullptr);
    frame->UpdateMenu(view);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_TRUE(grid->isChecked());
    grid->trigger();
    EXPECT_FALSE(pages[1]->graph->IsGridOn());
    // The graph's popup menu routes through the main window too.
    pages[1]->graph->PopupMenu();
    // Sent straight to the frame this time, and it switches the grid that was just turned off back
    // on.
    EXPECT_EQ(frame->OnCommand(GraphCommand::Grid), 1);
    EXPECT_TRUE(pages[1]->graph->IsGridOn());
    ClickTab(3);
    frame->UpdateMenu(view);
    EXPECT_FALSE(grid->isVisible());
    // Page 3 has no graph, so nothing takes the command and 0 comes back; its menu item is hidden
    // for the same reason.
    EXPECT_EQ(frame->OnCommand(GraphCommand::Grid), 0);
}

TEST_F(ShellTest, RecentAndDroppedFilesAreOpenedThroughTheDocument)
{
    document.recent = { "/data/a.app", "/data/b&c.app" };
    MakeFrame();
    QMenu* file = Menu("&File");
    frame->UpdateMenu(file);
    QAction* second = frame->FindCommand(ShellCommand::FileMru1 + 1);
    // The second entry gets the digit 2 as its shortcut key. The "&" in the file name is doubled
    // because Qt would otherwise read it as a shortcut mark and not show it.
    EXPECT_EQ(second->text(), QStringLiteral("&2 /data/b&&c.app"));
    EXPECT_TRUE(second->isVisible());
    // There are two recent files, so the third entry exists in the menu but stays hidden.
    EXPECT_FALSE(frame->FindCommand(ShellCommand::FileMru1 + 2)->isVisible());
    second->trigger();
    // The path has its single "&" again, so it must not be taken from the menu text.
    EXPECT_EQ(document.opened, (std::vector<CString> { "/data/b&c.app" }));

    TempDir dir;
    QMimeData data;
    // Three URLs, of which the web address is no local file. It must be skipped without stopping
    // the two around it, so the drop adds two paths in their order.
    data.setUrls({ QUrl::fromLocalFile(QString::fromStdString(dir.File("run1.pid"))),
        QUrl(QStringLiteral("https://example.org/x.app")),
        QUrl::fromLocalFile(QString::fromStdString(dir.File("s.app"))) });
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame.get(), &drop);
    EXPECT_EQ(document.opened,
        (std::vector<CString> { "/data/b&c.app", dir.File("run1.pid").c_str(), dir.File("s.app").c_str() }));
}

TEST_F(ShellTest, CloseAsksTheDocument)
{
    MakeFrame();
    QSignalSpy closed(frame.get(), &CMainFrame::Closed);
    document.canClose = false;
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(closed.count(), 0);
    document.canClose = true;
    // Exit takes the same way as closing the window: it asks the document first, and Closed is
    // emitted only when the answer is yes.
    frame->OnCommand(ShellCommand::AppExit);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(closed.count(), 1);
    // One question for each attempt, the refused one and the granted one.
    EXPECT_EQ(document.closeQuestions, 2);
}

TEST_F(ShellTest, StatusBarHasFourPanesAndCanBeHidden)
{
    MakeFrame();
    EXPECT_EQ(frame->GetPaneText(0), QStringLiteral("Ready"));
    for (int pane = 1; pane <= 3; ++pane) {
        const QString text = frame->GetPaneText(pane);
        // These panes show the state of the keyboard's lock keys, which the test does not control,
        // so either blank or the label is right. Pane 1 goes with index 0, "CAP".
        EXPECT_TRUE(text.isEmpty() || text == QStringList({ "CAP", "NUM", "SCRL" })[pane - 1]) << pane;
    }
    QAction* item = frame->FindCommand(ShellCommand::ViewStatusBar);
    frame->UpdateMenu(Menu("&View"));
    EXPECT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_FALSE(frame->statusBar()->isVisible());
    // The check mark is stale after the trigger until the menu is updated again.
    frame->UpdateMenu(Menu("&View"));
    EXPECT_FALSE(item->isChecked());
}

TEST_F(ShellTest, CommandsArrivingDuringAPumpAreDropped)
{
    MakeFrame();
    // The queued call waits in the event queue until PumpMessage delivers it, so the command
    // arrives while the pump is running.
    QMetaObject::invokeMethod(
        frame.get(), [this]() { frame->OnCommand(ShellCommand::FileSave); }, Qt::QueuedConnection);
    CQuelFormView::PumpMessage();
    // Gives a command that was merely put off a chance to run, so the empty list means it was
    // really dropped.
    QApplication::processEvents();
    EXPECT_TRUE(document.commands.empty());
    // The same command works once the pump is over, so the block does not outlast it.
    EXPECT_EQ(frame->OnCommand(ShellCommand::FileSave), 1);
    EXPECT_EQ(document.commands, (std::vector<std::string> { "Save" }));
}

TEST(QtUiServicesTest, FileFiltersBecomeQtNameFilters)
{
    // The source is caption and pattern pairs split by "|" and ended by "||". The caption is kept
    // and the pattern follows in brackets, in lower and upper case so that both match on
    // case-sensitive file systems: "*.log" gives "*.log *.LOG". Several pairs are joined with
    // ";;".
    EXPECT_EQ(QtUiServices::ToQtFilter(kPages[2].filter), QStringLiteral("Log Review (*.log) (*.log *.LOG)"));
    EXPECT_EQ(QtUiServices::ToQtFilter(kPages[0].filter),
        QStringLiteral("Assay  (*.APP,*.APM) (*.app *.APP *.apm *.APM);;ECD Samples (*.ECD) (*.ecd *.ECD);;"
                       "PID Samples(*.PID) (*.pid *.PID);;All Samples (*.PID,*.ECD) (*.pid *.PID *.ecd *.ECD)"));
    EXPECT_EQ(QtUiServices::ToQtFilter(""), QString());
}

// The real Com Setup dialog opened by the application object.
class RecordingLink : public ILinkControl
{
public:
    int BeginCommunications(const CString& port, int baud) override
    {
        // Recorded before the result is returned, so failed attempts show up in calls too.
        calls.push_back(QuelFormat("begin %s %i", port.c_str(), baud));
        return beginResult;
    }
    CString LastError() const override { return beginResult ? CString() : CString("No such file or directory"); }
    // What BeginCommunications returns; 0 also makes LastError give a reason.
    int beginResult = 1;
    int EndCommunications() override
    {
        calls.push_back("end");
        return 1;
    }
    int HangUp() override { return 1; }
    std::vector<std::string> calls;
};

TEST(ComSetupDialogTest, SelectsTheCurrentPortAndReopensAt9600)
{
    TempDir dir;
    CSettingsStore::SetConfigRoots(dir.File("user"), dir.File("system"));
    ScriptedUiServices ui;
    // The settings must be written before InitInstance, which takes the port from them.
    CSettingsStore().WriteString(CSettingsStore::RootKey, "Port", "COM3");
    CSettingsStore().WriteString(CSettingsStore::RootKey, "Baud", "19200");
    RecordingLink link;
    CGravikApp app;
    app.SetLinkControl(&link);
    CQtAppShell shell(app, []() { return std::make_unique<FakeFrameDocument>(); });
    shell.SetShowFrame(false);
    ASSERT_EQ(app.InitInstance(CAppCommandLine::Parse({}), shell), 1);
    ASSERT_NE(shell.GetMainFrame(), nullptr);
    // The application's commands are in the frame's menus.
    EXPECT_NE(shell.GetMainFrame()->FindCommand(ShellCommand::ComSetup), nullptr);
    EXPECT_NE(shell.GetMainFrame()->FindCommand(ShellCommand::AppAbout), nullptr);

    QString shownTitle;
    QString shownPort;
    // Fires inside the dialog's event loop, started by the OnCommand call below. The captured
    // locals are still alive then because that call blocks.
    QTimer::singleShot(0, [&]() {
        auto* dialog = qobject_cast<CComSetupDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shownTitle = dialog->windowTitle();
        shownPort = dialog->GetPortList()->currentText();
        dialog->GetPortList()->setCurrentIndex(dialog->GetPortList()->findText(QStringLiteral("COM5")));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // Drops what start-up recorded, leaving only the calls made through the dialog.
    link.calls.clear();
    shell.GetMainFrame()->OnCommand(ShellCommand::ComSetup);
    EXPECT_EQ(shownTitle, QStringLiteral("Com Setup"));
    EXPECT_EQ(shownPort, QStringLiteral("COM3"));
    EXPECT_EQ(app.GetPort(), "COM5");
    // The old port is closed before the new one is opened, and the speed is 9600 although 19200
    // was stored.
    EXPECT_EQ(link.calls, (std::vector<std::string> { "end", "begin COM5 9600" }));
    shell.DestroyMainWindow();
    app.ExitInstance();
    CSettingsStore::ResetConfigRoots();
}

TEST(ComSetupDialogTest, NoEntrySelectedForAPortNotListed)
{
    CComSetupDlg dialog;
    // -1 selects nothing: the box shows no text and GetPort is empty rather than falling back to
    // the first entry.
    dialog.SetEntries({ "COM1", "COM2" }, -1);
    EXPECT_EQ(dialog.GetSelection(), -1);
    EXPECT_EQ(dialog.GetPortList()->currentText(), QString());
    EXPECT_EQ(dialog.GetPort(), "");
    dialog.SetEntries({ "COM1", "COM2" }, 1);
    EXPECT_EQ(dialog.GetSelection(), 1);
    EXPECT_EQ(dialog.GetPort(), "COM2");
}

TEST(ComSetupDialogTest, TypedDevicePathIsTakenAndAFailedOpenIsReportedWithItsReason)
{
    TempDir dir;
    CSettingsStore::SetConfigRoots(dir.File("user"), dir.File("system"));
    ScriptedUiServices ui;
    RecordingLink link;
    CGravikApp app;
    app.SetLinkControl(&link);
    CQtAppShell shell(app, []() { return std::make_unique<FakeFrameDocument>(); });
    shell.SetShowFrame(false);
    ASSERT_EQ(app.InitInstance(CAppCommandLine::Parse({ "--port", "/tmp/orvane-sim-link" }), shell), 1);

    QStringList shown;
    QTimer::singleShot(0, [&]() {
        auto* dialog = qobject_cast<CComSetupDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QComboBox* list = dialog->GetPortList();
        for (int i = 0; i < list->count(); ++i)
            shown << list->itemText(i);
        // Typing then replaces the current port instead of adding to it. The blanks around the new
        // path are trimmed, as the recorded call shows.
        list->lineEdit()->selectAll();
        QTest::keyClicks(list->lineEdit(), QStringLiteral(" /dev/ttyUSB0 "));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // Set after InitInstance, so the open at start-up succeeds and only the one from the dialog
    // fails.
    link.beginResult = 0;
    link.calls.clear();
    shell.GetMainFrame()->OnCommand(ShellCommand::ComSetup);
    // The device of this run is listed and selected; the typed path is taken.
    EXPECT_EQ(shown.back(), QStringLiteral("/tmp/orvane-sim-link"));
    EXPECT_EQ(link.calls, (std::vector<std::string> { "end", "begin /dev/ttyUSB0 9600" }));
    // The chosen port is kept even though it could not be opened, so the dialog can offer it
    // again.
    EXPECT_EQ(app.GetPort(), "/dev/ttyUSB0");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Could not open communications port!");
    EXPECT_EQ(ui.messages[0].detail, "/dev/ttyUSB0 (No such file or directory)");
    EXPECT_EQ(shell.GetMainFrame()->GetPaneText(0), QStringLiteral("Communications port /dev/ttyUSB0 is not open"));

    // The next time both devices are offered, and the typed one is selected.
    QString current;
    QStringList again;
    QTimer::singleShot(0, [&]() {
        auto* dialog = qobject_cast<CComSetupDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        current = dialog->GetPortList()->currentText();
        for (int i = 0; i < dialog->GetPortList()->count(); ++i)
            again << dialog->GetPortList()->itemText(i);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    shell.GetMainFrame()->OnCommand(ShellCommand::ComSetup);
    EXPECT_EQ(current, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_TRUE(again.contains(QStringLiteral("/tmp/orvane-sim-link")));
    EXPECT_TRUE(again.contains(QStringLiteral("/dev/ttyUSB0")));
    shell.DestroyMainWindow();
    app.ExitInstance();
    CSettingsStore::ResetConfigRoots();
}

} // namespace

// A message shown while the start-up splash is the active window (a file on
// the command line that cannot be opened) must outlive the splash, which
// deletes itself when its time is up.
TEST(QtUiServicesTest, AMessageOutlivesTheSplashThatWasActive)
{
    // The QPointer turns null when the widget is deleted, which the last check of this test relies
    // on.
    QPointer<QWidget> splash = new QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    QApplication::setActiveWindow(splash);
    // A precondition: unless the splash is the active window, the message could not be tied to it
    // and the test would prove nothing.
    ASSERT_EQ(QApplication::activeWindow(), splash.data());

    QtUiServices services;
    bool answered = false;
    // The splash closes at once and the box is answered 50 ms later, so the box has to stay open
    // across the deletion. Were it a child of the splash, it would be destroyed with it and
    // answered would stay false.
    QTimer::singleShot(0, splash, &QWidget::close);
    QTimer::singleShot(50, [&answered] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                answered = true;
                box->button(QMessageBox::Ok)->click();
            }
    });
    services.Show("Could not open file \"X.APP\"!", CString(), IUiServices::Exclamation);
    EXPECT_TRUE(answered);
    QApplication::processEvents();
    EXPECT_TRUE(splash.isNull());
}

namespace {

// Answers every message box that opens, once it has been open for holdMs,
// and records its texts.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(int holdMs)
        : m_holdMs(holdMs)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        // Timers keep running in the event loop of a modal box, so polling works while
        // InitInstance is blocked in one.
        m_poll.start(20);
    }
    QStringList texts, details;
    std::vector<bool> splashAtAnswer; // whether a splash window was still there

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            m_box = nullptr;
            return;
        }
        // A box not seen before restarts the clock, so each one is held for the full time. m_box
        // is a QPointer and turns null with its box, so a later box at the same address still
        // counts as new.
        if (box != m_box) {
            m_box = box;
            m_open.start();
        }
        if (m_open.elapsed() < m_holdMs)
            return;
        // Everything is recorded before the click, because the box may be gone after it.
        texts << box->text();
        details << box->informativeText();
        bool splash = false;
        for (QWidget* top : QApplication::topLevelWidgets())
            splash = splash || qobject_cast<CSplashWnd*>(top);
        splashAtAnswer.push_back(splash);
        m_box = nullptr;
        box->button(QMessageBox::Ok)->click();
    }

    int m_holdMs;
    QTimer m_poll;
    QPointer<QMessageBox> m_box;
    QElapsedTimer m_open;
};

} // namespace

// A start-up message box stays open while the splash times out and deletes
// itself: the box must not go with it.
TEST(StartUpTest, MessageBoxesOutliveTheSplash)
{
    TempDir dir;
    CSettingsStore::SetConfigRoots(dir.File("user"), dir.File("system"));
    const std::string missing = dir.File("no-such-data");
    CSettingsStore().WriteString(CSettingsStore::RootKey, "DataDirectory", missing.c_str());
    QtUiServices services;
    // The services are a local of this test, so the previous ones must be put back before it ends.
    IUiServices* previous = SetUiServices(&services);
    RecordingLink link;
    // Set before InitInstance here, so that the open at start-up itself fails and brings up the
    // second box.
    link.beginResult = 0;
    {
        CGravikApp app;
        app.SetLinkControl(&link);
        CQtAppShell shell(app, []() { return std::make_unique<FakeFrameDocument>(); });
        shell.SetShowFrame(false);
        // Each box is held 400 ms longer than the splash is shown, so the splash times out while
        // the first is open. The answerer must exist before InitInstance, which does not return
        // until both boxes are answered.
        BoxAnswerer answerer(CSplashWnd::kShowMs + 400);
        // Still 1: neither the missing directory nor the closed port stops the start-up.
        ASSERT_EQ(app.InitInstance(CAppCommandLine::Parse({}), shell), 1);
        EXPECT_EQ(answerer.texts,
            (QStringList { QStringLiteral("Data directory does not exist!"),
                QStringLiteral("Could not open communications port!") }));
        // No port was stored or given on the command line, so this is the default one, followed by
        // the reason from LastError.
        EXPECT_EQ(answerer.details,
            (QStringList { QString::fromStdString(missing), QStringLiteral("COM2: (No such file or directory)") }));
        // False for both boxes: the splash had already deleted itself when each was answered, and
        // the boxes were still there to be clicked.
        EXPECT_EQ(answerer.splashAtAnswer, (std::vector<bool> { false, false }));
        EXPECT_EQ(shell.GetSplash(), nullptr);
        EXPECT_EQ(shell.GetMainFrame()->GetPaneText(0), QStringLiteral("Communications port COM2: is not open"));
        shell.DestroyMainWindow();
        EXPECT_EQ(app.ExitInstance(), 1);
    }
    SetUiServices(previous);
    CSettingsStore::ResetConfigRoots();
}
