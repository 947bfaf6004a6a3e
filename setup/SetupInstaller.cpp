/*
 * Carries out an installation as a chain of four stages, each of which returns 1 or goes through
 * Fail; the first failure ends the chain, and Install removes what the run had created. The stages
 * take their input from m_choices, add new paths to m_created and report to m_log.
 * AdoptExistingSettings changes m_choices, so it has to be called before Install to have an
 * effect. File types, icons and menu entry templates come from Qt resources that the constructor
 * registers.
 */
#include "SetupInstaller.h"

#include "SetupFiles.h"
#include "link/startup/SettingsStore.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

const char* kInstallTreeMarker = "share/orvane/install-tree";
const char* kDesktopEntry = ":/setup/orvane.desktop.in";
const char* kHelpEntry = ":/setup/orvane-help.desktop.in";
const char* kMimeTypes = ":/setup/orvane-mime.xml";
const char* kIcons[] = { "orvane", "application-x-orvane-assay", "application-x-orvane-master-assay",
    "application-x-orvane-pid-analysis", "application-x-orvane-ecd-analysis", "application-x-orvane-log" };

// An empty result stands for a resource that could not be opened as well as for an empty one;
// CreateEntries treats both as missing.
std::string ReadResource(const char* name)
{
    QFile file(QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The search resumes behind the inserted text, so a replacement that itself contains from is not
// expanded again. from must not be empty: it would match at every position and the loop would not
// end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Compares the directories themselves, not their spelling, so a symbolic link to the source tree
// counts as the same. A target that does not exist yet gives false.
bool SameDirectory(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

} // namespace

// Works in three passes whose order matters. For /opt/a b$/Orvsys the blank and the $ call for
// quotes, giving "/opt/a b\$/Orvsys", and the last pass doubles the backslash: "/opt/a
// b\\$/Orvsys".
std::string DesktopExecArgument(const std::string& argument)
{
    // The Exec key's quoting: an argument with a reserved character goes in
    // double quotes, inside which ", `, $ and \ are escaped with a
    // backslash; a literal % is written %%. The key's value is a string, so
    // every backslash is then written twice.
    static const char kReserved[] = " \t\n\"'\\><~|&;$*?#()`";
    std::string text;
    for (char c : argument)
        text += c == '%' ? std::string("%%") : std::string(1, c);
    if (text.find_first_of(kReserved) != std::string::npos) {
        std::string quoted = "\"";
        for (char c : text) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        text = quoted + "\"";
    }
    // Runs after the quoting so that the escaping backslashes are doubled too: one backslash in
    // the path ends up as four.
    std::string value;
    for (char c : text)
        value += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return value;
}

// The installer's files are compiled into its static library, whose
// resources must be registered by hand.
static void InitSetupResources()
{
    Q_INIT_RESOURCE(setup);
}

CSetupInstaller::CSetupInstaller(CSetupChoices choices)
    : m_choices(std::move(choices))
{
    InitSetupResources();
}

const char* CSetupInstaller::StageName(Stage stage)
{
    switch (stage) {
    case StageDataDirectory:
        return "data directory";
    case StageFiles:
        return "program files";
    case StageSettings:
        return "settings";
    case StageEntries:
        return "file types and menu entries";
    case StageNone:
        break;
    }
    return "none";
}

std::string CSetupInstaller::GetSettingsFile() const
{
    return m_choices.sysconfDir + "/Dovetal/Orvane.conf";
}

int CSetupInstaller::Fail(Stage stage, const std::string& error)
{
    m_failedStage = stage;
    m_error = error;
    return 0;
}

int CSetupInstaller::AdoptExistingSettings()
{
    if (!fs::exists(GetSettingsFile()))
        return 0;
    // The roots are set on the class, not on the store object, so they are put back below once the
    // values are read.
    CSettingsStore::SetConfigRoots(m_choices.sysconfDir, m_choices.sysconfDir);
    CSettingsStore store;
    CString value;
    // An explicit choice wins over the stored value, and an empty stored value does not displace
    // the default.
    if (!m_choices.dataDirGiven && store.ReadString(CSettingsStore::RootKey, "DataDirectory", value) && !value.empty())
        m_choices.dataDir = value;
    if (!m_choices.portGiven && store.ReadString(CSettingsStore::RootKey, "Port", value) && !value.empty())
        m_choices.port = value;
    if (m_choices.userName.empty() && store.ReadString(CSettingsStore::RootKey, "User", value))
        m_choices.userName = value;
    if (m_choices.organisation.empty() && store.ReadString(CSettingsStore::RootKey, "Company", value))
        m_choices.organisation = value;
    CSettingsStore::ResetConfigRoots();
    return 1;
}

int CSetupInstaller::Install()
{
    m_failedStage = StageNone;
    m_error.clear();
    m_created = SetupCreated();
    if (CreateDataDirectory() && CopyProgramFiles() && WriteSettings() && CreateEntries())
        return 1;
    // A failed installation leaves nothing of its own behind (files it
    // replaced stay replaced; an earlier installation's files are kept).
    const size_t made = m_created.files.size() + m_created.directories.size();
    m_created.Remove();
    if (made > 0)
        m_log.push_back("removed the " + std::to_string(made) + " files and directories this run had created");
    return 0;
}

// Creates every missing level of the data directory, one at a time; an
// existing directory and what it holds are left as they are.
int CSetupInstaller::CreateDataDirectory()
{
    if (m_choices.dataDir.empty() || m_choices.dataDir[0] != '/')
        return Fail(StageDataDirectory, "the data directory must be an absolute path: \"" + m_choices.dataDir + "\"");
    // Only levels added by the call below are logged, and they are logged even if it fails part of
    // the way down.
    const size_t before = m_created.directories.size();
    std::string error;
    const bool made = SetupMakeDirectories(m_choices.dataDir, &m_created, error);
    for (size_t i = before; i < m_created.directories.size(); ++i)
        m_log.push_back("created " + m_created.directories[i].string());
    return made ? 1 : Fail(StageDataDirectory, error);
}

int CSetupInstaller::CopyProgramFiles()
{
    const std::string& source = m_choices.sourceDir;
    std::error_code ec;
    // The marker keeps a build folder or any other directory from being copied whole.
    if (source.empty() || !fs::is_regular_file(fs::path(source) / kInstallTreeMarker, ec))
        return Fail(StageFiles,
            "\"" + source + "\" is not an Orvane install tree (" + kInstallTreeMarker
                + " is missing; make one with cmake --install)");
    // Setup was started from the installed tree itself: copying would write each file onto itself,
    // so the stage succeeds without copying.
    if (SameDirectory(source, m_choices.programDir)) {
        m_log.push_back("program files already in " + m_choices.programDir);
        return 1;
    }
    int copied = 0;
    // An error while walking ends the loop just as the last entry does; the check of ec after the
    // loop tells the two apart.
    for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        // With source /tmp/tree, /tmp/tree/bin/Orvsys becomes bin/Orvsys and lands in bin below
        // the program directory.
        fs::path relative = fs::relative(it->path(), source, ec);
        std::string error;
        if (!SetupCopyFile(it->path(), fs::path(m_choices.programDir) / relative, error, &m_created))
            return Fail(StageFiles, error);
        ++copied;
    }
    if (ec)
        return Fail(StageFiles, source + ": " + ec.message());
    m_log.push_back("copied " + std::to_string(copied) + " files to " + m_choices.programDir);
    return 1;
}

int CSetupInstaller::WriteSettings()
{
    const fs::path settings = GetSettingsFile();
    std::string error;
    if (!SetupMakeDirectories(settings.parent_path(), &m_created, error))
        return Fail(StageSettings, error);
    std::error_code ec;
    // Has to be asked before the store writes: only a file that was not there earlier may be
    // recorded as created, or a failed run would delete the earlier installation's settings.
    const bool existed = fs::exists(settings, ec);
    CSettingsStore::SetConfigRoots(m_choices.sysconfDir, m_choices.sysconfDir);
    CSettingsStore store;
    const char* key = CSettingsStore::RootKey;
    bool ok = store.WriteString(key, "DataDirectory", m_choices.dataDir)
        && store.WriteString(key, "Port", m_choices.port) && store.WriteString(key, "Baud", "9600")
        && store.WriteString(key, "User", m_choices.userName)
        && store.WriteString(key, "Company", m_choices.organisation);
    // Comes before any return, so the roots are reset after a failed write as well.
    CSettingsStore::ResetConfigRoots();
    // Does not depend on ok, because a run of writes that failed halfway can still have created
    // the file.
    if (!existed && fs::exists(settings, ec))
        m_created.files.push_back(settings);
    if (!ok) {
        const std::string why = SetupWhyNotWritable(settings.parent_path());
        return Fail(StageSettings, "could not write " + GetSettingsFile() + (why.empty() ? "" : " (" + why + ")"));
    }
    m_log.push_back("settings in " + GetSettingsFile());
    return 1;
}

int CSetupInstaller::CreateEntries()
{
    const fs::path home(m_choices.dataHome);
    const std::string bindir = m_choices.programDir + "/bin";
    const std::string docdir = m_choices.programDir + "/share/doc/orvane";
    std::string error;

    std::string mime = ReadResource(kMimeTypes);
    // The test for a missing resource comes first and leaves error empty; that is how the message
    // tells a missing resource from a failed write.
    if (mime.empty() || !SetupWriteFile(home / "mime/packages/orvane.xml", mime, error, &m_created))
        return Fail(StageEntries, error.empty() ? "file types missing from the installer" : error);
    for (const char* icon : kIcons) {
        std::string svg = ReadResource((std::string(":/setup/icons/") + icon + ".svg").c_str());
        const char* kind = std::strcmp(icon, "orvane") == 0 ? "apps" : "mimetypes";
        if (svg.empty()
            || !SetupWriteFile(
                home / "icons/hicolor/scalable" / kind / (std::string(icon) + ".svg"), svg, error, &m_created))
            return Fail(StageEntries, error.empty() ? std::string("icon missing from the installer: ") + icon : error);
    }
    for (const auto& [resource, name] :
        { std::pair { kDesktopEntry, "orvane.desktop" }, { kHelpEntry, "orvane-help.desktop" } }) {
        std::string entry = ReadResource(resource);
        // The program's path as one argument of the Exec key, whatever it holds.
        ReplaceAll(entry, "@ORVANE_BINDIR@/Orvsys", DesktopExecArgument(bindir + "/Orvsys"));
        // Has to follow the replacement above: done first, it would use up the placeholder in
        // front of /Orvsys and leave the program's path without quoting.
        ReplaceAll(entry, "@ORVANE_BINDIR@", bindir);
        ReplaceAll(entry, "@ORVANE_DOCDIR@", docdir);
        if (entry.empty() || !SetupWriteFile(home / "applications" / name, entry, error, &m_created))
            return Fail(StageEntries, error.empty() ? "menu entry missing from the installer" : error);
    }
    m_log.push_back("file types, icons and menu entries in " + m_choices.dataHome);

    // Refresh the caches where the tools exist; a missing tool only delays
    // what the desktop shows until its next refresh.
    const QString updateMime = QStandardPaths::findExecutable("update-mime-database");
    if (!updateMime.isEmpty()) {
        QProcess process;
        process.start(updateMime, { QString::fromStdString((home / "mime").string()) });
        // Waits at most 30 seconds; a timeout, a failed start or a non-zero exit code is only
        // logged, and the stage still succeeds.
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            m_log.push_back("update-mime-database did not finish cleanly");
    }
    return 1;
}
