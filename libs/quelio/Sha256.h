#pragma once
// SHA-256 digests of stored files (nettle): raw 32-byte digests, their
// 64 lower-case hex digits, and the whole bytes of a record file.

#include <cstddef>
#include <memory>
#include <string>

// A digest built from bytes fed in pieces.
class CQuelSha256
{
public:
    CQuelSha256();
    ~CQuelSha256();
    CQuelSha256(const CQuelSha256&) = delete;
    CQuelSha256& operator=(const CQuelSha256&) = delete;
    void Update(const void* bytes, size_t count);
    // The 32-byte digest of everything fed so far.
    std::string Digest();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The 32-byte digest of bytes.
std::string QuelSha256(const void* bytes, size_t count);
// Lower-case hexadecimal digits of any bytes, two a byte.
std::string QuelHex(const std::string& bytes);
// The 64 hex digits of the digest of bytes.
std::string QuelSha256Hex(const void* bytes, size_t count);

// Reads a whole record file (QuelOpenInputFile's checks); 1 with its bytes,
// else 0 with the reason (errno or QuelFileError) in *error.
int QuelReadWholeFile(const std::string& path, std::string& bytes, int* error = nullptr);
