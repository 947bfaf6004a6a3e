#pragma once
// CGravikApp: the application object. Holds the link settings (serial port,
// baud, telephone number, data directory, supervisor flag), reads them from
// the settings store at start-up and writes them back at exit, takes the
// command line's overrides, shows the splash, creates the document with its
// main window, opens the serial link, and carries the Communications and
// About commands. Its windows are drawn by an IAppShell; the link goes
// through an ILinkControl.
//
// Settings (registry backend: values of key "SOFTWARE\Dovetal\Orvane";
// profile backend: keys of section "Setup" of "ORVSYS.INI"):
//   "Port"          port name                  missing: keep "COM2:" / "COM2"
//   "Baud"          decimal, read as "%i"      missing: keep 9600 / "9600"
//   "PhoneNumber"   text                       missing: keep empty / empty
//   "DataDirectory" path                       missing: keep the start directory / empty
//   "Supervisor"    "TRUE" or "FALSE"; "T" as first character sets it
//                                              missing: keep TRUE / "TRUE"

#include "link/startup/AfxLinkControl.h"
#include "link/startup/AppCommandLine.h"
#include "link/startup/SettingsStore.h"
#include "quelio/CString.h"

#include <vector>

class IAppShell;
class IFrameDocument;

class CGravikApp
{
public:
    static constexpr const char* kProductName = "Orvane";
    static constexpr const char* kVersion = "1.23";
    static constexpr int kComSetupBaud = 9600; // the reopen after Com Setup always uses it

    CGravikApp();
    ~CGravikApp();
    CGravikApp(const CGravikApp&) = delete;
    CGravikApp& operator=(const CGravikApp&) = delete;

    // The one application object of the process (the latest constructed), or null.
    static CGravikApp* GetApp();

    // Start-up: splash, recent files, defaults, settings, data directory
    // check, command line, document and main window, link. Returns 0 only
    // when the main window cannot be created (the program then ends).
    int InitInstance(const CAppCommandLine& commandLine, IAppShell& shell);
    // Shut-down: writes the settings and closes the link. Returns 1 when the
    // settings were written.
    int ExitInstance();

    // The pieces of start-up, in their order.
    void SetDefaults(const CString& startDirectory);
    void ReadSettings();
    void CheckDataDirectory();
    // The "/SUPERVISOR", "/USER", "/COMn" switches; only the first found acts.
    void ApplyCommandLine(const CString& line);
    // A serial device for this run only (--port): used as the port, not saved.
    void SetDevicePath(const CString& path);
    // A data directory for this run only (--data-dir): used, not saved.
    void SetDataDirectoryForRun(const CString& path);
    int WriteSettings();

    // Commands.
    void OnComSetup(); // "&Setup..."
    void OnDialOut(); // "&Dial Out..."
    void OnHangUp(); // "&Hang Up"
    void OnAppAbout(); // "&About Orvane..."
    // Opens path (the command line's file, a recent file, a dropped file)
    // through the document; 0 before the document exists.
    int OpenDocumentFile(const CString& path);

    // Accessors (copies).
    CString GetPort() const { return m_port; }
    int GetBaud() const { return m_baud; }
    CString GetPhoneNumber() const { return m_phoneNumber; }
    void SetPhoneNumber(const CString& number) { m_phoneNumber = number; }
    int IsSupervisor() const { return m_supervisor; }
    CString GetDataDirectory() const { return m_dataDirectory; }
    IFrameDocument* GetDocument() const { return m_document; }
    void SetDocument(IFrameDocument* document) { m_document = document; }
    // The store the settings come from; the document and the pages use the same.
    CSettingsStore& GetSettingsStore() { return m_store; }
    int IsLinkOpen() const { return m_linkOpen; }

    // The link operations (default: the serial-link library); not owned.
    void SetLinkControl(ILinkControl* link) { m_link = link ? link : &m_afxLink; }
    // Whether start-up opens the link (off for --screenshot).
    void SetOpenLinkAtStart(bool open) { m_openLinkAtStart = open; }

private:
    CString SettingsKey() const;
    int OpenLink(int baud);
    void OnLinkEvent(ILinkControl::Event event, const CString& port, const CString& reason);

    CString m_port = "COM2:"; // serial port name given to the link
    int m_baud = 9600; // bits per second, start-up open only
    CString m_phoneNumber; // offered by Dial Out
    int m_supervisor = 1; // kept and saved; nothing else consults it
    CString m_dataDirectory; // root of the received log entries
    IFrameDocument* m_document = nullptr; // not owned
    bool m_devicePathInUse = false; // m_port came from --port
    CString m_storedPort; // the port saved at exit while a --port device is in use
    bool m_dataDirectoryForRun = false; // m_dataDirectory came from --data-dir
    CString m_storedDataDirectory; // the one saved at exit meanwhile
    bool m_dataDirectoryWasStored = false; // the store held a DataDirectory at start-up
    std::vector<CString> m_devicesUsed; // device paths used in this run, kept in Com Setup's list

    CSettingsStore m_store;
    CAfxLinkControl m_afxLink;
    ILinkControl* m_link = &m_afxLink;
    IAppShell* m_shell = nullptr;
    bool m_openLinkAtStart = true;
    int m_linkOpen = 0;
};
