/*
 * Reads a trail as lines that stand or fall one by one, and appends entries so that each ends up
 * whole or is taken back. Damage in one line costs only that line: parsing reports it and goes on
 * with the next. The appender relies on this when it finds an unfinished last line, which it
 * closes and leaves for the parser to report.
 */
#include "history/AuditTrail.h"

#include "quelio/FileOps.h"
#include "quelio/Sha256.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CAuditTrailRead QuelParseAuditTrail(const std::string& text)
{
    CAuditTrailRead read;
    size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        // Empty lines count too, so the number matches what a text editor shows.
        ++lineNumber;
        size_t end = text.find('\n', start);
        const bool complete = end != std::string::npos;
        if (!complete)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        CAuditEntry entry;
        std::string problem;
        // A last line without its line feed is not decoded at all, even if its digest is there.
        if (!complete)
            read.problems.push_back("line " + std::to_string(lineNumber) + ": incomplete (the writer stopped)");
        else if (CAuditEntry::Decode(line, entry, &problem))
            read.entries.push_back(std::move(entry));
        else
            read.problems.push_back("line " + std::to_string(lineNumber) + ": " + problem);
    }
    return read;
}

int QuelReadAuditTrail(const std::string& path, CAuditTrailRead& read, int* error)
{
    read = CAuditTrailRead();
    struct stat status;
    // lstat does not follow links, so a link to nowhere is not taken for an empty trail.
    if (::lstat(path.c_str(), &status) != 0 && errno == ENOENT)
        return 1;
    std::string text;
    if (!QuelReadWholeFile(path, text, error))
        return 0;
    read = QuelParseAuditTrail(text);
    return 1;
}

int QuelAppendAuditEntry(const std::string& path, const CAuditEntry& entry, int* error)
{
    QuelFileOps& ops = QuelFileOperations();
    auto fail = [error](int reason) {
        if (error)
            *error = reason != 0 ? reason : EIO;
        return 0;
    };
    errno = 0;
    // Reading is needed for the look at the last byte below; O_NOFOLLOW makes a symbolic link at
    // the path fail.
    int fd = ops.open(AT_FDCWD, path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return fail(errno);
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        int reason = errno ? errno : QuelErrNotRegular;
        ops.close(fd);
        return fail(reason);
    }
    std::string line = entry.Encode();
    // A line left open by an earlier crash is ended first, so that this
    // entry stays a line of its own.
    char last = '\n';
    // A file ending in "abc" gets a line feed before the new entry, so "abc" becomes a damaged
    // line by itself.
    if (status.st_size > 0 && ::pread(fd, &last, 1, status.st_size - 1) == 1 && last != '\n')
        line.insert(line.begin(), '\n');
    size_t done = 0;
    while (done < line.size()) {
        errno = 0;
        ssize_t n = ops.write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno and is reported as a full disk. With 100 bytes
            // before and 40 written, the file is cut back to 100, which holds only while no one
            // else appends.
            int reason = errno ? errno : ENOSPC;
            // Cut off what was written: the entry is whole or absent.
            if (::ftruncate(fd, status.st_size) != 0) { }
            ops.close(fd);
            return fail(reason);
        }
        done += static_cast<size_t>(n);
    }
    errno = 0;
    if (ops.fsync(fd) != 0) {
        int reason = errno;
        if (::ftruncate(fd, status.st_size) != 0) { }
        ops.close(fd);
        return fail(reason);
    }
    if (ops.close(fd) != 0)
        return fail(errno);
    return 1;
}
