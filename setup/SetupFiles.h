#pragma once
// The installer's file writes: through the one atomic replace of every written
// file, so that a failure leaves the old file as it was and no other user can
// redirect a write into a file of the installing user's. Missing directories
// are created. Each returns true, or false with the reason in error.

#include <filesystem>
#include <string>
#include <vector>

// What an installation created (not what it replaced), so that a failed one
// can remove it again.
struct SetupCreated
{
    std::vector<std::filesystem::path> directories; // in the order made
    std::vector<std::filesystem::path> files;
    // Removes the files, then the directories deepest first (only when empty).
    void Remove();
};

// Makes every missing level of directory, recording each in created (when
// given); false with the system's reason ("Read-only file system",
// "Permission denied") in error.
bool SetupMakeDirectories(const std::filesystem::path& directory, SetupCreated* created, std::string& error);
// Why nothing can be created at or below directory (its nearest existing
// level cannot be written, or is on a read-only file system); empty when it
// can.
std::string SetupWhyNotWritable(const std::filesystem::path& directory);

// Writes text as the whole content of path.
bool SetupWriteFile(
    const std::filesystem::path& path, const std::string& text, std::string& error, SetupCreated* created = nullptr);
// Copies a file; a new file gets the source's permissions (less the umask), a
// replaced one keeps its own.
bool SetupCopyFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error,
    SetupCreated* created = nullptr);
