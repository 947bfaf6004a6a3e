#include "link/startup/GravikApp.h"

#include "link/startup/AppLog.h"
#include "link/startup/AppShell.h"
#include "link/startup/ComSetupList.h"
#include "services/FrameDocument.h"
#include "services/UiServices.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <filesystem>

namespace {

CGravikApp* g_app = nullptr;

// The stored baud as sscanf's "%i" reads it: leading blanks, a sign, then a
// hexadecimal ("0x"), octal ("0") or decimal number; the rest is ignored.
// Returns false (value unchanged) when no number starts the text.
bool ScanInteger(const CString& text, int& value)
{
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    int base = 10;
    if (p < end && *p == '0') {
        if (p + 1 < end && (p[1] == 'x' || p[1] == 'X')) {
            if (p + 2 < end && std::isxdigit(static_cast<unsigned char>(p[2]))) {
                base = 16;
                p += 2;
            } else {
                value = 0; // "0x" without digits reads as 0
                return true;
            }
        } else {
            base = 8;
        }
    }
    long long number = 0;
    auto [next, ec] = std::from_chars(p, end, number, base);
    if (ec != std::errc() || next == p)
        return false;
    if (negative)
        number = -number;
    if (number < INT32_MIN || number > INT32_MAX)
        return false;
    value = static_cast<int>(number);
    return true;
}

bool IsSet(const CString& flag)
{
    return !flag.IsEmpty() && flag[0] == 'T';
}

} // namespace

CGravikApp::CGravikApp()
{
    g_app = this;
}

CGravikApp::~CGravikApp()
{
    if (g_app == this)
        g_app = nullptr;
}

CGravikApp* CGravikApp::GetApp()
{
    return g_app;
}

CString CGravikApp::SettingsKey() const
{
    return m_store.GetBackend() == CSettingsStore::Backend::ProfileFile ? CString(CSettingsStore::ProfileSection)
                                                                        : CString(CSettingsStore::RootKey);
}

int CGravikApp::InitInstance(const CAppCommandLine& commandLine, IAppShell& shell)
{
    m_shell = &shell;
    m_store = CSettingsStore(commandLine.m_backend);

    shell.ShowSplash();

    std::error_code ec;
    const std::filesystem::path start = std::filesystem::current_path(ec);
    SetDefaults(ec ? CString() : CString(start.string()));

    ReadSettings();
    // The directory of this run is the one checked.
    if (!commandLine.m_dataDirectory.IsEmpty())
        SetDataDirectoryForRun(commandLine.m_dataDirectory);
    CheckDataDirectory();

    ApplyCommandLine(commandLine.m_switches);
    if (!commandLine.m_devicePath.IsEmpty())
        SetDevicePath(commandLine.m_devicePath);

    m_document = shell.CreateMainWindow();
    if (!m_document)
        return 0;
    // A file that cannot be opened is reported by the document; the program
    // goes on with the empty document.
    if (!commandLine.m_fileName.IsEmpty())
        OpenDocumentFile(commandLine.m_fileName);

    if (m_openLinkAtStart) {
        m_link->SetEventListener([this](ILinkControl::Event event, const CString& port, const CString& reason) {
            OnLinkEvent(event, port, reason);
        });
        OpenLink(m_baud);
    }
    return 1;
}

// Opens the link on m_port; a port that does not open is reported with the
// reason the system gave, and the program goes on without a link.
int CGravikApp::OpenLink(int baud)
{
    m_linkOpen = m_link->BeginCommunications(m_port, baud);
    qCInfo(lcApp) << "link" << m_port.c_str() << "at" << baud << (m_linkOpen ? "open" : "not open")
                  << m_link->LastError().c_str();
    if (m_linkOpen) {
        if (m_shell)
            m_shell->ShowLinkStatus(CString());
        return 1;
    }
    const CString reason = m_link->LastError();
    UiServices().ShowDetail("Could not open communications port!",
        reason.IsEmpty() ? m_port : QuelFormat("%s (%s)", m_port.c_str(), reason.c_str()), "", IUiServices::NoIcon);
    if (m_shell)
        m_shell->ShowLinkStatus(QuelFormat("Communications port %s is not open", m_port.c_str()));
    return 0;
}

void CGravikApp::OnLinkEvent(ILinkControl::Event event, const CString&, const CString& reason)
{
    qCInfo(lcApp) << "link" << m_port.c_str() << (event == ILinkControl::Event::Lost ? "lost:" : "reopened")
                  << reason.c_str();
    if (event == ILinkControl::Event::Lost) {
        m_linkOpen = 0;
        if (m_shell)
            m_shell->ShowLinkStatus(
                QuelFormat("Communications port %s lost (%s): reopened when it returns, or choose another in Setup",
                    m_port.c_str(), reason.c_str()));
    } else {
        m_linkOpen = 1;
        if (m_shell)
            m_shell->ShowLinkStatus(QuelFormat("Communications port %s reopened", m_port.c_str()));
    }
}

int CGravikApp::ExitInstance()
{
    const int written = WriteSettings();
    m_link->SetEventListener({});
    m_link->EndCommunications();
    m_linkOpen = 0;
    m_document = nullptr;
    m_shell = nullptr;
    return written;
}

void CGravikApp::SetDefaults(const CString& startDirectory)
{
    m_dataDirectory = startDirectory;
    m_port = "COM2:";
    m_supervisor = 1;
    m_baud = 9600;
    m_devicePathInUse = false;
    m_dataDirectoryForRun = false;
    m_dataDirectoryWasStored = false;
}

void CGravikApp::ReadSettings()
{
    const CString key = SettingsKey();
    if (m_store.GetBackend() == CSettingsStore::Backend::ProfileFile) {
        // A missing key gives the profile default text.
        auto profileString = [&](const char* name, const char* fallback, bool* found = nullptr) {
            CString text = fallback;
            const bool read = m_store.ReadString(key, name, text) != 0;
            if (found)
                *found = read;
            return text;
        };
        m_port = profileString("Port", "COM2");
        ScanInteger(profileString("Baud", "9600"), m_baud);
        m_phoneNumber = profileString("PhoneNumber", "");
        m_dataDirectory = profileString("DataDirectory", "", &m_dataDirectoryWasStored);
        m_supervisor = IsSet(profileString("Supervisor", "TRUE")) ? 1 : 0;
        return;
    }
    // Registry: a missing value keeps the value in force.
    CString text;
    if (m_store.ReadString(key, "Port", text))
        m_port = text;
    if (m_store.ReadString(key, "Baud", text))
        ScanInteger(text, m_baud);
    if (m_store.ReadString(key, "PhoneNumber", text))
        m_phoneNumber = text;
    m_dataDirectoryWasStored = m_store.ReadString(key, "DataDirectory", text) != 0;
    if (m_dataDirectoryWasStored)
        m_dataDirectory = text;
    if (m_store.ReadString(key, "Supervisor", text))
        m_supervisor = IsSet(text) ? 1 : 0;
    qCInfo(lcApp) << "settings read: port" << m_port.c_str() << "baud" << m_baud << "data directory"
                  << m_dataDirectory.c_str();
}

void CGravikApp::CheckDataDirectory()
{
    std::error_code ec;
    if (m_dataDirectory.IsEmpty()
        || !std::filesystem::is_directory(std::filesystem::path(static_cast<const std::string&>(m_dataDirectory)), ec))
        UiServices().ShowDetail("Data directory does not exist!",
            m_dataDirectory.IsEmpty() ? CString("No data directory is set.") : m_dataDirectory, "",
            IUiServices::NoIcon);
}

void CGravikApp::ApplyCommandLine(const CString& line)
{
    if (line.IsEmpty())
        return;
    CString upper = line;
    upper.MakeUpper();
    if (upper.Find("/SUPERVISOR") >= 0) {
        m_supervisor = 1;
    } else if (upper.Find("/USER") >= 0) {
        m_supervisor = 0;
    } else if (int pos = upper.Find("/COM"); pos >= 0) {
        // One character only: /COM12 gives COM1.
        m_port = "COM";
        const size_t next = static_cast<size_t>(pos) + 4;
        if (next < upper.size())
            m_port += upper[next];
        m_devicePathInUse = false;
    }
}

void CGravikApp::SetDevicePath(const CString& path)
{
    if (!m_devicePathInUse)
        m_storedPort = m_port;
    m_port = path;
    m_devicePathInUse = true;
    if (std::find(m_devicesUsed.begin(), m_devicesUsed.end(), path) == m_devicesUsed.end())
        m_devicesUsed.push_back(path);
}

void CGravikApp::SetDataDirectoryForRun(const CString& path)
{
    if (!m_dataDirectoryForRun)
        m_storedDataDirectory = m_dataDirectory;
    m_dataDirectory = path;
    m_dataDirectoryForRun = true;
}

int CGravikApp::WriteSettings()
{
    const CString key = SettingsKey();
    int ok = 1;
    ok &= m_store.WriteString(key, "Port", m_devicePathInUse ? m_storedPort : m_port);
    ok &= m_store.WriteString(key, "Baud", QuelFormat("%i", m_baud));
    ok &= m_store.WriteString(key, "PhoneNumber", m_phoneNumber);
    // A directory given for this run leaves the stored one as it was, also
    // when there was none: the start directory it replaced is not stored.
    if (!m_dataDirectoryForRun)
        ok &= m_store.WriteString(key, "DataDirectory", m_dataDirectory);
    else if (m_dataDirectoryWasStored)
        ok &= m_store.WriteString(key, "DataDirectory", m_storedDataDirectory);
    ok &= m_store.WriteString(key, "Supervisor", m_supervisor ? "TRUE" : "FALSE");
    qCInfo(lcApp) << (ok ? "settings written" : "settings not all written");
    return ok;
}

void CGravikApp::OnComSetup()
{
    if (!m_shell)
        return;
    // The port in use and every device used in this run stay listed.
    std::vector<CString> own = m_devicesUsed;
    own.insert(own.begin(), m_port);
    const std::vector<CString> entries = ComSetupEntries(SystemSerialDevices(), own);
    CString chosen;
    if (!m_shell->RunComSetup(entries, FindComSetupEntry(entries, m_port), chosen))
        return;
    if (!chosen.IsEmpty()) {
        m_port = chosen;
        m_devicePathInUse = false;
        if (chosen[0] == '/' && std::find(m_devicesUsed.begin(), m_devicesUsed.end(), chosen) == m_devicesUsed.end())
            m_devicesUsed.push_back(chosen);
    }
    m_link->EndCommunications();
    // Always 9600 here, whatever the stored baud. A port that does not open is
    // reported with its reason, so that a mistyped path or a missing access
    // right is seen at once.
    OpenLink(kComSetupBaud);
}

void CGravikApp::OnDialOut()
{
    // "Close" makes the number typed the phone number; Escape keeps the old one.
    CString number = m_phoneNumber;
    if (m_shell && m_shell->RunDialOut(number))
        m_phoneNumber = number;
}

void CGravikApp::OnHangUp()
{
    m_link->HangUp();
}

void CGravikApp::OnAppAbout()
{
    if (m_shell)
        m_shell->ShowAbout();
}

int CGravikApp::OpenDocumentFile(const CString& path)
{
    if (!m_document || path.IsEmpty())
        return 0;
    return m_document->OpenDocumentFile(path);
}
