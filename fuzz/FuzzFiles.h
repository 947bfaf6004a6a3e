#pragma once
// Scratch files for fuzz targets whose readers take a path: one private
// temporary directory per process, removed with everything in it when the
// process ends, and in it one file per purpose, made once and rewritten for
// every input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

// A private directory made under base (TMPDIR, else /tmp, when empty) that is
// removed at exit.
class FuzzScratch
{
public:
    explicit FuzzScratch(std::string base = std::string())
    {
        if (base.empty()) {
            const char* tmp = std::getenv("TMPDIR");
            base = tmp && *tmp ? tmp : "/tmp";
        }
        std::string pattern = base + "/orvane-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~FuzzScratch()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    FuzzScratch(const FuzzScratch&) = delete;
    FuzzScratch& operator=(const FuzzScratch&) = delete;
    // Empty when the directory could not be made.
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The process's scratch directory.
inline const std::filesystem::path& FuzzScratchDirectory()
{
    static const FuzzScratch scratch;
    return scratch.Path();
}

// A new empty file in the scratch directory; its path.
inline std::string FuzzTempPath()
{
    static int count = 0;
    const std::string path = (FuzzScratchDirectory() / ("file" + std::to_string(++count))).string();
    if (std::FILE* f = std::fopen(path.c_str(), "wb"))
        std::fclose(f);
    return path;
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
