#pragma once
// The operating-system calls the file archive makes, behind one seam so that
// tests can inject failures (a full disk, a rename that fails).

#include <sys/types.h>

struct QuelFileOps
{
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* buffer, size_t count);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};

// The calls in force; tests may replace members and must restore them.
QuelFileOps& QuelFileOperations();
// The real system calls.
const QuelFileOps& QuelSystemFileOperations();
