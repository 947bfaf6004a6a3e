#include "quelio/AtomicFile.h"

#include "quelio/FileOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

constexpr int kNameAttempts = 100;

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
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

int CAtomicFile::Open(const char* path)
{
    Abort();
    m_error = 0;
    m_replacing = false;
    if (!path || !*path)
        return Fail(ENOENT);
    m_target = path;
    struct stat status = {};
    if (::lstat(path, &status) == 0) {
        if (S_ISLNK(status.st_mode)) {
            char* resolved = ::realpath(path, nullptr);
            if (!resolved)
                return Fail(errno == ENOENT ? QuelErrDanglingLink : errno);
            m_target = resolved;
            std::free(resolved);
            if (::stat(m_target.c_str(), &status) != 0)
                return Fail(errno);
        }
        if (int refusal = ReplaceRefusal(status, m_target))
            return Fail(refusal);
        m_replacing = true;
        m_mode = status.st_mode & 07777;
        m_uid = status.st_uid;
        m_gid = status.st_gid;
    } else if (errno != ENOENT) {
        return Fail(errno);
    }

    const std::string directory = DirectoryOf(m_target);
    const QuelFileOps& ops = QuelFileOperations();
    // A new file gets the usual mode through the umask; a replacement starts
    // private and gets the old file's mode before it is renamed.
    const mode_t createMode = m_replacing ? 0600 : 0666;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        errno = 0;
        std::string temp = directory + "/" + TemporaryName();
        int fd = ops.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        if (fd >= 0) {
            m_fd = fd;
            m_tempPath = temp;
            return 1;
        }
        if (errno != EEXIST)
            return Fail(LastError());
    }
    return Fail(EEXIST);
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
    if (ops.close(m_fd) != 0 && error == 0)
        error = LastError();
    m_fd = -1;
    if (error == 0 && ops.rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        error = LastError();
    if (error != 0) {
        ops.unlink(m_tempPath.c_str());
        m_tempPath.clear();
        return Fail(error);
    }
    m_tempPath.clear();
    // The rename itself reaches the disk with the directory.
    int directory = ::open(DirectoryOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        (void)::fsync(directory);
        ::close(directory);
    }
    return 1;
}

void CAtomicFile::Abort()
{
    if (m_fd >= 0) {
        QuelFileOperations().close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        QuelFileOperations().unlink(m_tempPath.c_str());
        m_tempPath.clear();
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
