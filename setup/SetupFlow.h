#pragma once
// SetupFlow: the installer's page order, free-space rule, defaults and port
// choices, without widgets.

#include <cstdint>
#include <string>
#include <vector>

namespace SetupFlow {

constexpr int kFirstPage = 1;
constexpr int kLastPage = 5;
constexpr int kDirectoriesPage = 3;
constexpr double kRequiredMegabytes = 4.5; // MB, 1e6 bytes each

// The page Next leads to: from page 2 Express skips to the last page, Custom
// goes on to the directories; 0 after the last page (Finish).
int NextPage(int page, int installType);
// The page Back leads to: the previous page, never below the first.
int PreviousPage(int page);

// Whether freeBytes (times 1e-6) is at least the required 4.5 MB.
bool HasEnoughSpace(std::uint64_t freeBytes);
// "%6.1f MB" of bytes times 1e-6.
std::string FormatMegabytes(double bytes);

struct Defaults
{
    std::string programDir;
    std::string dataDir;
};
// The default directories: below /opt/Orvane for root, below ~/Orvane for a
// user: <base>/Program and <base>/Data.
Defaults DefaultDirectories(bool root, const std::string& home);

// "COM1".."COM8", then the ports the system reports that are not among them.
std::vector<std::string> PortChoices(const std::vector<std::string>& systemPorts);

// The configuration root of the system settings file for a program prefix:
// /etc/xdg for the system prefixes /usr and /usr/local, <prefix>/etc/xdg else.
std::string SysconfDirFor(const std::string& programDir);

// The data root of the file types, icons and menu entries: <prefix>/share for
// the system prefixes, the user's data home (xdgDataHome, else
// <home>/.local/share) for any other.
std::string DataHomeFor(const std::string& programDir, const std::string& xdgDataHome, const std::string& home);

} // namespace SetupFlow
