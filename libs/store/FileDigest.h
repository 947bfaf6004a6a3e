#pragma once
// The facts of a stored file the results store keeps: size, modification
// time and the SHA-256 of its bytes (nettle).

#include <cstdint>
#include <string>

struct StoreFileFacts
{
    int64_t size = 0; // bytes
    int64_t mtime = 0; // nanoseconds since 1970 (UTC)
};

// Size and modification time of a regular file; false (reason in message) otherwise.
bool StoreStatFile(const std::string& path, StoreFileFacts& facts, std::string& message);
// The 32-byte SHA-256 of a regular file of at most kQuelMaxRecordFile bytes,
// with its facts as read; false (reason in message) otherwise. Never waits
// on a FIFO or device.
bool StoreDigestFile(const std::string& path, std::string& sha256, StoreFileFacts& facts, std::string& message);
// The digest of bytes.
std::string StoreSha256(const std::string& bytes);
// 64 lower-case hexadecimal digits of a digest.
std::string StoreHex(const std::string& digest);
