/*
 * Supplies the table of system calls used for writing, and opens and compares files for reading.
 * QuelFileOperations hands out a changeable copy of the table, while QuelSystemFileOperations
 * gives the constant original. Opening an input goes straight to the system, not through the
 * table, and applies the same refusal test to the path and then to the open descriptor. Errors
 * travel as one int, either an errno value or a QuelErr code, which QuelFileErrorText turns into
 * words.
 */
#include "quelio/FileOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
int SystemOpen(int directory, const char* path, int flags, mode_t mode)
{
    return ::openat(directory, path, flags, mode);
}
// One directory descriptor serves both names, so relative names stay within the same directory.
int SystemRename(int directory, const char* from, const char* to, unsigned flags)
{
    return ::renameat2(directory, from, directory, to, flags);
}
int SystemUnlink(int directory, const char* path)
{
    return ::unlinkat(directory, path, 0);
}
// The entries are matched by position and must keep the member order of QuelFileOps.
const QuelFileOps kSystem = { SystemOpen, ::write, ::fsync, ::close, SystemRename, SystemUnlink };

// The reason a file of this status is not read, or 0 when it may be.
int InputRefusal(const struct stat& status)
{
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    if (!S_ISREG(status.st_mode))
        return QuelErrNotRegular;
    // A file of exactly kQuelMaxRecordFile bytes still passes.
    if (static_cast<unsigned long long>(status.st_size) > kQuelMaxRecordFile)
        return QuelErrTooLarge;
    return 0;
}
} // namespace

const QuelFileOps& QuelSystemFileOperations()
{
    return kSystem;
}

QuelFileOps& QuelFileOperations()
{
    // Copied from kSystem on the first call and shared by the whole process afterwards; replacing
    // a member here leaves kSystem unchanged, so it can be restored from there.
    static QuelFileOps ops = kSystem;
    return ops;
}

std::string QuelFileErrorText(int error)
{
    switch (error) {
    case 0:
        return std::string();
    case ENOENT:
        return "no such file or directory";
    case EISDIR:
        return "is a directory";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EROFS:
        return "read-only file system";
    case ENOSPC:
    case EDQUOT:
        return "no space left on the device";
    case ENAMETOOLONG:
        return "file name too long";
    case ENOTDIR:
        return "a part of the path is not a directory";
    case ELOOP:
        return "too many symbolic links";
    case QuelErrNotRegular:
        return "not a regular file (a device, FIFO or socket)";
    case QuelErrReadOnly:
        return "the file is read-only";
    case QuelErrHardLinks:
        return "the file has other hard links (not replaced, so that they keep their data)";
    case QuelErrDanglingLink:
        return "a symbolic link to a file that does not exist";
    // The size is spelled out in this text and has to follow any change of kQuelMaxRecordFile.
    case QuelErrTooLarge:
        return "larger than 16 MB, more than any record file";
    case QuelErrSameFile:
        return "source and destination are the same file";
    case QuelErrForeignLink:
        return "a symbolic link made by another user in a directory others can write (not followed)";
    case QuelErrSwapped:
        return "the file was replaced by someone else while it was being saved (not stored)";
    default:
        return std::strerror(error);
    }
}

int QuelOpenInputFile(const char* path, int* error, size_t* size)
{
    int ignored = 0;
    // Binding to a local when the caller passed null lets the code below set and test the reason
    // without further checks.
    int& reason = error ? *error : ignored;
    reason = 0;
    if (!path || !*path) {
        reason = ENOENT;
        return -1;
    }
    // Checked before opening, so that opening a device or FIFO has no effect,
    // and again on the descriptor, which is what is read.
    struct stat status = {};
    if (::stat(path, &status) != 0) {
        reason = errno;
        return -1;
    }
    if ((reason = InputRefusal(status)) != 0)
        return -1;
    // Should a FIFO have taken the file's place since the check, O_NONBLOCK keeps this open from
    // waiting for a writer; O_NOCTTY keeps a terminal from becoming the controlling one.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = errno;
        return -1;
    }
    if (::fstat(fd, &status) != 0 || (reason = InputRefusal(status)) != 0) {
        // The reason is still 0 here only when fstat itself failed. errno is saved before close,
        // which could change it.
        if (reason == 0)
            reason = errno;
        ::close(fd);
        return -1;
    }
    // Only regular files get here, and their reads never wait: the flag is
    // left as it is (two system calls less per file in a listing).
    if (size)
        *size = static_cast<size_t>(status.st_size);
    return fd;
}

bool QuelSameFile(const char* first, const char* second)
{
    struct stat a = {}, b = {};
    // A path that cannot be examined counts as different, so a destination that does not exist yet
    // is not the same file.
    if (!first || !second || ::stat(first, &a) != 0 || ::stat(second, &b) != 0)
        return false;
    // Inode numbers are unique only within one device, so both numbers must agree.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
