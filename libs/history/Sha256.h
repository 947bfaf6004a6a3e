#pragma once
// SHA-256 digests of stored files, as 64 lower-case hex digits.

#include <cstddef>
#include <string>

std::string QuelSha256Hex(const void* bytes, size_t count);

// Reads a whole record file (QuelOpenInputFile's checks); 1 with its bytes,
// else 0 with the reason (errno or QuelFileError) in *error.
int QuelReadWholeFile(const std::string& path, std::string& bytes, int* error = nullptr);
