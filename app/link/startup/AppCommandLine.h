#pragma once
// CAppCommandLine: the program's command line. The switches "/SUPERVISOR",
// "/USER" and "/COMn" (any case) and one file name to open, as the program
// has always taken them, plus the options of this build:
//   --port PATH                 serial device for this run (not saved)
//   --data-dir PATH             data directory for this run (not saved)
//   --trace-link FILE           append every link frame to FILE
//   --settings registry|profile settings store (default registry)
//   --screenshot DIR            write pictures of the windows to DIR and exit
//   --guide [TOPIC]             show the user guide only, at TOPIC
//   --help                      print the usage and exit
// A word that starts with "/" and holds no other "/" is a switch unless it
// names an existing file, so a file path (/home/user/run.app) is never
// searched for switches.

#include "link/startup/SettingsStore.h"
#include "quelio/CString.h"

#include <string>
#include <vector>

class CAppCommandLine
{
public:
    // args: the arguments after the program name.
    static CAppCommandLine Parse(const std::vector<std::string>& args);
    // The text printed by --help.
    static CString Usage(const CString& program);

    CString m_switches; // the switch words, in their order, joined by blanks
    CString m_fileName; // the first other word; empty when none
    CString m_devicePath; // --port
    CString m_dataDirectory; // --data-dir
    CString m_traceFile; // --trace-link
    CString m_screenshotDir; // --screenshot
    CSettingsStore::Backend m_backend = CSettingsStore::Backend::Registry;
    bool m_help = false;
    bool m_guide = false; // --guide
    CString m_guideTopic; // its topic; empty for the contents
    CString m_error; // not empty: the command line cannot be used
};
