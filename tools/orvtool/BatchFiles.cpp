#include "orvtool/BatchFiles.h"

#include "orvtool/OrvTool.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool IsAnalysisName(const fs::path& path)
{
    std::string ext = path.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext == ".PID" || ext == ".ECD";
}

} // namespace

std::vector<std::string> OrvCollectAnalyses(const std::vector<std::string>& args, int& missing)
{
    std::vector<std::string> files;
    missing = 0;
    for (const std::string& arg : args) {
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            std::vector<std::string> found;
            for (auto it = fs::recursive_directory_iterator(arg, fs::directory_options::skip_permission_denied, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
                if (it->is_regular_file(ec) && IsAnalysisName(it->path()))
                    found.push_back(it->path().string());
            if (ec) {
                OrvError("%s: %s", OrvPrintable(arg).c_str(), ec.message().c_str());
                ++missing;
            }
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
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
    if (m_terminal && m_done > 0)
        std::fputs("\r\033[K", stderr);
}

void COrvProgress::Step(const std::string& name)
{
    ++m_done;
    if (m_terminal)
        std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", m_done, m_total, OrvPrintable(name).c_str());
}
