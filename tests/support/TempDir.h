/*
 * Makes a uniquely named directory on construction, hands out paths inside it, and deletes the
 * tree on destruction.
 */
#pragma once
// A temporary directory removed with everything in it when the test ends.

#include <filesystem>
#include <string>

#include <stdlib.h>

class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
        // mkdtemp writes the final name over the X's in pattern. On failure m_path stays empty and
        // the destructor removes nothing.
        char* made = mkdtemp(pattern.data());
        m_path = made ? made : "";
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    // A copy would delete the directory under the other owner.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};
