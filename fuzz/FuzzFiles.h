#pragma once
// Scratch files for fuzz targets whose readers take a path: one private
// temporary file per purpose, made once and rewritten for every input.

#include <cstdint>
#include <cstdio>
#include <string>

#include <stdlib.h>
#include <unistd.h>

// A new empty temporary file; its path.
inline std::string FuzzTempPath()
{
    char pattern[] = "/tmp/orvane-fuzz-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd >= 0)
        close(fd);
    return std::string(pattern);
}

// Writes the input to path; false when it could not be written.
inline bool FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}
