#pragma once
// CAtomicFile: the one way a file is written. The bytes go to a temporary
// file in the destination's directory: an unnamed one (O_TMPFILE) where the
// file system allows, else one created exclusively under a short unique name
// without following links. Commit flushes it to disk and swaps it with the
// destination (renameat2 RENAME_EXCHANGE), so that a failed or interrupted
// write leaves the old file as it was and no temporary file behind.
//
// In a directory other users can write, a temporary name can be replaced by
// someone else between its creation and the rename. Commit therefore checks
// that the destination is the very file written; when it is not, the swap is
// undone and the save fails (QuelErrSwapped). A save reports success only
// when the destination holds what was written.
//
// A destination that is a symbolic link is written through: its target is
// replaced and the link stays; but only links owned by the user (or root),
// or links in a directory nobody else can write, are followed, as the
// kernel's protected-symlinks rule does for sticky directories. The mode
// (and, where allowed, the owner) of a replaced file is kept; a new file gets
// the mode given to Open (0666) less the umask. Refused with a reason
// (QuelFileError or errno): a directory, device, FIFO or socket, a read-only
// file, a file with other hard links, a link to nothing, a foreign link.
//
// The first save in a directory also removes the program's own stale
// temporary files there (its naming, owned by the user, older than this run):
// those a killed run left.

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
    // A new file gets newFileMode less the umask.
    int Open(const char* path, mode_t newFileMode = 0666);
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
    int ResolveDestination(const char* path);
    int CreateTemporary(mode_t createMode);
    int NameTemporary();
    bool NamesMine(const std::string& name) const;
    int Install();
    void RemoveTemporaryName();

    int m_fd = -1;
    int m_directory = -1; // the destination's directory, fixed at Open
    int m_error = 0;
    bool m_replacing = false; // the destination exists: its mode and owner are kept
    mode_t m_mode = 0;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    dev_t m_device = 0; // the temporary file's identity
    ino_t m_inode = 0;
    std::string m_target;
    std::string m_name; // the destination's name in m_directory
    std::string m_tempName; // empty while the temporary file has no name
};
