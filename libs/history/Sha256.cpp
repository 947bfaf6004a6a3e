/*
 * Reads files into memory under a size limit and turns bytes into a hex SHA-256 digest. The two
 * functions are independent: the digest takes a buffer from anywhere, and the reader does no
 * hashing.
 */
#include "history/Sha256.h"

#include "quelio/FileOps.h"

#include <nettle/sha2.h>

#include <cerrno>

#include <unistd.h>

std::string QuelSha256Hex(const void* bytes, size_t count)
{
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, count, static_cast<const uint8_t*>(bytes));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * sizeof digest);
    for (uint8_t b : digest) {
        // High four bits first: 0xAF becomes "af".
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}

int QuelReadWholeFile(const std::string& path, std::string& bytes, int* error)
{
    int reason = 0;
    bytes.clear();
    int fd = QuelOpenInputFile(path.c_str(), &reason);
    if (fd < 0) {
        if (error)
            *error = reason;
        return 0;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // errno is taken before close, which may change it.
            if (error)
                *error = errno;
            ::close(fd);
            return 0;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
        // Checked after each chunk, so a file that grows while being read is still stopped. bytes
        // then keeps what was read; only a return of 1 means it is whole.
        if (bytes.size() > kQuelMaxRecordFile) {
            if (error)
                *error = QuelErrTooLarge;
            ::close(fd);
            return 0;
        }
    }
    ::close(fd);
    return 1;
}
