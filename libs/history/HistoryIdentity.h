#pragma once
// Who made a change and when, as the audit trail records it.

#include <ctime>
#include <string>

struct CHistoryWho
{
    std::string systemUser; // the login of the process; filled by default
    std::string user; // the program's user name (its "User" setting, or --user)

    // The process's login name (the password database, else $USER, else the uid).
    static std::string CurrentSystemUser();
};

// "2026-12-19T01:02:03Z" and "2026-12-19T02:02:03+0100" of a moment.
std::string QuelUtcStamp(std::time_t when);
std::string QuelLocalStamp(std::time_t when);
