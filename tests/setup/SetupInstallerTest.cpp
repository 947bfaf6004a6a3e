// Installations into temporary trees: the stages, what each writes, and an
// installation over an earlier one.

#include "SetupInstaller.h"
#include "SetupFiles.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Installs from a small fake install tree into a temporary directory and inspects the files,
// settings, log and error state left behind. The fixture builds the source tree and hands out
// choices that point into the same temporary root; a test alters a copy of them, gives it to a
// CSetupInstaller and calls Install, which yields 1 on success and 0 on failure. Existing settings
// have to be adopted before Install to have an effect. Later tests cover the quoting of menu
// commands and the removal of what a failed run created.
void Touch(const fs::path& path, const std::string& text = "x")
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// GoogleTest builds a new fixture object for each test, so no test sees the tree or settings of
// another.
class SetupInstall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Touch(Source() / "bin/Orvsys", "#!/bin/sh\n");
        // A file made by ofstream has no execute bit. It is set here so that the check of the
        // installed program's mode has something to preserve.
        fs::permissions(Source() / "bin/Orvsys", fs::perms::owner_all);
        Touch(Source() / "lib/libQuelData.so");
        Touch(Source() / "share/orvane/install-tree");
    }
    fs::path Source() const { return fs::path(m_dir.Path()) / "stage"; }
    // Returns a fresh copy on each call, with the destinations below m_dir. The blank in "site 7"
    // and the comma in "Survey, Inc." are deliberate hard cases: in an INI file an unquoted comma
    // would split the value into a list.
    CSetupChoices Choices() const
    {
        CSetupChoices c;
        c.sourceDir = Source().string();
        c.programDir = m_dir.File("opt/Orvane/Program");
        c.dataDir = m_dir.File("field/data/site 7/log");
        c.sysconfDir = m_dir.File("etc/xdg");
        c.dataHome = m_dir.File("home/.local/share");
        c.port = "COM3";
        c.userName = "Ann Field";
        c.organisation = "Survey, Inc.";
        return c;
    }
    // The path has to agree with sysconfDir in Choices, or the tests would read an empty settings
    // file. QSettings cannot be copied; returning it works because the object is constructed
    // directly in the caller.
    QSettings Settings() const
    {
        return QSettings(QString::fromStdString(m_dir.File("etc/xdg/Dovetal/Orvane.conf")), QSettings::IniFormat);
    }

    TempDir m_dir;
};

TEST_F(SetupInstall, WritesEveryStageOfAFreshInstallation)
{
    CSetupInstaller installer(Choices());
    ASSERT_EQ(installer.Install(), 1) << installer.GetError();
    EXPECT_EQ(installer.GetErrorCode(), 0);

    // The data directory, created level by level.
    EXPECT_TRUE(fs::is_directory(m_dir.File("field/data/site 7/log")));
    // rfind with position 0 matches only at the start of the line, and the comparison adds 1 or 0.
    // The four expected levels are field, data, site 7 and log; other stages may log more, hence
    // "at least".
    int created = 0;
    for (const std::string& line : installer.GetLog())
        created += line.rfind("created ", 0) == 0;
    EXPECT_GE(created, 4);

    // The program files, executable still.
    const fs::path program = m_dir.File("opt/Orvane/Program");
    EXPECT_TRUE(fs::is_regular_file(program / "lib/libQuelData.so"));
    EXPECT_NE(fs::status(program / "bin/Orvsys").permissions() & fs::perms::owner_exec, fs::perms::none);

    // The settings the program reads, and none of the older class.
    QSettings s = Settings();
    EXPECT_EQ(s.value("DataDirectory").toString().toStdString(), m_dir.File("field/data/site 7/log"));
    EXPECT_EQ(s.value("Port").toString(), "COM3");
    EXPECT_EQ(s.value("Baud").toString(), "9600");
    EXPECT_EQ(s.value("User").toString(), "Ann Field");
    EXPECT_EQ(s.value("Company").toString(), "Survey, Inc.");
    EXPECT_FALSE(s.contains("PhoneNumber"));
    EXPECT_FALSE(s.contains("Supervisor"));

    // File types, icons and the two menu entries.
    const fs::path home = m_dir.File("home/.local/share");
    EXPECT_TRUE(fs::is_regular_file(home / "mime/packages/orvane.xml"));
    EXPECT_TRUE(fs::is_regular_file(home / "icons/hicolor/scalable/apps/orvane.svg"));
    EXPECT_TRUE(fs::is_regular_file(home / "icons/hicolor/scalable/mimetypes/application-x-orvane-ecd-analysis.svg"));
    std::ifstream entry(home / "applications/orvane.desktop");
    std::string text((std::istreambuf_iterator<char>(entry)), {});
    // %f is the desktop entry field code that the launcher replaces with the file being opened, so
    // it must follow the program path.
    EXPECT_NE(text.find("Exec=" + (program / "bin/Orvsys").string() + " %f"), std::string::npos) << text;
    EXPECT_TRUE(fs::is_regular_file(home / "applications/orvane-help.desktop"));

    // The written files also go through the standard validators. A missing tool counts as a
    // failure here, but the loop goes on to the remaining files.
    for (const auto& [tool, file] : { std::pair { "xmllint", home / "mime/packages/orvane.xml" },
             { "desktop-file-validate", home / "applications/orvane.desktop" },
             { "desktop-file-validate", home / "applications/orvane-help.desktop" } }) {
        const QString path = QStandardPaths::findExecutable(tool);
        if (path.isEmpty()) {
            ADD_FAILURE() << tool << " is not installed (scripts/install-deps.sh installs it)";
            continue;
        }
        // xmllint prints the parsed document unless told not to; only its exit code and error
        // output matter here.
        QStringList args;
        if (std::string(tool) == "xmllint")
            args << "--noout";
        args << QString::fromStdString(file.string());
        QProcess p;
        p.start(path, args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << tool << ": " << p.readAllStandardError().toStdString();
    }
}

TEST_F(SetupInstall, InstallingOverAnEarlierInstallationKeepsItsDataDirectoryAndSettings)
{
    ASSERT_EQ(CSetupInstaller(Choices()).Install(), 1);
    Touch(m_dir.File("field/data/site 7/log/A8100100.PID"), "kept");

    // The second run asks for another directory, another port and no user name. None of these is
    // marked as given explicitly, so the stored values must win.
    CSetupChoices again = Choices();
    again.dataDir = m_dir.File("elsewhere");
    again.port = "COM2";
    again.userName.clear();
    CSetupInstaller installer(again);
    // Adoption has to come before Install, because it changes the choices that the stages work
    // from. That is also why "elsewhere" is never created.
    EXPECT_EQ(installer.AdoptExistingSettings(), 1);
    ASSERT_EQ(installer.Install(), 1) << installer.GetError();
    QSettings s = Settings();
    EXPECT_EQ(s.value("DataDirectory").toString().toStdString(), m_dir.File("field/data/site 7/log"));
    EXPECT_EQ(s.value("Port").toString(), "COM3");
    EXPECT_EQ(s.value("User").toString(), "Ann Field");
    EXPECT_TRUE(fs::is_regular_file(m_dir.File("field/data/site 7/log/A8100100.PID")));
    EXPECT_FALSE(fs::exists(m_dir.File("elsewhere")));

    // A data directory or port given explicitly replaces the stored one.
    CSetupChoices given = Choices();
    given.port = "/dev/ttyUSB0";
    // The flag, not the differing value, makes the port override the stored one: "COM2" above was
    // dropped without it.
    given.portGiven = true;
    CSetupInstaller third(given);
    third.AdoptExistingSettings();
    ASSERT_EQ(third.Install(), 1);
    EXPECT_EQ(Settings().value("Port").toString(), "/dev/ttyUSB0");
}

TEST_F(SetupInstall, AFailingStageStopsThereAndSaysWhy)
{
    // spoil changes one setting in otherwise valid choices, so the stage reported can be traced to
    // that change alone.
    struct Case
    {
        const char* what;
        std::function<void(CSetupChoices&)> spoil;
        CSetupInstaller::Stage stage;
    };
    const Case cases[] = {
        { "relative data directory", [](CSetupChoices& c) { c.dataDir = "data"; },
            CSetupInstaller::StageDataDirectory },
        { "data directory under a file",
            [this](CSetupChoices& c) {
                Touch(m_dir.File("plain"));
                c.dataDir = m_dir.File("plain/log");
            },
            CSetupInstaller::StageDataDirectory },
        { "not an install tree", [this](CSetupChoices& c) { c.sourceDir = m_dir.Path().string(); },
            CSetupInstaller::StageFiles },
        { "settings under a file",
            [this](CSetupChoices& c) {
                Touch(m_dir.File("cfgfile"));
                c.sysconfDir = m_dir.File("cfgfile");
            },
            CSetupInstaller::StageSettings },
    };
    for (const Case& c : cases) {
        CSetupChoices choices = Choices();
        // The case's index in the array names its own directories, such as prog-0 and share-0, so
        // leftovers of one case cannot affect the next. This needs the loop variable to be a
        // reference into cases.
        choices.programDir = m_dir.File(std::string("prog-") + std::to_string(&c - cases));
        choices.dataHome = m_dir.File(std::string("share-") + std::to_string(&c - cases));
        // Runs after the defaults are filled in; otherwise they could overwrite what the case
        // spoiled.
        c.spoil(choices);
        CSetupInstaller installer(choices);
        EXPECT_EQ(installer.Install(), 0) << c.what;
        EXPECT_EQ(installer.GetFailedStage(), c.stage) << c.what;
        EXPECT_EQ(installer.GetErrorCode(), CSetupInstaller::kErrorFailed) << c.what;
        EXPECT_FALSE(installer.GetError().empty()) << c.what;
        // Nothing of the later stages was done.
        EXPECT_FALSE(fs::exists(fs::path(choices.dataHome) / "applications")) << c.what;
    }
}

} // namespace

// Tests defined below main run too, since they register themselves during static initialization.
// The application object is created first and outlives the run, for the Qt classes the tests use.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace {

// Expected values carry two layers of escaping: one for the quoted argument and one for the string
// value in the file. A dollar sign thus gets two backslashes in the file, and a single backslash
// becomes four. A percent sign is doubled but does not by itself call for quotes, whereas an
// apostrophe calls for quotes but is not escaped.
TEST(DesktopExec, ArgumentsAreQuotedAsTheDesktopEntryFormatRequires)
{
    const std::pair<const char*, const char*> cases[] = {
        { "/usr/bin/Orvsys", "/usr/bin/Orvsys" },
        { "/opt/My Apps/bin/Orvsys", "\"/opt/My Apps/bin/Orvsys\"" },
        { "/opt/a\"b/Orvsys", "\"/opt/a\\\\\"b/Orvsys\"" },
        { "/opt/$HOME/Orvsys", "\"/opt/\\\\$HOME/Orvsys\"" },
        { "/opt/it's/Orvsys", "\"/opt/it's/Orvsys\"" },
        { "/opt/back\\slash/Orvsys", "\"/opt/back\\\\\\\\slash/Orvsys\"" },
        { "/opt/100%/Orvsys", "/opt/100%%/Orvsys" },
        { "/opt/a b%/Orvsys", "\"/opt/a b%%/Orvsys\"" },
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(DesktopExecArgument(path), expected) << path;
}

} // namespace

// Takes the quoting rules through a complete installation. The quotes must enclose the whole
// program path including /bin/Orvsys, while %f stays outside them, since a field code inside
// quotes is not expanded reliably.
TEST_F(SetupInstall, APrefixWithBlanksAndQuotesStartsFromTheMenu)
{
    CSetupChoices c = Choices();
    c.programDir = m_dir.File("opt/My Apps/it's $HOME");
    CSetupInstaller installer(c);
    ASSERT_EQ(installer.Install(), 1) << installer.GetError();
    const std::string entry = m_dir.File("home/.local/share/applications/orvane.desktop");
    std::ifstream in(entry);
    std::string line, exec;
    while (std::getline(in, line))
        if (line.rfind("Exec=", 0) == 0)
            exec = line;
    EXPECT_EQ(exec, "Exec=\"" + m_dir.File("opt/My Apps/it's \\\\$HOME") + "/bin/Orvsys\" %f");
    // Here the validator is optional, because the exact comparison above already decides the
    // result.
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        QProcess validate;
        validate.start("desktop-file-validate", { QString::fromStdString(entry) });
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    }
}

// A stage that fails leaves nothing this run created: the directories and new
// files of the stages before are removed, what was there before is kept.
TEST_F(SetupInstall, AFailedInstallationRemovesWhatItCreated)
{
    // field exists before the run and must survive it, while field/data is created by the run and
    // must go. This separates removing one's own directories from removing the whole path.
    fs::create_directories(m_dir.File("field"));
    // A regular file where a directory is needed lets the earlier stages succeed and makes the
    // menu entries fail, so there is something to undo.
    Touch(m_dir.File("home/.local/share"), "a file where the menu entries should go");
    CSetupInstaller installer(Choices());
    EXPECT_EQ(installer.Install(), 0);
    EXPECT_EQ(installer.GetFailedStage(), CSetupInstaller::StageEntries);
    EXPECT_NE(installer.GetError().find("not a directory"), std::string::npos) << installer.GetError();
    EXPECT_FALSE(fs::exists(m_dir.File("opt")));
    EXPECT_FALSE(fs::exists(m_dir.File("etc")));
    EXPECT_FALSE(fs::exists(m_dir.File("field/data")));
    EXPECT_TRUE(fs::is_directory(m_dir.File("field")));
    EXPECT_TRUE(fs::is_regular_file(m_dir.File("home/.local/share")));
    EXPECT_NE(installer.GetLog().back().find("removed the"), std::string::npos);
}

// A prefix that cannot be written is reported with the system's reason.
TEST_F(SetupInstall, AReadOnlyPrefixIsReportedAsReadOnly)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a read-only file system";
    const std::string mounted = m_dir.File("ro");
    fs::create_directories(mounted);
    // Mounting can be refused even to root, for instance in a container, so a failure here skips
    // the test. Permission bits would not do instead, as root bypasses them.
    if (::mount("tmpfs", mounted.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    CSetupChoices c = Choices();
    c.programDir = mounted + "/Orvane/Program";
    // Neither Orvane nor Program exists below the mount, so the reason has to be found for a path
    // that is yet to be created.
    EXPECT_NE(SetupWhyNotWritable(c.programDir).find("Read-only file system"), std::string::npos)
        << SetupWhyNotWritable(c.programDir);
    CSetupInstaller installer(c);
    EXPECT_EQ(installer.Install(), 0);
    EXPECT_NE(installer.GetError().find("Read-only file system"), std::string::npos) << installer.GetError();
    EXPECT_FALSE(fs::exists(m_dir.File("field"))) << "the data directory made before is removed";
    ::umount2(mounted.c_str(), MNT_DETACH);
}
