#include "SetupFiles.h"

#include "quelio/AtomicFile.h"
#include "quelio/FileOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The reason of a failed write, for the message.
std::string WriteFailure(const fs::path& path, int reason)
{
    return path.string() + ": " + QuelFileErrorText(reason);
}

} // namespace

bool SetupWriteFile(const fs::path& path, const std::string& text, std::string& error)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
        error = path.parent_path().string() + ": " + ec.message();
        return false;
    }
    int reason = 0;
    if (!CAtomicFile::WriteWhole(path.c_str(), text.data(), text.size(), &reason)) {
        error = WriteFailure(path, reason);
        return false;
    }
    return true;
}

bool SetupCopyFile(const fs::path& from, const fs::path& to, std::string& error)
{
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = from.string() + ": " + QuelFileErrorText(errno);
        return false;
    }
    struct stat source = {};
    ::fstat(in, &source);
    CAtomicFile out;
    bool ok = out.Open(to.c_str(), source.st_mode & 0777);
    std::vector<char> buffer(1 << 20);
    while (ok) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = from.string() + ": " + std::strerror(errno);
            ::close(in);
            return false;
        }
        if (n == 0)
            break;
        ok = out.Write(buffer.data(), static_cast<size_t>(n)) == 1;
    }
    ::close(in);
    if (!ok || !out.Commit()) {
        error = from.string() + " -> " + WriteFailure(to, out.GetError());
        return false;
    }
    return true;
}
