#pragma once
// The operating-system calls of the file archives, behind one seam so that
// tests can inject failures (a full disk, a rename that fails), and the checks
// every record file passes before it is read or replaced.
//
// Policies (docs/file-formats.md gives the reasons):
// - An input is opened without blocking and read only when it is a regular
//   file of at most kQuelMaxRecordFile bytes.
// - A destination is replaced through a temporary file (CAtomicFile); a
//   destination that is a directory, device, FIFO or socket, a read-only file
//   or a file with other hard links is refused.

#include <cstddef>
#include <string>

#include <sys/types.h>

struct QuelFileOps
{
    // openat(2): the temporary file, named or unnamed (O_TMPFILE).
    int (*open)(int directory, const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* buffer, size_t count);
    int (*fsync)(int fd);
    int (*close)(int fd);
    // renameat2(2) inside one directory; flags 0 or RENAME_EXCHANGE.
    int (*rename)(int directory, const char* from, const char* to, unsigned flags);
    int (*unlink)(int directory, const char* path);
};

// The calls in force; tests may replace members and must restore them.
QuelFileOps& QuelFileOperations();
// The real system calls.
const QuelFileOps& QuelSystemFileOperations();

// Far above any real record file (an analysis is some 30 KB, an assay with two
// embedded chromatograms well below 1 MB); a larger input is refused.
constexpr size_t kQuelMaxRecordFile = 16u * 1024u * 1024u;

// Reasons of a refused or failed file operation: errno values, and these.
enum QuelFileError : int {
    QuelErrNotRegular = 10001, // a device, FIFO or socket
    QuelErrReadOnly, // a file without write permission bits
    QuelErrHardLinks, // a regular file with more than one name
    QuelErrDanglingLink, // a symbolic link whose target does not exist
    QuelErrTooLarge, // more than kQuelMaxRecordFile bytes
    QuelErrSameFile, // source and destination are one file
    QuelErrForeignLink, // a link another user made where others can write
    QuelErrSwapped, // the file was replaced by someone else during the save
};

// The reason in words, for the detail of a message ("is a directory").
std::string QuelFileErrorText(int error);

// Opens path for reading without waiting on it: refuses (returns -1 with the
// reason in *error) anything that is not a regular file of at most
// kQuelMaxRecordFile bytes. The descriptor returned is close-on-exec; it keeps
// O_NONBLOCK, which has no effect on reading a regular file. size, when given,
// receives the file's size at opening.
int QuelOpenInputFile(const char* path, int* error, size_t* size = nullptr);

// True when both paths name one existing file (after links are followed).
bool QuelSameFile(const char* first, const char* second);
