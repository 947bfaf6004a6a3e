/*
 * Creates the directories and files of an installation and notes what is new, so that a failed run
 * can be undone. Writing and copying both make the parent directories first, then replace the
 * target through CAtomicFile. One SetupCreated is meant to be passed through all the calls, as its
 * order of entries decides the order of removal.
 */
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

bool Exists(const fs::path& path)
{
    // lstat does not follow links, so a symbolic link counts as existing even when its target is
    // gone.
    struct stat status = {};
    return ::lstat(path.c_str(), &status) == 0;
}

} // namespace

void SetupCreated::Remove()
{
    std::error_code ec;
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        fs::remove(*it, ec);
    // Parents were recorded before their children, so going backwards empties each level before
    // its parent's turn. Errors are ignored: a directory that holds other files simply stays.
    for (auto it = directories.rbegin(); it != directories.rend(); ++it)
        fs::remove(*it, ec); // only an empty directory goes
    files.clear();
    directories.clear();
}

bool SetupMakeDirectories(const fs::path& directory, SetupCreated* created, std::string& error)
{
    fs::path path;
    // Builds the path level by level: for /opt/Orvane/Data with only /opt present, /opt/Orvane and
    // then /opt/Orvane/Data are made and recorded. An empty path, the parent of a bare file name,
    // succeeds with nothing to do.
    for (const fs::path& part : directory) {
        path /= part;
        struct stat status = {};
        // stat follows links, so a link to a directory is accepted as a level.
        if (::stat(path.c_str(), &status) == 0) {
            if (!S_ISDIR(status.st_mode)) {
                error = path.string() + ": exists and is not a directory";
                return false;
            }
            continue;
        }
        if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
            error = path.string() + ": " + std::strerror(errno);
            return false;
        }
        if (created)
            created->directories.push_back(path);
    }
    return true;
}

std::string SetupWhyNotWritable(const fs::path& directory)
{
    fs::path existing = directory;
    while (!existing.empty() && !Exists(existing) && existing != existing.root_path())
        existing = existing.parent_path();
    // A relative path can climb to nothing, as "a/b" does when "a" is absent; it would be created
    // in the working directory.
    if (existing.empty())
        existing = ".";
    // Creating an entry needs both write and search permission on the directory.
    if (::access(existing.c_str(), W_OK | X_OK) != 0)
        return existing.string() + ": " + std::strerror(errno);
    return std::string();
}

bool SetupWriteFile(const fs::path& path, const std::string& text, std::string& error, SetupCreated* created)
{
    if (!SetupMakeDirectories(path.parent_path(), created, error))
        return false;
    // Asked before the write, since afterwards the path exists in any case. A replaced file is not
    // recorded, or Remove would delete something that was there before.
    const bool existed = Exists(path);
    int reason = 0;
    if (!CAtomicFile::WriteWhole(path.c_str(), text.data(), text.size(), &reason)) {
        error = WriteFailure(path, reason);
        return false;
    }
    if (created && !existed)
        created->files.push_back(path);
    return true;
}

bool SetupCopyFile(const fs::path& from, const fs::path& to, std::string& error, SetupCreated* created)
{
    if (!SetupMakeDirectories(to.parent_path(), created, error))
        return false;
    const bool existed = Exists(to);
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = from.string() + ": " + QuelFileErrorText(errno);
        return false;
    }
    struct stat source = {};
    ::fstat(in, &source);
    CAtomicFile out;
    // The mask keeps the permission bits and drops the file type and set-id bits.
    bool ok = out.Open(to.c_str(), source.st_mode & 0777);
    std::vector<char> buffer(1 << 20);
    while (ok) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        // A read interrupted by a signal is simply repeated.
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
    // Commit is reached only after the whole source was read and written; a read error returns
    // earlier, without it.
    if (!ok || !out.Commit()) {
        error = from.string() + " -> " + WriteFailure(to, out.GetError());
        return false;
    }
    if (created && !existed)
        created->files.push_back(to);
    return true;
}
