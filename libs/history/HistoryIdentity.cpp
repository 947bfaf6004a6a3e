/*
 * Finds the account behind a change and writes moments as ISO 8601 text, in UTC or local time; a
 * time that cannot be converted gives an empty string.
 */
#include "history/HistoryIdentity.h"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

std::string CHistoryWho::CurrentSystemUser()
{
    const uid_t uid = ::getuid();
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system sets no limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384u);
    struct passwd entry;
    struct passwd* found = nullptr;
    // A uid without an entry still returns 0 but leaves found null. pw_name points into buffer, so
    // it is copied out before returning.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    if (const char* user = std::getenv("USER"); user && *user)
        return user;
    return "uid " + std::to_string(uid);
}

std::string QuelUtcStamp(std::time_t when)
{
    struct tm parts;
    char text[40];
    if (!::gmtime_r(&when, &parts) || !std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts))
        return std::string();
    return text;
}

std::string QuelLocalStamp(std::time_t when)
{
    struct tm parts;
    char text[40];
    if (!::localtime_r(&when, &parts) || !std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &parts))
        return std::string();
    return text;
}
