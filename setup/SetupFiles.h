#pragma once
// The installer's file writes: through the one atomic replace of every written
// file, so that a failure leaves the old file as it was and no other user can
// redirect a write into a file of the installing user's. Missing directories
// are created. Each returns true, or false with the reason in error.

#include <filesystem>
#include <string>

// Writes text as the whole content of path.
bool SetupWriteFile(const std::filesystem::path& path, const std::string& text, std::string& error);
// Copies a file; a new file gets the source's permissions (less the umask), a
// replaced one keeps its own.
bool SetupCopyFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);
