/*
 * Turns command-line names into lists of files and keeps a progress line on the terminal. Both
 * list functions share one directory walk but treat bad names differently: one reports a missing
 * name itself, the other passes it on to its reader. The progress state is one flag for the whole
 * program, so the line can be cleared without access to the progress object.
 */
#include "orvtool/BatchFiles.h"

#include "history/AnalysisHistory.h"

#include "orvtool/OrvTool.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kAnalysisExtensions = { ".PID", ".ECD" };

// Only the name's extension is raised to upper case, so the entries of extensions must already be:
// "run.pid" gives ".PID" and matches, "run.PID.bak" gives ".BAK" and does not.
bool HasExtension(const fs::path& path, const std::vector<std::string>& extensions)
{
    std::string ext = path.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

// The files below dir with one of extensions, sorted, appended to files;
// false (reported) when the walk stopped early.
bool WalkDirectory(const std::string& dir, const std::vector<std::string>& extensions, std::vector<std::string>& files)
{
    std::error_code ec;
    std::vector<std::string> found;
    // The increment sets ec anew, so a failed type query on one entry does not end the walk; a
    // failure to open dir or to step on does.
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // The kept versions of the analyses are not analyses of their own.
        if (it->is_directory(ec) && QuelIsHistoryFolder(it->path().filename().string()))
            it.disable_recursion_pending();
        else if (it->is_regular_file(ec) && HasExtension(it->path(), extensions))
            found.push_back(it->path().string());
    }
    // Directory order is unspecified, hence the sort. Just this directory's files are sorted,
    // which keeps the order of the arguments, and they are appended even when the walk stopped
    // early.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    if (ec) {
        OrvError("%s: %s", OrvPrintable(dir).c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

// Set while a progress line stands on the terminal.
bool g_progressShown = false;

} // namespace

std::vector<std::string> OrvExpandDirectories(
    const std::vector<std::string>& args, const std::vector<std::string>& extensions, int& failed)
{
    std::vector<std::string> files;
    failed = 0;
    for (const std::string& arg : args) {
        std::error_code ec;
        if (!fs::is_directory(arg, ec)) {
            files.push_back(arg);
            continue;
        }
        const size_t before = files.size();
        if (!WalkDirectory(arg, extensions, files)) {
            // An unchanged count means that the walk added nothing.
            ++failed;
        } else if (files.size() == before) {
            // Named to be read, yet nothing there: most likely a wrong name.
            std::string names;
            for (const std::string& e : extensions)
                names += (names.empty() ? "" : ", ") + e;
            OrvError("%s: a directory with no files to read (%s) in it", OrvPrintable(arg).c_str(), names.c_str());
            ++failed;
        }
    }
    return files;
}

// Unlike OrvExpandDirectories, a directory without analyses is not counted here, while a name that
// does not exist is reported and dropped.
std::vector<std::string> OrvCollectAnalyses(const std::vector<std::string>& args, int& missing)
{
    std::vector<std::string> files;
    missing = 0;
    for (const std::string& arg : args) {
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            if (!WalkDirectory(arg, kAnalysisExtensions, files))
                ++missing;
        } else if (fs::exists(arg, ec)) {
            files.push_back(arg);
        } else {
            OrvError("%s: no such file or directory", OrvPrintable(arg).c_str());
            ++missing;
        }
    }
    return files;
}

COrvProgress::COrvProgress(size_t total)
    : m_total(total)
    , m_terminal(isatty(STDERR_FILENO) == 1)
{ }

COrvProgress::~COrvProgress()
{
    OrvClearProgressLine();
}

void COrvProgress::Step(const std::string& name)
{
    // Counted before printing, so the first of 12 files shows as [1/12].
    ++m_done;
    if (!m_terminal)
        return;
    std::fflush(stdout);
    // Returning to the line start and erasing to its end keeps the tail of a longer name from
    // showing behind a shorter one.
    std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", m_done, m_total, OrvPrintable(name).c_str());
    std::fflush(stderr);
    g_progressShown = true;
}

void OrvClearProgressLine()
{
    std::fflush(stdout);
    if (!g_progressShown)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    // With the flag reset, a further call just flushes standard output.
    g_progressShown = false;
}
