// The application object: start-up order and settings, the command line,
// shut-down, Com Setup, with a scripted shell, a recording link and the
// settings under a temporary root.

#include "FakeFrameDocument.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"
#include "link/startup/AppCommandLine.h"
#include "link/startup/AppShell.h"
#include "link/startup/ComSetupList.h"
#include "link/startup/GravikApp.h"
#include "link/startup/LinkControl.h"
#include "link/startup/SettingsStore.h"

#include "SettingsBackendPrinter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Registry settings are kept under Root and profile settings under SetupSection. Store and Stored
// choose between the two, so a test names just the backend and the key.
const CString Root = CSettingsStore::RootKey;
const CString SetupSection = CSettingsStore::ProfileSection;

// Everything the application object does to the outside, in order.
using EventLog = std::vector<std::string>;

// Stands in for the communications link. It writes to the same EventLog as ScriptedShell, so
// comparing one vector checks the order of calls across both.
class RecordingLink : public ILinkControl
{
public:
    explicit RecordingLink(EventLog& log)
        : m_log(log)
    { }
    int BeginCommunications(const CString& port, int baud) override
    {
        // The call is logged before the scripted result is returned, so a failed open still leaves
        // its "begin" entry with the port and baud that were tried.
        m_log.push_back(QuelFormat("begin %s %i", port.c_str(), baud));
        return beginResult;
    }
    int EndCommunications() override
    {
        m_log.push_back("end");
        return 1;
    }
    int HangUp() override
    {
        m_log.push_back("hangup");
        return 1;
    }
    CString LastError() const override { return lastError; }
    // The listener is kept in a public member so that a test can raise Lost and Reopened itself,
    // and can see whether the application has removed it after ExitInstance.
    void SetEventListener(EventListener l) override { listener = std::move(l); }
    // 1 lets the port open and 0 makes the open fail. It is read at each BeginCommunications, so a
    // test can fail the first open and let a later one succeed.
    int beginResult = 1;
    CString lastError;
    EventListener listener;

private:
    EventLog& m_log;
};

// Plays the user and the windows: the tests set the answers in its fields beforehand, and it
// records what the application passed to each dialog.
class ScriptedShell : public IAppShell
{
public:
    explicit ScriptedShell(EventLog& log)
        : m_log(log)
    { }
    void ShowSplash() override { m_log.push_back("splash"); }
    IFrameDocument* CreateMainWindow() override
    {
        m_log.push_back("window");
        // The document belongs to this shell, so the pointer the application holds is good only
        // while the shell lives. "window" is logged even when null is returned, which shows that
        // the attempt was made.
        return failWindow ? nullptr : &document;
    }
    int RunComSetup(const std::vector<CString>& entries, int selection, CString& port) override
    {
        // The entries and the selection are recorded before the answer is looked at, so they can
        // be checked for a cancelled box too. On cancel the port is left untouched.
        comEntries = entries;
        comSelectionOnOpen = selection;
        if (!comAnswerOk)
            return 0;
        // comChoice indexes the list the application passed in and is not range-checked, so it
        // must be below entries.size(); 4 gives "COM5". With a negative choice the typed text is
        // returned, and an empty comTyped plays OK with nothing chosen.
        port = comChoice >= 0 ? entries[static_cast<size_t>(comChoice)] : comTyped;
        return 1;
    }
    void ShowAbout() override { m_log.push_back("about"); }
    int RunDialOut(CString& number) override
    {
        // number goes in as the offered text and comes out as the typed one, so it must be copied
        // before it is overwritten. It is overwritten for Escape as well; the return value alone
        // tells the application whether to keep it.
        dialOutOpenedWith = number;
        number = dialOutTyped;
        return dialOutClosed ? 1 : 0;
    }
    void ShowLinkStatus(const CString& text) override { linkStatus.push_back(text); }

    FakeFrameDocument document;
    bool failWindow = false;
    std::vector<CString> comEntries;
    // -2 is neither an index nor the -1 that means no matching entry, so a dialog that was never
    // opened cannot be mistaken for one opened without a selection.
    int comSelectionOnOpen = -2;
    bool comAnswerOk = true;
    int comChoice = -1;
    CString comTyped; // typed when comChoice is -1
    CString dialOutOpenedWith;
    CString dialOutTyped;
    bool dialOutClosed = true; // "Close"; false for Escape
    // Status texts have a list of their own and stay out of the EventLog, so the exact log
    // comparisons need not mention them.
    std::vector<CString> linkStatus;

private:
    EventLog& m_log;
};

// Gives each test a fresh settings root, an empty start directory and its own shell, link and log.
// Tests fill the settings with Store, run the application with Start and look at the result with
// Stored, the log and the messages.
class AppTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The roots must be redirected before a test opens a settings store; otherwise the tests
        // would read and overwrite the settings of whoever runs them.
        CSettingsStore::SetConfigRoots(m_dir.File("user"), m_dir.File("system"));
        m_previousDirectory = fs::current_path();
        fs::create_directories(m_dir.Path() / "start");
        fs::current_path(m_dir.Path() / "start");
        // Read back from the system instead of being built from m_dir, because the current path
        // may be spelled differently, for example where a symbolic link is resolved, and the tests
        // compare it as text.
        m_startDirectory = fs::current_path().string();
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the process has left the
        // temporary tree by the time m_dir goes away.
        fs::current_path(m_previousDirectory);
        CSettingsStore::ResetConfigRoots();
    }

    static CAppCommandLine Line(const std::vector<std::string>& args)
    {
        CAppCommandLine line = CAppCommandLine::Parse(args);
        // EXPECT is used because a fatal ASSERT cannot be used in a function that returns a value.
        // A parse error marks the test as failed, but the line is still returned.
        EXPECT_TRUE(line.m_error.IsEmpty()) << line.m_error;
        return line;
    }

    // Starts app with the scripted shell and link.
    int Start(CGravikApp& app, const std::vector<std::string>& args = {})
    {
        // The link has to be set first, since InitInstance already opens the port through it.
        app.SetLinkControl(&link);
        return app.InitInstance(Line(args), shell);
    }

    void Store(CSettingsStore::Backend backend, const char* name, const char* value)
    {
        CSettingsStore store(backend);
        // A fatal failure here returns from this helper, not from the test that called it; the
        // test is marked failed and carries on.
        ASSERT_EQ(
            store.WriteString(backend == CSettingsStore::Backend::Registry ? Root : SetupSection, name, value), 1);
    }

    static CString Stored(CSettingsStore::Backend backend, const char* name)
    {
        // The preset text remains when the key is absent, which tells a missing value from one
        // stored as an empty string.
        CString value = "(missing)";
        CSettingsStore(backend).ReadString(
            backend == CSettingsStore::Backend::Registry ? Root : SetupSection, name, value);
        return value;
    }

    TempDir m_dir;
    fs::path m_previousDirectory;
    std::string m_startDirectory;
    // Declared before link and shell because both hold a reference to it: members are built in
    // this order and destroyed in reverse, so the log outlives its users.
    EventLog log;
    RecordingLink link { log };
    ScriptedShell shell { log };
    // Start does not hand this to the application, yet the message boxes it raises are read from
    // here.
    ScriptedUiServices ui;
};

TEST_F(AppTest, StartsWithDefaultsWhenNothingIsStored)
{
    CGravikApp app;
    ASSERT_EQ(Start(app), 1);
    // Fixes the start-up order: splash, then main window, then port. The registry default for the
    // port is "COM2:" with a colon, unlike the "COM2" of the profile.
    EXPECT_EQ(log, (EventLog { "splash", "window", "begin COM2: 9600" }));
    EXPECT_EQ(app.GetPort(), "COM2:");
    EXPECT_EQ(app.GetBaud(), 9600);
    EXPECT_EQ(app.GetDataDirectory(), m_startDirectory);
    EXPECT_EQ(app.IsSupervisor(), 1);
    EXPECT_EQ(app.GetPhoneNumber(), "");
    EXPECT_EQ(app.GetDocument(), &shell.document);
    EXPECT_EQ(app.IsLinkOpen(), 1);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(AppTest, CommandLineSwitchesFirstFoundActsAlone)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* storedSupervisor;
        const char* port;
        int supervisor;
    };
    // "First found" follows the kind of switch, not its place on the line: with /COM3 before
    // /SUPERVISOR it is still /SUPERVISOR that acts, and the port stays COM1. Case is ignored. A
    // lone /com3 changes the port and leaves the stored supervisor value in force.
    const Case cases[] = {
        { { "/user", "/com4" }, "TRUE", "COM1", 0 }, // /USER found first: the port stays as stored
        { { "/COM3", "/SUPERVISOR" }, "FALSE", "COM1", 1 },
        { { "/com3" }, "FALSE", "COM3", 0 },
        { { "/COM12" }, "TRUE", "COM1", 1 }, // one character after /COM
        { { "/Com" }, "TRUE", "COM", 1 },
        { {}, "FALSE", "COM1", 0 },
        // A path is a file to open, never searched for switches.
        { { "/home/user/run.app" }, "TRUE", "COM1", 1 },
    };
    // Stored once for all cases. None of them calls ExitInstance, so a port taken from a switch is
    // not written back and the next case starts from COM1 again.
    Store(CSettingsStore::Backend::Registry, "Port", "COM1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
        Store(CSettingsStore::Backend::Registry, "Supervisor", c.storedSupervisor);
        CGravikApp app;
        ASSERT_EQ(Start(app, c.args), 1);
        EXPECT_EQ(app.GetPort(), c.port);
        EXPECT_EQ(app.IsSupervisor(), c.supervisor);
    }
}

TEST_F(AppTest, StoredBaudOpensTheLinkAndComSetupReopensAt9600)
{
    Store(CSettingsStore::Backend::Registry, "Baud", "19200");
    Store(CSettingsStore::Backend::Registry, "Port", "COM3");
    CGravikApp app;
    ASSERT_EQ(Start(app), 1);
    EXPECT_EQ(log.back(), "begin COM3 19200");

    // Index 4 is the fifth entry, "COM5".
    shell.comChoice = 4;
    app.OnComSetup();
    EXPECT_EQ(shell.comSelectionOnOpen, 2); // "COM3"
    ASSERT_GE(shell.comEntries.size(), 10u);
    EXPECT_EQ(shell.comEntries[0], "COM1");
    EXPECT_EQ(shell.comEntries[9], "COM10");
    EXPECT_EQ(app.GetPort(), "COM5");
    // The old port must be closed before the new one is opened. The reopening uses 9600 although
    // the link was started at 19200.
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()), (EventLog { "end", "begin COM5 9600" }));
    // The stored baud is kept for the next start.
    app.ExitInstance();
    EXPECT_EQ(Stored(CSettingsStore::Backend::Registry, "Baud"), "19200");
    EXPECT_EQ(Stored(CSettingsStore::Backend::Registry, "Port"), "COM5");
}

TEST_F(AppTest, StoredBaudIsReadAsScanfReadsAnInteger)
{
    // The prefix chooses the base: 0x2580 is 9600 in hexadecimal and 02260 is 1024 + 128 + 48 =
    // 1200 in octal. Leading blanks are skipped and reading stops at the first character that does
    // not fit, so "2400 baud" gives 2400. Text without a number, or a number too large for an int,
    // falls back to 9600, while -1 is taken as it is.
    const std::pair<const char*, int> cases[] = {
        { "19200", 19200 },
        { " 4800", 4800 },
        { "0x2580", 9600 },
        { "02260", 1200 },
        { "2400 baud", 2400 },
        { "-1", -1 },
        { "fast", 9600 },
        { "", 9600 },
        { "99999999999", 9600 },
    };
    for (const auto& [text, baud] : cases) {
        SCOPED_TRACE(text);
        Store(CSettingsStore::Backend::Registry, "Baud", text);
        CGravikApp app;
        app.SetLinkControl(&link);
        // Called without InitInstance, so no window is made and no port is opened; just the
        // reading of the settings is tested.
        app.ReadSettings();
        EXPECT_EQ(app.GetBaud(), baud);
    }
}

TEST_F(AppTest, ComSetupSelectsTheEntryBeginningWithThePort)
{
    struct Case
    {
        const char* port;
        int selection;
    };
    // "COM2:" matches no entry; "com1" selects COM1, the first entry it begins.
    const Case cases[] = { { "COM2:", -1 }, { "com1", 0 }, { "COM10", 9 }, { "COM", 0 } };
    // The entry has to begin with the port, not the other way round: "COM2" is shorter than
    // "COM2:" and does not match, while "COM10" passes over COM1 and finds index 9. Pressing OK
    // without a choice keeps the port but still closes and reopens it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        Store(CSettingsStore::Backend::Registry, "Port", c.port);
        CGravikApp app;
        ASSERT_EQ(Start(app), 1);
        log.clear();
        shell.comChoice = -1; // OK with nothing selected
        app.OnComSetup();
        EXPECT_EQ(shell.comSelectionOnOpen, c.selection);
        EXPECT_EQ(app.GetPort(), c.port);
        EXPECT_EQ(log, (EventLog { "end", QuelFormat("begin %s 9600", c.port) }));
    }
}

TEST_F(AppTest, ComSetupCancelChangesNothing)
{
    CGravikApp app;
    ASSERT_EQ(Start(app), 1);
    log.clear();
    shell.comAnswerOk = false;
    // A choice is set on purpose, to show that it has no effect once the box is cancelled. The
    // empty log shows that the link was not even closed for a moment.
    shell.comChoice = 3;
    app.OnComSetup();
    EXPECT_EQ(app.GetPort(), "COM2:");
    EXPECT_TRUE(log.empty());
}

TEST_F(AppTest, ProfileWithoutDataDirectoryLeavesItEmptyAndSaysSo)
{
    // Baud is the one key stored, so the other values come from the profile defaults. For the data
    // directory that is an empty string, not the start directory as with the registry.
    Store(CSettingsStore::Backend::ProfileFile, "Baud", "4800");
    CGravikApp app;
    ASSERT_EQ(Start(app, { "--settings", "profile" }), 1);
    EXPECT_EQ(app.GetDataDirectory(), "");
    EXPECT_EQ(ui.Texts(), (std::vector<CString> { "Data directory does not exist!" }));
    EXPECT_EQ(ui.messages[0].detail, "No data directory is set.");
    // The profile's own defaults for the missing keys.
    EXPECT_EQ(app.GetPort(), "COM2");
    EXPECT_EQ(app.IsSupervisor(), 1);
    EXPECT_EQ(log.back(), "begin COM2 4800");
}

TEST_F(AppTest, MissingDataDirectoryIsReportedAndKept)
{
    // The path is only composed and never created, so the check at start-up must fail. The start
    // still returns 1 and the application keeps the name.
    const std::string missing = m_dir.File("gone");
    Store(CSettingsStore::Backend::Registry, "DataDirectory", missing.c_str());
    CGravikApp app;
    ASSERT_EQ(Start(app), 1);
    EXPECT_EQ(app.GetDataDirectory(), missing);
    EXPECT_EQ(ui.Texts(), (std::vector<CString> { "Data directory does not exist!" }));
    EXPECT_EQ(ui.messages[0].detail, missing); // the directory is named
}

// Runs the application twice with the same option: first with the directory missing, to see the
// message, then with it present, to see none. The stored directory must survive the exit of the
// first run.
TEST_F(AppTest, DataDirectoryOptionIsCheckedAndUsedForThisRunOnly)
{
    const std::string stored = m_dir.File("stored");
    fs::create_directories(stored);
    Store(CSettingsStore::Backend::Registry, "DataDirectory", stored.c_str());
    const std::string missing = m_dir.File("demo-data");
    {
        CGravikApp app;
        ASSERT_EQ(Start(app, { "--data-dir", missing }), 1);
        EXPECT_EQ(app.GetDataDirectory(), missing);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "Data directory does not exist!");
        EXPECT_EQ(ui.messages[0].detail, missing);
        app.ExitInstance();
    }
    // ExitInstance writes the directory that was stored before, not the one from the option.
    EXPECT_EQ(Stored(CSettingsStore::Backend::Registry, "DataDirectory"), stored);

    fs::create_directories(missing);
    // ui lives through both runs, so the message of the first must be cleared or the check for an
    // empty list would fail.
    ui.messages.clear();
    CGravikApp app;
    // Uses the form with an equals sign, where the first run gave the value as a separate word.
    ASSERT_EQ(Start(app, { "--data-dir=" + missing }), 1);
    EXPECT_EQ(app.GetDataDirectory(), missing);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(AppTest, DataDirectoryOptionWithNothingStoredStoresNothing)
{
    // The start directory it stood in for must not become the stored one: a
    // later plain start uses its own start directory.
    const std::string runDir = m_dir.File("run-data");
    fs::create_directories(runDir);
    for (CSettingsStore::Backend backend :
        { CSettingsStore::Backend::Registry, CSettingsStore::Backend::ProfileFile }) {
        SCOPED_TRACE(backend == CSettingsStore::Backend::Registry ? "registry" : "profile");
        {
            CGravikApp app;
            ASSERT_EQ(Start(app,
                          { "--settings", backend == CSettingsStore::Backend::Registry ? "registry" : "profile",
                              "--data-dir", runDir }),
                1);
            EXPECT_EQ(app.ExitInstance(), 1);
        }
        EXPECT_EQ(Stored(backend, "DataDirectory"), "(missing)");
        // Shows that the exit did write settings, so the missing DataDirectory was left out
        // deliberately and is not the result of nothing being saved.
        EXPECT_EQ(Stored(backend, "Baud"), "9600") << "the other settings are written";
    }
    fs::create_directories(m_dir.Path() / "elsewhere");
    // Moving to another directory makes a wrongly stored value visible: had the earlier run saved
    // "start", the plain start would report that instead of "elsewhere".
    fs::current_path(m_dir.Path() / "elsewhere");
    CGravikApp plain;
    ASSERT_EQ(Start(plain), 1);
    EXPECT_EQ(plain.GetDataDirectory(), fs::current_path().string());
}

// Adds the backend as a parameter to the fixture, so the same round trip is run against the
// registry and the profile file.
class AppBackendTest : public AppTest, public testing::WithParamInterface<CSettingsStore::Backend>
{ };

TEST_P(AppBackendTest, SettingsWrittenAtExitReadBack)
{
    const CSettingsStore::Backend backend = GetParam();
    const std::vector<std::string> settings
        = { "--settings", backend == CSettingsStore::Backend::Registry ? "registry" : "profile" };
    std::vector<std::string> args = settings;
    // Given to the first run alone. The second starts with just the backend option, so its
    // supervisor value of 0 can come only from the stored "FALSE"; the default would be 1.
    args.push_back("/user");
    // A directory name that is not UTF-8 comes back byte for byte.
    const std::string data = m_dir.File("caf\xe9");
    fs::create_directories(data);
    Store(backend, "DataDirectory", data.c_str());
    Store(backend, "Port", "COM7");
    {
        CGravikApp app;
        ASSERT_EQ(Start(app, args), 1);
        app.SetPhoneNumber("555 0100");
        // Drops the start-up entries, so the comparison after the exit sees just the closing of
        // the link.
        log.clear();
        EXPECT_EQ(app.ExitInstance(), 1);
        EXPECT_EQ(log, (EventLog { "end" }));
    }
    // The stored forms.
    EXPECT_EQ(Stored(backend, "Port"), "COM7");
    EXPECT_EQ(Stored(backend, "Baud"), "9600");
    EXPECT_EQ(Stored(backend, "PhoneNumber"), "555 0100");
    EXPECT_EQ(Stored(backend, "DataDirectory"), data);
    EXPECT_EQ(Stored(backend, "Supervisor"), "FALSE");

    CGravikApp again;
    ASSERT_EQ(Start(again, settings), 1);
    EXPECT_EQ(again.GetPort(), "COM7");
    EXPECT_EQ(again.GetBaud(), 9600);
    EXPECT_EQ(again.GetPhoneNumber(), "555 0100");
    EXPECT_EQ(again.GetDataDirectory(), data);
    EXPECT_EQ(again.IsSupervisor(), 0);
    for (const CString& text : ui.Texts())
        EXPECT_NE(text, "Data directory does not exist!");
}

INSTANTIATE_TEST_SUITE_P(Backends, AppBackendTest,
    testing::Values(CSettingsStore::Backend::Registry, CSettingsStore::Backend::ProfileFile),
    [](const testing::TestParamInfo<CSettingsStore::Backend>& info) {
        // Used as the last part of the test name in place of an index. GoogleTest accepts only
        // letters, digits and underscores here, and the names must differ.
        return info.param == CSettingsStore::Backend::Registry ? "Registry" : "Profile";
    });

TEST_F(AppTest, PortThatCannotOpenIsReportedAndStartUpGoesOn)
{
    // A port that fails to open is not fatal: InitInstance still returns 1, and the failure shows
    // in the message and in IsLinkOpen. LastError is empty here, so the detail is the bare port
    // without a reason in brackets.
    link.beginResult = 0;
    CGravikApp app;
    EXPECT_EQ(Start(app), 1);
    EXPECT_EQ(ui.Texts(), (std::vector<CString> { "Could not open communications port!" }));
    EXPECT_EQ(app.IsLinkOpen(), 0);
    EXPECT_EQ(ui.messages[0].detail, "COM2:"); // no reason known
}

TEST_F(AppTest, PortFailureShowsTheSystemsReasonAndTheLinkStateFollowsItsEvents)
{
    link.beginResult = 0;
    link.lastError = "Permission denied";
    CGravikApp app;
    ASSERT_EQ(Start(app, { "--port", "/dev/ttyUSB0" }), 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Could not open communications port!");
    EXPECT_EQ(ui.messages[0].detail, "/dev/ttyUSB0 (Permission denied)");
    EXPECT_EQ(shell.linkStatus.back(), "Communications port /dev/ttyUSB0 is not open");

    // The port that opens later is lost and comes back on its own.
    link.beginResult = 1;
    shell.comChoice = -1;
    shell.comTyped = "/dev/ttyUSB0";
    app.OnComSetup();
    EXPECT_EQ(app.IsLinkOpen(), 1);
    // A successful open clears the earlier "is not open" text by sending an empty status.
    EXPECT_EQ(shell.linkStatus.back(), "");
    ASSERT_TRUE(link.listener);
    // The test raises the events in place of the link. IsLinkOpen must follow them by itself, as
    // no BeginCommunications or EndCommunications takes place here.
    link.listener(ILinkControl::Event::Lost, "/dev/ttyUSB0", "the device hung up");
    EXPECT_EQ(app.IsLinkOpen(), 0);
    EXPECT_EQ(shell.linkStatus.back(),
        "Communications port /dev/ttyUSB0 lost (the device hung up): reopened when it returns, or choose another in "
        "Setup");
    link.listener(ILinkControl::Event::Reopened, "/dev/ttyUSB0", "");
    EXPECT_EQ(app.IsLinkOpen(), 1);
    EXPECT_EQ(shell.linkStatus.back(), "Communications port /dev/ttyUSB0 reopened");
    EXPECT_EQ(ui.messages.size(), 1u); // no box for what the link does on its own
    app.ExitInstance();
    // The listener must be removed at exit, since a link that outlives the application would
    // otherwise call into an object that is gone.
    EXPECT_FALSE(link.listener);
}

TEST_F(AppTest, ComSetupTakesATypedPathKeepsUsedDevicesListedAndReportsAFailedOpen)
{
    CGravikApp app;
    ASSERT_EQ(Start(app, { "--port", "/tmp/peregrix-link" }), 1);
    shell.comTyped = "/dev/ttyUSB7";
    link.beginResult = 0;
    link.lastError = "No such file or directory";
    log.clear();
    app.OnComSetup();
    EXPECT_EQ(log, (EventLog { "end", "begin /dev/ttyUSB7 9600" }));
    // The typed port becomes the current one even though it could not be opened, and the old one
    // is closed by then.
    EXPECT_EQ(app.GetPort(), "/dev/ttyUSB7");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Could not open communications port!");
    EXPECT_EQ(ui.messages[0].detail, "/dev/ttyUSB7 (No such file or directory)");

    // Then COM1: the device of the start and the typed one stay offered.
    link.beginResult = 1;
    shell.comChoice = 0;
    app.OnComSetup();
    EXPECT_EQ(app.GetPort(), "COM1");
    shell.comChoice = -1;
    shell.comTyped = "";
    app.OnComSetup(); // OK with nothing chosen keeps the port
    EXPECT_EQ(app.GetPort(), "COM1");
    EXPECT_EQ(shell.comSelectionOnOpen, 0);
    // The devices used in this run follow the other entries in order of use: first the one from
    // the start, then the typed one. Both remain although the current port is now COM1.
    const std::vector<CString> tail(shell.comEntries.end() - 2, shell.comEntries.end());
    EXPECT_EQ(tail, (std::vector<CString> { "/tmp/peregrix-link", "/dev/ttyUSB7" }));
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(AppTest, MainWindowThatCannotBeMadeEndsStartUpWithoutLink)
{
    shell.failWindow = true;
    CGravikApp app;
    EXPECT_EQ(Start(app), 0);
    // No "begin" follows: without a main window InitInstance returns 0 before it touches the port.
    EXPECT_EQ(log, (EventLog { "splash", "window" }));
}

TEST_F(AppTest, FileOnTheCommandLineIsOpenedBeforeTheLink)
{
    CGravikApp app;
    // The parser separates the two words: /USER goes to the switches and run1.pid becomes the file
    // that is opened in the document.
    ASSERT_EQ(Start(app, { "/USER", "run1.pid" }), 1);
    EXPECT_EQ(shell.document.opened, (std::vector<CString> { "run1.pid" }));
    EXPECT_EQ(app.IsSupervisor(), 0);
    // Later opens go through the document too.
    EXPECT_EQ(app.OpenDocumentFile("b.app"), 1);
    EXPECT_EQ(shell.document.opened.back(), "b.app");
}

TEST_F(AppTest, DevicePathIsUsedForThisRunOnly)
{
    Store(CSettingsStore::Backend::Registry, "Port", "COM3");
    CGravikApp app;
    // Both set a port. The device path wins for this run, while /COM4 replaces the stored COM3
    // underneath and is what gets saved.
    ASSERT_EQ(Start(app, { "/COM4", "--port", "/tmp/peregrix-link" }), 1);
    EXPECT_EQ(log.back(), "begin /tmp/peregrix-link 9600");
    EXPECT_EQ(app.GetPort(), "/tmp/peregrix-link");
    app.ExitInstance();
    // The /COM4 switch is kept, the device path is not.
    EXPECT_EQ(Stored(CSettingsStore::Backend::Registry, "Port"), "COM4");
}

TEST_F(AppTest, ComSetupAfterADevicePathSavesTheChosenPort)
{
    CGravikApp app;
    ASSERT_EQ(Start(app, { "--port", "/tmp/peregrix-link" }), 1);
    // Choosing a port in Com Setup ends the run-only state of the device path, so COM1 is written
    // at exit.
    shell.comChoice = 0;
    app.OnComSetup();
    // The device path is offered and selected.
    EXPECT_EQ(shell.comEntries.back(), "/tmp/peregrix-link");
    EXPECT_EQ(shell.comSelectionOnOpen, static_cast<int>(shell.comEntries.size()) - 1);
    app.ExitInstance();
    EXPECT_EQ(Stored(CSettingsStore::Backend::Registry, "Port"), "COM1");
}

TEST_F(AppTest, HangUpAndAboutGoWhereTheyBelong)
{
    CGravikApp app;
    ASSERT_EQ(Start(app), 1);
    log.clear();
    app.OnHangUp();
    app.OnAppAbout();
    EXPECT_EQ(log, (EventLog { "hangup", "about" }));
}

TEST_F(AppTest, DialOutOffersThePhoneNumberAndCloseKeepsTheOneTyped)
{
    CGravikApp app;
    ASSERT_EQ(Start(app), 1);
    app.SetPhoneNumber("555 0100");
    // The shell puts this text into the string on Escape too, so the unchanged number after the
    // first call shows that the application goes by the return value.
    shell.dialOutTyped = "555 0111";
    shell.dialOutClosed = false; // Escape
    app.OnDialOut();
    EXPECT_EQ(shell.dialOutOpenedWith, "555 0100");
    EXPECT_EQ(app.GetPhoneNumber(), "555 0100");
    shell.dialOutClosed = true;
    app.OnDialOut();
    EXPECT_EQ(app.GetPhoneNumber(), "555 0111");
    app.ExitInstance();
    EXPECT_EQ(Stored(CSettingsStore::Backend::Registry, "PhoneNumber"), "555 0111");
}

TEST(ComSetupListTest, ListsTheComPortsThenOtherDevices)
{
    // The ten COM names come first whatever devices exist. /dev/ttyS0 gets no entry of its own
    // while /dev/ttyS12 does, and COM3 from the second list is not added again.
    const std::vector<CString> entries
        = ComSetupEntries({ "/dev/ttyS0", "/dev/ttyS12", "/dev/ttyUSB0" }, { "COM3", "/dev/pts/7" });
    std::vector<CString> expected;
    for (int n = 1; n <= 10; ++n)
        expected.push_back(QuelFormat("COM%i", n));
    expected.insert(expected.end(), { "/dev/ttyS12", "/dev/ttyUSB0", "/dev/pts/7" });
    EXPECT_EQ(entries, expected);
    // COM1 to COM10 take indexes 0 to 9 and /dev/ttyS12 takes 10, so the USB device is at 11. The
    // beginning of the entry is compared without regard to case.
    EXPECT_EQ(FindComSetupEntry(entries, "/DEV/TTYUSB"), 11);
    // An empty text would begin every entry, so it has to count as no match instead of selecting
    // COM1.
    EXPECT_EQ(FindComSetupEntry(entries, ""), -1);
    // A listed current device is not repeated.
    EXPECT_EQ(ComSetupEntries({ "/dev/ttyUSB0" }, { "/dev/ttyUSB0", "/dev/ttyUSB0" }).size(), 11u);
}

TEST(AppCommandLineTest, ParsesSwitchesFileAndOptions)
{
    const CAppCommandLine line
        = CAppCommandLine::Parse({ "/user", "--port=/dev/pts/3", "assay.app", "/COM4", "--settings", "profile",
            "--screenshot", "shots", "second.app", "--data-dir", "/srv/gc", "--trace-link=t.txt" });
    // Switches are gathered in one string, joined by a space and with their case kept, even when a
    // file or an option stands between them. A second file name is dropped without an error.
    EXPECT_EQ(line.m_switches, "/user /COM4");
    EXPECT_EQ(line.m_fileName, "assay.app"); // the first file wins
    EXPECT_EQ(line.m_devicePath, "/dev/pts/3");
    EXPECT_EQ(line.m_screenshotDir, "shots");
    EXPECT_EQ(line.m_dataDirectory, "/srv/gc");
    EXPECT_EQ(line.m_traceFile, "t.txt");
    EXPECT_EQ(line.m_backend, CSettingsStore::Backend::ProfileFile);
    EXPECT_TRUE(line.m_error.IsEmpty());
    EXPECT_TRUE(CAppCommandLine::Parse({ "-h" }).m_help);

    // Covers an option without its value, an empty value after the equals sign, an unknown backend
    // and an unknown option. Parse reports each of these through m_error.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>> { { "--port" },
             { "--settings", "ini" }, { "--frobnicate" }, { "--port=" }, { "--data-dir" }, { "--trace-link=" } }) {
        SCOPED_TRACE(bad[0]);
        EXPECT_FALSE(CAppCommandLine::Parse(bad).m_error.IsEmpty());
    }
    // After "--" everything is a file name.
    EXPECT_EQ(CAppCommandLine::Parse({ "--", "--odd-name.app" }).m_fileName, "--odd-name.app");

    // --guide takes an optional topic: the next word unless it is an option.
    const std::pair<std::vector<std::string>, const char*> guides[] = {
        { { "--guide" }, "" },
        { { "--guide", "Instrument Graph Help" }, "Instrument Graph Help" },
        { { "--guide=Log Review Help" }, "Log Review Help" },
        { { "--guide", "--settings", "profile" }, "" },
    };
    for (const auto& [args, topic] : guides) {
        const CAppCommandLine guide = CAppCommandLine::Parse(args);
        // The topic may be empty, so this flag is what tells that the guide was asked for.
        EXPECT_TRUE(guide.m_guide);
        EXPECT_EQ(guide.m_guideTopic, topic);
        EXPECT_TRUE(guide.m_error.IsEmpty()) << guide.m_error.c_str();
    }
    // The word after --guide was not taken as a topic, so --settings must still have its usual
    // effect.
    EXPECT_EQ(
        CAppCommandLine::Parse({ "--guide", "--settings", "profile" }).m_backend, CSettingsStore::Backend::ProfileFile);
}

} // namespace
