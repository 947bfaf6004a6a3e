#include "quelio/FileOps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {
int SystemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int SystemRename(const char* from, const char* to) { return std::rename(from, to); }
const QuelFileOps kSystem = {SystemOpen, ::write, ::fsync, ::close, SystemRename, ::unlink};
} // namespace

const QuelFileOps& QuelSystemFileOperations()
{
    return kSystem;
}

QuelFileOps& QuelFileOperations()
{
    static QuelFileOps ops = kSystem;
    return ops;
}
