#pragma once
// CSetupChoices: what the installer collects before it installs, with the
// defaults it starts from.

#include <string>

struct CSetupChoices
{
    static constexpr int kExpress = 0;
    static constexpr int kCustom = 1;

    int installType = kExpress;
    std::string userName;
    std::string organisation;
    std::string volume; // mount point of the chosen file system (the "drive")
    std::string programDir; // absolute: bin/, lib/ and share/ go below it
    std::string dataDir; // absolute: where the program stores received log entries
    std::string port = "COM2";
    std::string sourceDir; // install tree to copy the program files from
    std::string sysconfDir; // configuration root of the system settings file (<dir>/Dovetal/Orvane.conf)
    std::string dataHome; // data root that takes the file types, icons and menu entries (share/ or ~/.local/share)
    // Given on the command line: these replace a value an earlier installation stored.
    bool dataDirGiven = false;
    bool portGiven = false;
};
