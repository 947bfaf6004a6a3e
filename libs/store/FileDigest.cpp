/*
 * Collects size, modification time and SHA-256 of stored files. StoreStatFile asks by path and
 * reads no content, while StoreDigestFile opens the file, takes the facts from the descriptor and
 * then hashes in chunks. Both refuse anything but a regular file and report the reason as text.
 */
#include "store/FileDigest.h"

#include "quelio/FileOps.h"
#include "quelio/Sha256.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void FactsOf(const struct stat& st, StoreFileFacts& facts)
{
    facts.size = static_cast<int64_t>(st.st_size);
    // Seconds and nanoseconds join in one number: 2 s and 5 ns give 2000000005. The cast comes
    // first so that the product is computed in 64 bits.
    facts.mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

bool StoreStatFile(const std::string& path, StoreFileFacts& facts, std::string& message)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        message = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        message = "not a regular file";
        return false;
    }
    FactsOf(st, facts);
    return true;
}

bool StoreDigestFile(const std::string& path, std::string& sha256, StoreFileFacts& facts, std::string& message)
{
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, so the type check below
    // can refuse it. O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        message = std::strerror(errno);
        return false;
    }
    struct stat st;
    // fstat on the open descriptor describes the very file that is read, even if the path is
    // replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok)
        message = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        message = "not a regular file";
    else if (static_cast<uint64_t>(st.st_size) > kQuelMaxRecordFile)
        message = "larger than any record file";
    // ok is tested first, since st holds nothing usable after a failed fstat.
    ok = ok && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kQuelMaxRecordFile;
    if (ok) {
        FactsOf(st, facts);
        CQuelSha256 sha;
        std::vector<uint8_t> buffer(64 * 1024);
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                message = std::strerror(errno);
                ok = false;
                break;
            }
            if (n == 0)
                break;
            sha.Update(buffer.data(), static_cast<size_t>(n));
        }
        // After a read error this is the digest of the part read, so callers must go by the return
        // value.
        sha256 = sha.Digest();
    }
    ::close(fd);
    return ok;
}

std::string StoreSha256(const std::string& bytes)
{
    return QuelSha256(bytes.data(), bytes.size());
}

std::string StoreHex(const std::string& digest)
{
    return QuelHex(digest);
}
