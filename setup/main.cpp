// orvsetup: installs Orvane from an install tree (what `cmake --install`
// writes): the wizard, or --unattended for scripted installs.

#include "SetupFlow.h"
#include "SetupInstaller.h"
#include "SetupWizard.h"
#include "data/Utf8.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSerialPortInfo>
#include <QStorageInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

// Goes to standard output for --help and to standard error after a usage error; the exit statuses
// it lists have to match the returns in main.
const char* kUsage = "Usage: orvsetup [--source DIR]\n"
                     "       orvsetup --unattended --prefix DIR [--data-dir DIR] [--port NAME] [--user NAME]\n"
                     "                [--organization NAME] [--source DIR] [--sysconfdir DIR]\n"
                     "\n"
                     "Installs Orvane: the programs below the prefix, the data directory (created level\n"
                     "by level), the system settings (DataDirectory, Port, Baud, User, Company in\n"
                     "<sysconfdir>/Dovetal/Orvane.conf; /etc/xdg for the prefixes /usr and /usr/local,\n"
                     "<prefix>/etc/xdg otherwise), the file types, icons and the menu entries \"Orvane\"\n"
                     "and \"Orvane Help\" (below <prefix>/share for the system prefixes, the user's\n"
                     "~/.local/share otherwise). --source is the install tree to copy from (default:\n"
                     "the tree orvsetup itself was installed in). Installing over an earlier\n"
                     "installation keeps its data directory and settings unless given here.\n"
                     "Exit status: 0 installed, 1 a stage failed (named on standard error), 2 usage.\n";

// path with bytes that are not printable shown as \xNN.
std::string Printable(const std::string& path)
{
    std::string out;
    // unsigned char matters: a plain char may be negative, and byte 0xE9 would then no longer come
    // out as \xE9. Each byte of a multi-byte character is shown on its own.
    for (unsigned char c : path) {
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Env(const char* name)
{
    // A missing variable reads as empty, since a std::string must not be built from a null
    // pointer.
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The nearest existing directory at or above path.
QString ExistingAncestor(QString path)
{
    QFileInfo info(path);
    // With only /opt present, /opt/Orvane/Program is shortened to /opt/Orvane and then to /opt; /
    // ends the climb at the latest.
    while (!info.exists() && path != "/" && !path.isEmpty()) {
        path = info.absolutePath();
        info = QFileInfo(path);
    }
    return path.isEmpty() ? QString("/") : path;
}

std::uint64_t FreeBytes(const QString& directory)
{
    // The target directory need not exist yet, and QStorageInfo is not valid for a missing path,
    // so the nearest ancestor is asked. No valid storage gives 0, which fails the space check.
    QStorageInfo storage(ExistingAncestor(directory));
    return storage.isValid() ? static_cast<std::uint64_t>(storage.bytesAvailable()) : 0;
}

void Complete(CSetupChoices& c)
{
    // A directory given with --sysconfdir is kept; dataHome is worked out anew on each call, as it
    // depends on the program directory.
    if (c.sysconfDir.empty())
        c.sysconfDir = SetupFlow::SysconfDirFor(c.programDir);
    c.dataHome = SetupFlow::DataHomeFor(c.programDir, Env("XDG_DATA_HOME"), Env("HOME"));
}

int Report(const CSetupInstaller& installer, bool ok)
{
    // The log is printed after a failure too, so that it shows how far the run came. The result
    // serves as the exit status.
    for (const std::string& line : installer.GetLog())
        std::printf("orvsetup: %s\n", line.c_str());
    if (!ok) {
        std::fprintf(stderr, "orvsetup: installation stopped at the %s stage (error %d): %s\n",
            CSetupInstaller::StageName(installer.GetFailedStage()), installer.GetErrorCode(),
            installer.GetError().c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    CSetupChoices choices;
    // The effective user decides, since that is whose rights the file operations use.
    SetupFlow::Defaults defaults = SetupFlow::DefaultDirectories(geteuid() == 0, Env("HOME"));
    choices.programDir = defaults.programDir;
    choices.dataDir = defaults.dataDir;
    bool unattended = false;
    bool prefixGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i past the value, so the loop does not take it for an option; whatever follows is
        // taken, even if it begins with --. A missing value ends the program with status 2.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "orvsetup: %s needs a value\n%s", a.c_str(), kUsage);
                std::exit(2);
            }
            into = argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--unattended") {
            unattended = true;
        } else if (a == "--prefix") {
            value(choices.programDir);
            // programDir has a default, so its content cannot show whether --prefix was given.
            prefixGiven = true;
        } else if (a == "--data-dir") {
            value(choices.dataDir);
            // Keeps AdoptExistingSettings from replacing this value with the stored one; portGiven
            // does the same for the port.
            choices.dataDirGiven = true;
        } else if (a == "--port") {
            value(choices.port);
            choices.portGiven = true;
        } else if (a == "--user") {
            value(choices.userName);
        } else if (a == "--organization") {
            value(choices.organisation);
        } else if (a == "--source") {
            value(choices.sourceDir);
        } else if (a == "--sysconfdir") {
            value(choices.sysconfDir);
        } else if (!unattended && (a == "-platform" || a == "-style") && i + 1 < argc) {
            // Only the value is skipped here; QApplication reads both from argv later. After
            // --unattended there is no QApplication, so the two are unknown options.
            ++i; // Qt's own options
        } else {
            std::fprintf(stderr, "orvsetup: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (unattended && !prefixGiven) {
        std::fprintf(stderr, "orvsetup: --unattended needs --prefix\n%s", kUsage);
        return 2;
    }
    // A name that is not UTF-8 (or holds control characters) cannot be kept
    // byte for byte through the settings and menu entries: refused rather
    // than installed under another name.
    for (const std::string* dir : { &choices.programDir, &choices.dataDir, &choices.sourceDir, &choices.sysconfDir }) {
        bool control = false;
        for (unsigned char c : *dir)
            control = control || c < 0x20 || c == 0x7F;
        if (!Utf8::IsValid(*dir) || control) {
            std::fprintf(stderr,
                "orvsetup: %s is not a usable directory name (not UTF-8 text, or control characters)\n",
                Printable(*dir).c_str());
            return 2;
        }
    }
    // Follows the UTF-8 check because the way through QString would alter invalid bytes. Empty
    // entries stay empty: made absolute, they would turn into the working directory and the
    // defaults below would not apply.
    for (std::string* dir : { &choices.programDir, &choices.dataDir, &choices.sourceDir, &choices.sysconfDir })
        if (!dir->empty())
            *dir = QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromStdString(*dir))).toStdString();

    if (unattended) {
        QCoreApplication app(argc, argv);
        // orvsetup in /opt/Orvane/Program/bin gives /opt/Orvane/Program as the source tree.
        if (choices.sourceDir.empty())
            choices.sourceDir = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..").toStdString();
        // Has to come before the installer is built, which copies the choices and finds the
        // settings file through sysconfDir.
        Complete(choices);
        // A place that cannot be written says so (not "no space", not "no
        // such file").
        for (const std::string* dir : { &choices.programDir, &choices.dataDir }) {
            const std::string why = SetupWhyNotWritable(*dir);
            if (!why.empty()) {
                std::fprintf(stderr, "orvsetup: cannot install into %s: %s\n", dir->c_str(), why.c_str());
                return 1;
            }
        }
        if (!SetupFlow::HasEnoughSpace(FreeBytes(QString::fromStdString(choices.programDir)))) {
            std::fprintf(stderr, "orvsetup: The selected drive does not have sufficient FREE space! (%s)\n",
                choices.programDir.c_str());
            return 1;
        }
        CSetupInstaller installer(choices);
        installer.AdoptExistingSettings();
        return Report(installer, installer.Install() == 1);
    }

    QApplication app(argc, argv);
    if (choices.sourceDir.empty())
        choices.sourceDir = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..").toStdString();
    Complete(choices);
    {
        // Serves only to read the earlier settings, so that they become the wizard's defaults; the
        // installer that does the work is built later from the answers.
        CSetupInstaller previous(choices);
        if (previous.AdoptExistingSettings())
            choices = previous.GetChoices();
    }
    CSetupWizardServices services;
    services.freeBytes = FreeBytes;
    services.askYesNo = [](const QString& q) {
        return QMessageBox::question(nullptr, "Orvane Setup", q, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    };
    services.showError = [](const QString& m) { QMessageBox::warning(nullptr, "Orvane Setup", m); };
    services.whyNotWritable = [](const std::string& dir) { return SetupWhyNotWritable(dir); };
    services.systemPorts = [] {
        QStringList ports;
        for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts())
            ports << p.systemLocation();
        return ports;
    };
    CSetupWizard wizard(choices, services);
    wizard.showMaximized();
    if (wizard.exec() != QDialog::Accepted)
        return 0; // cancelled: nothing written
    CSetupChoices chosen = wizard.GetChoices();
    chosen.dataDirGiven = chosen.portGiven = true; // what the pages show is what is written
    // Repeated because Custom may have changed the program directory, on which dataHome depends.
    Complete(chosen);
    // AdoptExistingSettings is not called on this one: the stored values were already offered as
    // defaults, and reading them again would refill a name that was cleared in the wizard.
    CSetupInstaller installer(chosen);
    // Install runs on the interface thread, so the windows do not react until it returns; the
    // cursor is restored before a message box opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = installer.Install() == 1;
    QApplication::restoreOverrideCursor();
    int status = Report(installer, ok);
    if (ok)
        QMessageBox::information(nullptr, "Orvane Setup", "Orvane is installed.");
    else
        QMessageBox::critical(nullptr, "Orvane Setup",
            QString("The installation stopped at the %1 stage:\n%2")
                .arg(CSetupInstaller::StageName(installer.GetFailedStage()),
                    QString::fromStdString(installer.GetError())));
    return status;
}
