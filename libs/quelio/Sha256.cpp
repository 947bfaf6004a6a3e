/*
 * Computes SHA-256 digests through nettle and reads whole record files into memory. The one-shot
 * functions build on the class: bytes go through Update, Digest yields the raw result, and QuelHex
 * turns that into text. The file reader stands apart and does no hashing.
 */
#include "quelio/Sha256.h"

#include "quelio/FileOps.h"

#include <nettle/sha2.h>

#include <cerrno>

#include <unistd.h>

struct CQuelSha256::State
{
    sha256_ctx context;
};

CQuelSha256::CQuelSha256()
    : m_state(std::make_unique<State>())
{
    sha256_init(&m_state->context);
}

// Defined here, where State is complete, because unique_ptr needs the full type to delete it.
CQuelSha256::~CQuelSha256() = default;

void CQuelSha256::Update(const void* bytes, size_t count)
{
    sha256_update(&m_state->context, count, static_cast<const uint8_t*>(bytes));
}

std::string CQuelSha256::Digest()
{
    uint8_t digest[SHA256_DIGEST_SIZE];
    // nettle also restarts the context here, so a second Digest covers just the bytes fed after
    // the first.
    sha256_digest(&m_state->context, sizeof digest, digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string QuelSha256(const void* bytes, size_t count)
{
    CQuelSha256 sha;
    sha.Update(bytes, count);
    return sha.Digest();
}

std::string QuelHex(const std::string& bytes)
{
    static const char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes.size());
    // unsigned char keeps the shifted index within 0 to 15: 0x8A gives "8a".
    for (const unsigned char b : bytes) {
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}

std::string QuelSha256Hex(const void* bytes, size_t count)
{
    return QuelHex(QuelSha256(bytes, count));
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
            // errno is saved before close, which may change it.
            if (error)
                *error = errno;
            ::close(fd);
            return 0;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
        // Checked after each chunk, so memory use stays bounded even if the file grows while being
        // read. On failure bytes keeps what was read so far.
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
