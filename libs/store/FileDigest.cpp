#include "store/FileDigest.h"

#include "quelio/FileOps.h"

#include <nettle/sha2.h>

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
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        message = std::strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok)
        message = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        message = "not a regular file";
    else if (static_cast<uint64_t>(st.st_size) > kQuelMaxRecordFile)
        message = "larger than any record file";
    ok = ok && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kQuelMaxRecordFile;
    if (ok) {
        FactsOf(st, facts);
        sha256_ctx ctx;
        sha256_init(&ctx);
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
            sha256_update(&ctx, static_cast<size_t>(n), buffer.data());
        }
        uint8_t digest[SHA256_DIGEST_SIZE];
        sha256_digest(&ctx, sizeof digest, digest);
        sha256.assign(reinterpret_cast<const char*>(digest), sizeof digest);
    }
    ::close(fd);
    return ok;
}

std::string StoreSha256(const std::string& bytes)
{
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof digest, digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string StoreHex(const std::string& digest)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : digest) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}
