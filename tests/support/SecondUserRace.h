#pragma once
// A second local user racing a writer in a directory everyone can write: a
// child process, running as an unprivileged user, watches the directory and
// replaces every new name (a temporary file) by a symbolic link to a file of
// the writer's own, which a careless rename or a write by name would then put
// in place of the destination or overwrite.
//
// Run(save) saves again and again and counts: saves, those reported as done,
// swaps the other user made, the victim file changed (must stay 0), and saves
// reported as done whose destination does not hold what was written (must
// stay 0). Needs root (to become the other user); Skipped() says why not.

#include "FileBytes.h"
#include "TempDir.h"
#include "quelio/FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

struct RaceCounts
{
    int saves = 0;
    int done = 0; // reported as stored
    int swaps = 0; // temporary names the other user replaced by a link
    int victimsOverwritten = 0;
    int wrongDestinations = 0; // reported as stored, but not what was written
    int linksFollowed = 0; // saves over a link the other user left that changed the victim
};

class SecondUserRace
{
public:
    SecondUserRace()
    {
        if (::geteuid() != 0) {
            m_skip = "needs root to run a second, unprivileged user";
            return;
        }
        const struct passwd* other = ::getpwnam("nobody");
        if (!other) {
            m_skip = "no unprivileged user \"nobody\" on this machine";
            return;
        }
        m_uid = other->pw_uid;
        m_gid = other->pw_gid;
        ::chmod(m_root.Path().c_str(), 0755);
        m_shared = m_root.File("shared");
        m_private = m_root.File("private");
        ::mkdir(m_shared.c_str(), 0777);
        ::chmod(m_shared.c_str(), 0777); // writable by all, not sticky
        ::mkdir(m_private.c_str(), 0700);
        m_victim = m_private + "/victim.dat";
        WriteBytes(m_victim, kVictim);
        ::chmod(m_victim.c_str(), 0600);
    }

    const std::string& Skipped() const { return m_skip; }
    std::string Shared(const std::string& name) const { return m_shared + "/" + name; }
    std::string Private(const std::string& name) const { return m_private + "/" + name; }

    // save(path) stores the content under path; holds(bytes) says whether what
    // a save reported as stored is what it wrote. Every other save replaces an
    // existing file, the rest create it.
    RaceCounts Run(const std::string& name, int saves, const std::function<bool(const std::string&)>& save,
        const std::function<bool(const std::string&)>& holds)
    {
        RaceCounts counts;
        const std::string destination = Shared(name);
        auto* shared = static_cast<Shared_*>(
            ::mmap(nullptr, sizeof(Shared_), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        new (shared) Shared_();
        std::strncpy(shared->keep, name.c_str(), sizeof shared->keep - 1);
        std::strncpy(shared->victim, m_victim.c_str(), sizeof shared->victim - 1);
        std::strncpy(shared->directory, m_shared.c_str(), sizeof shared->directory - 1);
        pid_t watcher = ::fork();
        if (watcher == 0)
            Watch(*shared, m_uid, m_gid);
        while (!shared->ready.load())
            ::usleep(100);
        for (int i = 0; i < saves; ++i) {
            struct stat status = {};
            const bool present = ::lstat(destination.c_str(), &status) == 0;
            if (present && S_ISLNK(status.st_mode)) {
                // A link the other user got in place: the next save must not
                // write through it.
                (void)save(destination);
                if (ReadBytes(m_victim) != kVictim)
                    ++counts.linksFollowed;
                ::unlink(destination.c_str());
            } else if (i % 2 == 0 && present) {
                ::unlink(destination.c_str());
            }
            ++counts.saves;
            const bool stored = save(destination);
            if (ReadBytes(m_victim) != kVictim) {
                ++counts.victimsOverwritten;
                WriteBytes(m_victim, kVictim);
            }
            if (stored) {
                ++counts.done;
                const bool regular = ::lstat(destination.c_str(), &status) == 0 && S_ISREG(status.st_mode);
                if (!regular || !holds(ReadBytes(destination)))
                    ++counts.wrongDestinations;
            }
            RemoveLinks(destination);
        }
        shared->stop.store(true);
        ::waitpid(watcher, nullptr, 0);
        counts.swaps = shared->swaps.load();
        shared->~Shared_();
        ::munmap(shared, sizeof(Shared_));
        return counts;
    }

private:
    static constexpr const char* kVictim = "the user's own private data\n";

    struct Shared_
    {
        std::atomic<bool> ready { false };
        std::atomic<bool> stop { false };
        std::atomic<int> swaps { 0 };
        char keep[256] = {};
        char victim[1024] = {};
        char directory[1024] = {};
    };

    // The other user's side: system calls only (a child of a threaded process).
    [[noreturn]] static void Watch(Shared_& shared, uid_t uid, gid_t gid)
    {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(1);
        int dir = ::open(shared.directory, O_RDONLY | O_DIRECTORY);
        shared.ready.store(true);
        alignas(8) char buffer[8192];
        while (dir >= 0 && !shared.stop.load()) {
            ::lseek(dir, 0, SEEK_SET);
            long n;
            while ((n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer)) > 0) {
                for (long at = 0; at < n;) {
                    struct Entry
                    {
                        ino64_t inode;
                        off64_t offset;
                        unsigned short length;
                        unsigned char type;
                        char name[1];
                    };
                    const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
                    at += entry->length;
                    const char* entryName = entry->name;
                    if (entry->type == DT_LNK || std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0
                        || std::strcmp(entryName, shared.keep) == 0)
                        continue;
                    if (::unlinkat(dir, entryName, 0) == 0 && ::symlinkat(shared.victim, dir, entryName) == 0)
                        shared.swaps.fetch_add(1);
                }
            }
        }
        ::_exit(0);
    }

    // The links the other user left under temporary names.
    void RemoveLinks(const std::string& destination)
    {
        DIR* dir = ::opendir(m_shared.c_str());
        if (!dir)
            return;
        while (struct dirent* entry = ::readdir(dir)) {
            const std::string path = m_shared + "/" + entry->d_name;
            struct stat status = {};
            if (path != destination && ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
                ::unlink(path.c_str());
        }
        ::closedir(dir);
    }

    TempDir m_root;
    std::string m_skip;
    std::string m_shared;
    std::string m_private;
    std::string m_victim;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

// The three ways the atomic replace can run: an unnamed temporary file (the
// usual), a named one (file systems without O_TMPFILE) with the exchange, and
// a named one with a plain rename (file systems without RENAME_EXCHANGE).
enum class ReplaceWay { Unnamed, NamedExchange, NamedRename };

inline const char* ReplaceWayName(ReplaceWay way)
{
    switch (way) {
    case ReplaceWay::Unnamed:
        return "unnamed temporary file";
    case ReplaceWay::NamedExchange:
        return "named temporary file, exchange";
    case ReplaceWay::NamedRename:
        return "named temporary file, plain rename";
    }
    return "";
}

// Makes the atomic replace run one way while in scope.
class ReplaceWayScope
{
public:
    explicit ReplaceWayScope(ReplaceWay way)
        : m_saved(QuelFileOperations())
    {
        if (way != ReplaceWay::Unnamed)
            QuelFileOperations().open = [](int directory, const char* path, int flags, mode_t mode) {
                if ((flags & O_TMPFILE) == O_TMPFILE) {
                    errno = EOPNOTSUPP;
                    return -1;
                }
                return ::openat(directory, path, flags, mode);
            };
        if (way == ReplaceWay::NamedRename)
            QuelFileOperations().rename = [](int directory, const char* from, const char* to, unsigned flags) {
                if (flags != 0) {
                    errno = EINVAL;
                    return -1;
                }
                return ::renameat(directory, from, directory, to);
            };
    }
    ~ReplaceWayScope() { QuelFileOperations() = m_saved; }
    ReplaceWayScope(const ReplaceWayScope&) = delete;
    ReplaceWayScope& operator=(const ReplaceWayScope&) = delete;

private:
    QuelFileOps m_saved;
};
