#include "quelio/AtomicFile.h"

#include "quelio/FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int kNameAttempts = 100;
constexpr int kLinkHops = 40; // as the kernel's limit
constexpr size_t kTempNameLength = 16;

// Temporary files older than this are left by an earlier run.
const std::time_t kRunStart = std::time(nullptr);

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A short name (".orv" 8 hex digits ".tmp", 16 bytes), so that a destination
// name near the file-name limit can still be written; unique enough that
// writers in one directory rarely meet, and created exclusively in any case.
std::string TemporaryName()
{
    static std::atomic<unsigned> counter { 0 };
    static const unsigned seed = [] {
        std::random_device device;
        return device();
    }();
    unsigned mixed = seed ^ (static_cast<unsigned>(::getpid()) * 2654435761u) ^ (counter++ * 40503u);
    char name[24];
    std::snprintf(name, sizeof name, ".orv%08x.tmp", mixed);
    return name;
}

bool IsTemporaryName(const char* name)
{
    std::string text(name);
    if (text.size() != kTempNameLength || text.compare(0, 4, ".orv") != 0 || text.compare(12, 4, ".tmp") != 0)
        return false;
    for (size_t i = 4; i < 12; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) || std::isupper(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// errno after a call that failed; a replaced call (a test) may leave it 0.
int LastError()
{
    return errno != 0 ? errno : EIO;
}

// The reason an existing file may not be replaced, or 0.
int ReplaceRefusal(const struct stat& status, const std::string& path)
{
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    if (!S_ISREG(status.st_mode))
        return QuelErrNotRegular;
    if ((status.st_mode & 0222) == 0)
        return QuelErrReadOnly;
    if (status.st_nlink > 1)
        return QuelErrHardLinks;
    if (::access(path.c_str(), W_OK) != 0)
        return errno == EROFS ? EROFS : EACCES;
    return 0;
}

// Whether a link may be followed: one the user (or root) made, or one in a
// directory that only the user (or root) can write.
bool MayFollow(const struct stat& link, const struct stat& directory)
{
    const uid_t me = ::geteuid();
    if (link.st_uid == me || link.st_uid == 0)
        return true;
    const bool othersWrite
        = (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (directory.st_uid != me && directory.st_uid != 0);
    return !othersWrite;
}

// Removes, once per directory and run, the temporary files an earlier run of
// the program left there (killed during a save): its naming, owned by the
// user, regular, last changed before this run began.
void RemoveStaleTemporaries(const std::string& path, int directory)
{
    struct stat self = {};
    if (::fstat(directory, &self) != 0)
        return;
    static std::mutex lock;
    static std::set<std::tuple<std::string, dev_t, ino_t>> done;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!done.insert({ path, self.st_dev, self.st_ino }).second)
            return;
    }
    int listing = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    std::vector<std::string> stale;
    while (struct dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(entry->d_name))
            continue;
        struct stat status = {};
        if (::fstatat(directory, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
            && status.st_uid == ::geteuid() && status.st_mtime < kRunStart)
            stale.push_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : stale)
        (void)::unlinkat(directory, name.c_str(), 0);
}

} // namespace

CAtomicFile::~CAtomicFile()
{
    Abort();
}

int CAtomicFile::Fail(int error)
{
    m_error = error != 0 ? error : EIO;
    return 0;
}

// Follows the destination's links (each one allowed by MayFollow) to the file
// that is replaced or created, and takes its mode and owner.
int CAtomicFile::ResolveDestination(const char* path)
{
    std::string current = path;
    bool throughLink = false;
    for (int hop = 0;; ++hop) {
        struct stat status = {};
        if (::lstat(current.c_str(), &status) != 0) {
            if (errno != ENOENT)
                return Fail(errno);
            if (throughLink)
                return Fail(QuelErrDanglingLink);
            break; // a new file
        }
        if (!S_ISLNK(status.st_mode)) {
            if (int refusal = ReplaceRefusal(status, current))
                return Fail(refusal);
            m_replacing = true;
            m_mode = status.st_mode & 07777;
            m_uid = status.st_uid;
            m_gid = status.st_gid;
            break;
        }
        if (hop >= kLinkHops)
            return Fail(ELOOP);
        const std::string directory = DirectoryOf(current);
        struct stat directoryStatus = {};
        if (::stat(directory.c_str(), &directoryStatus) != 0)
            return Fail(errno);
        if (!MayFollow(status, directoryStatus))
            return Fail(QuelErrForeignLink);
        std::vector<char> text(PATH_MAX + 1);
        ssize_t length = ::readlink(current.c_str(), text.data(), text.size());
        if (length < 0)
            return Fail(errno);
        if (static_cast<size_t>(length) >= text.size())
            return Fail(ENAMETOOLONG);
        std::string next(text.data(), static_cast<size_t>(length));
        current = next.empty() || next[0] == '/' ? next : directory + "/" + next;
        throughLink = true;
    }
    m_target = current;
    m_name = NameOf(current);
    if (m_name.empty() || m_name == "." || m_name == "..")
        return Fail(EISDIR);
    return 1;
}

int CAtomicFile::Open(const char* path, mode_t newFileMode)
{
    Abort();
    m_error = 0;
    m_replacing = false;
    if (!path || !*path)
        return Fail(ENOENT);
    if (!ResolveDestination(path))
        return 0;
    // Every later step works inside this directory, whatever happens to the
    // path leading to it.
    m_directory = ::open(DirectoryOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_directory < 0)
        return Fail(errno);
    RemoveStaleTemporaries(DirectoryOf(m_target), m_directory);
    // A new file gets the usual mode through the umask; a replacement starts
    // private and gets the old file's mode before it is renamed.
    if (!CreateTemporary(m_replacing ? 0600 : newFileMode & 07777)) {
        Abort();
        return 0;
    }
    return 1;
}

int CAtomicFile::CreateTemporary(mode_t createMode)
{
    const QuelFileOps& ops = QuelFileOperations();
    // An unnamed file first: no other user can reach it before it is complete,
    // and a killed run leaves nothing. It is named through /proc at Commit.
    if (::access("/proc/self/fd", X_OK) == 0) {
        errno = 0;
        int fd = ops.open(m_directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
        if (fd >= 0) {
            m_fd = fd;
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
            return Fail(LastError());
        }
    }
    for (int attempt = 0; m_fd < 0 && attempt < kNameAttempts; ++attempt) {
        errno = 0;
        std::string name = TemporaryName();
        int fd = ops.open(m_directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        if (fd >= 0) {
            m_fd = fd;
            m_tempName = name;
        } else if (errno != EEXIST) {
            return Fail(LastError());
        }
    }
    if (m_fd < 0)
        return Fail(EEXIST);
    struct stat status = {};
    if (::fstat(m_fd, &status) != 0)
        return Fail(errno);
    m_device = status.st_dev;
    m_inode = status.st_ino;
    return 1;
}

int CAtomicFile::Write(const void* bytes, size_t count)
{
    if (m_fd < 0 || m_error != 0)
        return 0;
    const QuelFileOps& ops = QuelFileOperations();
    const char* p = static_cast<const char*>(bytes);
    while (count > 0) {
        errno = 0;
        ssize_t n = ops.write(m_fd, p, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(n < 0 ? LastError() : ENOSPC);
        p += n;
        count -= static_cast<size_t>(n);
    }
    return 1;
}

// Whether name in the directory is the file written (not something put in
// its place).
bool CAtomicFile::NamesMine(const std::string& name) const
{
    struct stat status = {};
    return !name.empty() && ::fstatat(m_directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && status.st_dev == m_device && status.st_ino == m_inode;
}

// Gives the unnamed temporary file a fresh name beside the destination.
int CAtomicFile::NameTemporary()
{
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = TemporaryName();
        if (::linkat(AT_FDCWD, self.c_str(), m_directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_tempName = name;
            return 1;
        }
        if (errno != EEXIST)
            return Fail(errno);
    }
    return Fail(EEXIST);
}

// Puts the written file under the destination's name and checks that it is
// there; 1 on success.
int CAtomicFile::Install()
{
    const QuelFileOps& ops = QuelFileOperations();
    if (m_tempName.empty() && !m_replacing) {
        // A new file: linked straight under its name, which fails rather
        // than replace anything that appeared there meanwhile.
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        if (::linkat(AT_FDCWD, self.c_str(), m_directory, m_name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return NamesMine(m_name) ? 1 : Fail(QuelErrSwapped);
        if (errno != EEXIST)
            return Fail(errno);
    }
    if (m_tempName.empty() && !NameTemporary())
        return 0;
    errno = 0;
    bool exchanged = false;
    struct stat present = {};
    if (m_replacing || ::fstatat(m_directory, m_name.c_str(), &present, AT_SYMLINK_NOFOLLOW) == 0) {
        // The old file moves to the temporary name, so that it can be put
        // back when what arrived under the destination is not this file.
        exchanged = ops.rename(m_directory, m_tempName.c_str(), m_name.c_str(), RENAME_EXCHANGE) == 0;
        if (!exchanged && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return Fail(LastError());
    }
    if (!exchanged) {
        // A file system without the exchange: a plain rename, checked after.
        errno = 0;
        if (ops.rename(m_directory, m_tempName.c_str(), m_name.c_str(), 0) != 0)
            return Fail(LastError());
        if (!NamesMine(m_name)) {
            m_tempName.clear();
            return Fail(QuelErrSwapped);
        }
        m_tempName.clear();
        return 1;
    }
    if (!NamesMine(m_name)) {
        // The temporary name was replaced before the exchange: put the old
        // file back and leave what was put there to its owner.
        (void)ops.rename(m_directory, m_tempName.c_str(), m_name.c_str(), RENAME_EXCHANGE);
        m_tempName.clear();
        return Fail(QuelErrSwapped);
    }
    // The old file, now under the temporary name.
    (void)ops.unlink(m_directory, m_tempName.c_str());
    m_tempName.clear();
    return 1;
}

int CAtomicFile::Commit()
{
    if (m_fd < 0)
        return Fail(m_error != 0 ? m_error : EBADF);
    const QuelFileOps& ops = QuelFileOperations();
    int error = m_error;
    if (error == 0 && m_replacing) {
        // The owner first: changing it may clear set-id bits of the mode.
        // Only a privileged writer may give the file away; the group at least.
        if (::fchown(m_fd, m_uid, m_gid) != 0)
            (void)::fchown(m_fd, static_cast<uid_t>(-1), m_gid);
        if (::fchmod(m_fd, m_mode) != 0)
            error = errno;
    }
    errno = 0;
    if (error == 0 && ops.fsync(m_fd) != 0)
        error = LastError();
    if (error == 0 && !Install())
        error = m_error;
    if (ops.close(m_fd) != 0 && error == 0)
        error = LastError();
    m_fd = -1;
    if (error != 0) {
        Abort();
        return Fail(error);
    }
    // The rename itself reaches the disk with the directory.
    (void)::fsync(m_directory);
    Abort();
    return 1;
}

// Removes the temporary name while it still names the file written.
void CAtomicFile::RemoveTemporaryName()
{
    if (!m_tempName.empty() && m_directory >= 0 && NamesMine(m_tempName))
        QuelFileOperations().unlink(m_directory, m_tempName.c_str());
    m_tempName.clear();
}

void CAtomicFile::Abort()
{
    RemoveTemporaryName();
    if (m_fd >= 0) {
        QuelFileOperations().close(m_fd);
        m_fd = -1;
    }
    if (m_directory >= 0) {
        ::close(m_directory);
        m_directory = -1;
    }
}

int CAtomicFile::WriteWhole(const char* path, const void* bytes, size_t count, int* error)
{
    CAtomicFile file;
    int ok = file.Open(path) && file.Write(bytes, count) && file.Commit();
    if (error)
        *error = ok ? 0 : file.GetError();
    return ok;
}
