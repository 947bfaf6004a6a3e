/*
 * Runs the whole program inside the test process, with its settings and directories moved into the
 * test's temporary folder. The constructor redirects the global state, Start builds the simulator,
 * the application and the shell in that order, and End takes them down in reverse; the destructor
 * then puts the global hooks back. In between, the helpers click on real widgets and keep the
 * event loop running while they wait, so the program, its timers and the ModalAnswerer go on
 * working.
 */
#include "ProgramOnDisplay.h"

#include "FileBytes.h"

#include "ConvertCommands.h"
#include "CreateDocument.h"
#include "CreatePages.h"
#include "data/QuelMessage.h"
#include "link/instrument/RealTimeController.h"
#include "link/instrument/RealTimeView.h"
#include "link/startup/AppCommandLine.h"
#include "link/startup/SettingsStore.h"
#include "review/CompoundView.h"
#include "review/LogView.h"
#include "shell/GravikView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

#ifndef ORVANE_EXAMPLES_DIR
// This has to stay a string literal, because AssayCopy joins it to the file name by literal
// concatenation.
#define ORVANE_EXAMPLES_DIR "examples"
#endif

namespace fs = std::filesystem;

ProgramOnDisplay::ProgramOnDisplay()
{
    dataDir = home.File("data");
    fs::create_directories(dataDir);
    fs::create_directories(home.File("runtime"));
    // Qt expects the runtime directory to be accessible to its owner alone.
    fs::permissions(home.File("runtime"), fs::perms::owner_all);
    qputenv("XDG_RUNTIME_DIR", home.File("runtime").c_str());
    // Has to come before the settings are written below, or they would go to the roots in use
    // until then.
    CSettingsStore::SetConfigRoots(home.File("config/user"), home.File("config/system"));
    reviewDir = home.File("review");
    fs::create_directories(reviewDir);
    CSettingsStore().WriteString(CLogView::kSettingsKey, "CurrentDirectory", reviewDir.c_str());
    CSettingsStore().WriteString(CCompoundView::kSettingsKey, "CurrentDirectory", reviewDir.c_str());
    m_previousUi = SetUiServices(&m_ui);
    QuelSetMessageHook([](const CString& text) {
        UiServices().ShowDetail(text, QuelMessageDetail(), CString(), IUiServices::NoIcon);
    });
    // One QApplication serves all the tests of the run, so closing one test's last window must not
    // ask it to quit.
    QApplication::setQuitOnLastWindowClosed(false);
}

ProgramOnDisplay::~ProgramOnDisplay()
{
    // The program closes while its message hook and UI services are still in place; only then are
    // they taken away.
    End();
    QuelSetMessageHook({});
    SetUiServices(m_previousUi);
    CSettingsStore::ResetConfigRoots();
}

void ProgramOnDisplay::TearDown()
{
    // EXPECT rather than ASSERT, so that End still runs after a failed check.
    EXPECT_TRUE(answer.unexpected.isEmpty()) << answer.unexpected.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(answer.Done()) << "answers not used: the program did not ask";
    End();
}

// Message boxes can come up during the start itself, so their answers must be queued before this
// call.
void ProgramOnDisplay::Start(const ProgramOptions& options)
{
    std::vector<std::string> args = { "--data-dir", dataDir };
    if (options.simulator) {
        sim = std::make_unique<CPeregrixSim>(options.sim);
        // Set before the simulator starts, so that its first events are recorded too.
        sim->SetEventSink([this](const std::string& line) { simEvents.push_back(line); });
        std::string error;
        ASSERT_EQ(sim->Start(error), 1) << error;
        args.insert(args.end(), { "--port", sim->DevicePath() });
    }
    // With simulator false the port comes from here: arguments { "--port", p } give "--data-dir
    // <dataDir> --port p".
    args.insert(args.end(), options.arguments.begin(), options.arguments.end());
    const CAppCommandLine commandLine = CAppCommandLine::Parse(args);
    ASSERT_TRUE(commandLine.m_error.IsEmpty()) << commandLine.m_error.c_str();

    app = std::make_unique<CGravikApp>();
    CGravikApp* program = app.get();
    shell = std::make_unique<CQtAppShell>(
        *app, [program]() { return CreateDocument(*program, true); }, CreatePage);
    // Set before InitInstance, so that End also cleans up after a start that fails there.
    m_started = true;
    ASSERT_EQ(app->InitInstance(commandLine, *shell), 1);
    AddConvertCommands(*Frame(), m_converter);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame()));
    if (options.simulator) {
        // The page said hello before the link was open; let its watchdog run
        // out now rather than in 17 s.
        for (int i = 0; i < CRealTimeController::kWatchdogTicks; ++i)
            Instrument().Tick();
        ASSERT_TRUE(WaitUntil([this] { return Instrument().IsConnected(); }, 15000)) << "no hand-shake";
    }
}

void ProgramOnDisplay::End()
{
    if (!m_started)
        return;
    // Cleared first, so the second call, from the destructor after TearDown, does nothing.
    m_started = false;
    if (shell)
        shell->DestroyMainWindow();
    if (app)
        app->ExitInstance();
    // The shell goes before the application, which its document factory points to, and the
    // simulator last, as the other end of the program's port.
    shell.reset();
    app.reset();
    sim.reset();
}

CGravikDoc& ProgramOnDisplay::Doc() const
{
    return *dynamic_cast<CGravikDoc*>(shell->GetDocument());
}

CRealTimeController& ProgramOnDisplay::Instrument() const
{
    // The cast relies on page 1 being the instrument page. Valid only between Start and End.
    auto* page = static_cast<CRealTimeView*>(Frame()->GetView()->GetPage(1));
    return *page->Controller();
}

void ProgramOnDisplay::ShowTab(int tab)
{
    QTabBar* bar = Frame()->GetView()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
    ASSERT_EQ(Frame()->GetView()->GetCurrentTab(), tab);
}

void ProgramOnDisplay::Command(int id)
{
    QAction* action = Frame()->FindCommand(id);
    ASSERT_NE(action, nullptr) << id;
    // The command runs inside this call, so answers to the dialogs it opens are queued beforehand.
    action->trigger();
}

void ProgramOnDisplay::Click(const char* button)
{
    auto* b = Child<QAbstractButton>(button);
    ASSERT_NE(b, nullptr);
    // A disabled button would swallow the click silently, and the test would fail later for no
    // visible reason.
    ASSERT_TRUE(b->isEnabled()) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

void ProgramOnDisplay::ClickTreeItem(const char* tree, const QString& text)
{
    auto* t = Child<QTreeWidget>(tree);
    ASSERT_NE(t, nullptr);
    const auto items = t->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(items.isEmpty()) << text.toStdString();
    // Brings the item into the viewport, since a click can only land on what is visible there.
    t->scrollToItem(items.front());
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, t->visualItemRect(items.front()).center());
    ASSERT_EQ(t->currentItem(), items.front());
}

void ProgramOnDisplay::ClickListRow(QAbstractItemView* list, int row)
{
    ASSERT_NE(list, nullptr);
    // The row must already be in the model; callers wait for the row count first when the list
    // fills later.
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(index).center());
}

std::vector<std::string> ProgramOnDisplay::SimCommands() const
{
    std::vector<std::string> commands;
    // rfind with position 0 tests for a prefix, so other kinds of event line are left out.
    for (const std::string& e : simEvents)
        if (e.rfind("command", 0) == 0)
            commands.push_back(e);
    return commands;
}

bool ProgramOnDisplay::SimReceived(const std::string& command) const
{
    // Also a prefix test: "command 0x1" would match "command 0x12 control ..." as well, so end the
    // number with a space to mean exactly that one.
    for (const std::string& c : SimCommands())
        if (c.rfind(command, 0) == 0)
            return true;
    return false;
}

void ProgramOnDisplay::Run(int ms)
{
    // The condition is never true, so the loop runs for the full time.
    WaitUntil([] { return false; }, ms);
}

bool ProgramOnDisplay::WaitUntil(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        // The condition is asked once more at the deadline, so a state reached at the last moment
        // still counts.
        if (deadline.hasExpired())
            return done();
        QTest::qWait(10);
    }
    return true;
}

std::string ProgramOnDisplay::AssayCopy(const char* name)
{
    const std::string path = home.File(name);
    CGravikDoc doc;
    // Opened and saved rather than copied as a file, so that the stored name becomes the new path.
    // EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_EQ(doc.OpenAssay(ORVANE_EXAMPLES_DIR "/BTEX.APP"), 1);
    EXPECT_EQ(doc.SaveAssay(path.c_str()), 1);
    return path;
}

void ProgramOnDisplay::OpenAssay()
{
    assayPath = AssayCopy("BTEX.APP");
    ASSERT_EQ(Frame()->OpenFile(assayPath.c_str()), 1);
    ASSERT_GE(Doc().FindCompound("Toluene"), 0);
}

void ProgramOnDisplay::OpenModifiedAssay()
{
    OpenAssay();
    // The serial number is the mark that SavedModified looks for in the file; the two texts must
    // stay the same.
    Doc().SetSerialNumber("SAVED-17");
    Doc().SetModified(1);
}

bool ProgramOnDisplay::SavedModified() const
{
    return FileHolds(assayPath, "SAVED-17");
}

bool ProgramOnDisplay::FileHolds(const std::string& path, const std::string& text) const
{
    // Searches the raw bytes, so it finds only text that is stored as plain consecutive
    // characters.
    return ReadBytes(path).find(text) != std::string::npos;
}

std::string ProgramOnDisplay::Example(const std::string& name, const std::string& as) const
{
    const std::string target = home.File(as.empty() ? name : as);
    // A second call with the same target replaces the earlier copy instead of throwing.
    fs::copy_file(fs::path(ORVANE_EXAMPLES_DIR) / name, target, fs::copy_options::overwrite_existing);
    return target;
}
