/*
 * Holds the installer's decisions as plain functions: page order, space check, default
 * directories, port list and the places for settings and desktop data. They touch no files and
 * keep no state, so results depend on the arguments alone.
 */
#include "SetupFlow.h"

#include "SetupChoices.h"

#include <algorithm>
#include <cstdio>

namespace SetupFlow {

int NextPage(int page, int installType)
{
    if (page >= kLastPage)
        return 0;
    // Only a custom installation stops at the directories page; the others jump to the last page.
    if (page == 2)
        return installType == CSetupChoices::kCustom ? kDirectoriesPage : kLastPage;
    return page + 1;
}

int PreviousPage(int page)
{
    return page > kFirstPage ? page - 1 : kFirstPage;
}

bool HasEnoughSpace(std::uint64_t freeBytes)
{
    // In whole bytes, so that exactly 4.5 MB passes and one byte less does not.
    return freeBytes >= static_cast<std::uint64_t>(kRequiredMegabytes * 1e6 + 0.5);
}

std::string FormatMegabytes(double bytes)
{
    char text[64];
    std::snprintf(text, sizeof text, "%6.1f MB", bytes * 1e-6);
    return text;
}

Defaults DefaultDirectories(bool root, const std::string& home)
{
    // Without a home directory even an ordinary user gets /opt/Orvane.
    std::string base = root || home.empty() ? std::string("/opt/Orvane") : home + "/Orvane";
    return { base + "/Program", base + "/Data" };
}

std::vector<std::string> PortChoices(const std::vector<std::string>& systemPorts)
{
    std::vector<std::string> ports;
    for (int i = 1; i <= 8; ++i)
        ports.push_back("COM" + std::to_string(i));
    // System ports follow COM1 to COM8, without blanks or repeats: "COM3" and "/dev/ttyS0" add
    // just the latter.
    for (const std::string& p : systemPorts)
        if (!p.empty() && std::find(ports.begin(), ports.end(), p) == ports.end())
            ports.push_back(p);
    return ports;
}

namespace {

std::string WithoutTrailingSlash(std::string dir)
{
    // A lone "/" is kept.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

bool IsSystemPrefix(const std::string& dir)
{
    return dir == "/usr" || dir == "/usr/local";
}

} // namespace

std::string SysconfDirFor(const std::string& programDir)
{
    std::string dir = WithoutTrailingSlash(programDir);
    // "/usr/" gives /etc/xdg, while /opt/Orvane/Program keeps its settings below itself.
    return IsSystemPrefix(dir) ? std::string("/etc/xdg") : dir + "/etc/xdg";
}

std::string DataHomeFor(const std::string& programDir, const std::string& xdgDataHome, const std::string& home)
{
    std::string dir = WithoutTrailingSlash(programDir);
    if (IsSystemPrefix(dir))
        return dir + "/share";
    // A relative XDG_DATA_HOME is ignored, as the XDG specification demands.
    if (!xdgDataHome.empty() && xdgDataHome[0] == '/')
        return xdgDataHome;
    return home + "/.local/share";
}

} // namespace SetupFlow
