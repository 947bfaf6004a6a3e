#pragma once
// CAtomicFile: the one way a file is written. The bytes go to a temporary
// file in the destination's directory, created exclusively under a short
// unique name without following links; Commit flushes it to disk and renames
// it over the destination, so that a failed or interrupted write leaves the
// old file as it was and no temporary file behind.
//
// A destination that is a symbolic link is written through: its target is
// replaced and the link stays. The mode (and, where allowed, the owner) of a
// replaced file is kept; a new file gets 0666 less the umask. Refused with a
// reason (QuelFileError or errno): a directory, device, FIFO or socket, a
// read-only file, a file with other hard links, a link to nothing.

#include <cstddef>
#include <string>

#include <sys/types.h>

class CAtomicFile
{
public:
    CAtomicFile() = default;
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Checks the destination and creates the temporary file; 1 on success.
    int Open(const char* path);
    // Appends bytes; 0 once a write has failed (the file is then not stored).
    int Write(const void* bytes, size_t count);
    // Stores what was written under the destination's name; 1 on success.
    // On failure the temporary file is removed and the old file kept.
    int Commit();
    // Drops what was written; the destination is left as it was.
    void Abort();

    bool IsOpen() const { return m_fd >= 0; }
    // The reason of the last failure (errno or QuelFileError), 0 when none.
    int GetError() const { return m_error; }
    // The file that is replaced (the link target for a link).
    const std::string& GetTarget() const { return m_target; }

    // Writes count bytes as the whole new content of path; 1 on success, else
    // 0 with the reason in *error.
    static int WriteWhole(const char* path, const void* bytes, size_t count, int* error = nullptr);

private:
    int Fail(int error);

    int m_fd = -1;
    int m_error = 0;
    bool m_replacing = false; // the destination exists: its mode and owner are kept
    mode_t m_mode = 0;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    std::string m_target;
    std::string m_tempPath;
};
