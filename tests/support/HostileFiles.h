#pragma once
// The hostile places a file command may be pointed at, made in a temporary
// directory: links, a read-only file, a device, a FIFO, a directory, empty
// and random files, and a small full file system (a tmpfs, only as root).

#include "FileBytes.h"
#include "TempDir.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

enum class Hostile {
    LinkToVictim, // a symbolic link to a file of someone else's
    DanglingLink,
    ReadOnly, // mode 0444
    Device, // a character device (the null device)
    Fifo,
    Directory,
    Empty,
    Random,
    Zero, // the endless zero device
    FullDisk, // on a file system with no space left
    LongName, // a 250-byte file name
};

inline const char* HostileName(Hostile kind)
{
    static const char* const names[] = { "LinkToVictim", "DanglingLink", "ReadOnly", "Device", "Fifo", "Directory",
        "Empty", "Random", "Zero", "FullDisk", "LongName" };
    return names[static_cast<int>(kind)];
}

inline const std::vector<Hostile>& AllHostile()
{
    static const std::vector<Hostile> all = { Hostile::LinkToVictim, Hostile::DanglingLink, Hostile::ReadOnly,
        Hostile::Device, Hostile::Fifo, Hostile::Directory, Hostile::Empty, Hostile::Random, Hostile::Zero,
        Hostile::FullDisk, Hostile::LongName };
    return all;
}

// A small tmpfs mounted at a directory and filled up; unmounted at the end.
class FullFileSystem
{
public:
    explicit FullFileSystem(const std::string& at)
        : m_at(at)
    {
        ::mkdir(at.c_str(), 0755);
        if (::geteuid() != 0 || ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=128k,nr_inodes=64") != 0) {
            m_why = ::geteuid() != 0 ? "needs root to mount a small tmpfs" : "cannot mount a tmpfs here";
            return;
        }
        m_mounted = true;
    }
    ~FullFileSystem()
    {
        if (m_mounted)
            ::umount2(m_at.c_str(), MNT_DETACH);
    }
    bool Ready() const { return m_mounted; }
    const std::string& WhyNot() const { return m_why; }
    // Fills the rest of the space.
    void Fill()
    {
        int fd = ::open((m_at + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char block[4096] = {};
        while (fd >= 0 && ::write(fd, block, sizeof block) > 0) { }
        if (fd >= 0)
            ::close(fd);
    }

private:
    std::string m_at;
    std::string m_why;
    bool m_mounted = false;
};

// Makes the hostile thing at path (the victim lies beside it). Returns false
// with why set when this machine cannot make it (then the case is skipped).
inline bool MakeHostile(Hostile kind, const std::string& path, const std::string& victim, std::string& why)
{
    switch (kind) {
    case Hostile::LinkToVictim:
        return ::symlink(victim.c_str(), path.c_str()) == 0;
    case Hostile::DanglingLink:
        return ::symlink((path + ".missing").c_str(), path.c_str()) == 0;
    case Hostile::ReadOnly:
        WriteBytes(path, "old read-only content");
        return ::chmod(path.c_str(), 0444) == 0;
    case Hostile::Device:
        if (::geteuid() == 0)
            return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        return ::symlink("/dev/null", path.c_str()) == 0;
    case Hostile::Fifo:
        return ::mkfifo(path.c_str(), 0600) == 0;
    case Hostile::Directory:
        return ::mkdir(path.c_str(), 0755) == 0;
    case Hostile::Empty:
        WriteBytes(path, "");
        return true;
    case Hostile::Random: {
        std::string bytes;
        unsigned x = 12345;
        for (int i = 0; i < 4096; ++i) {
            x = x * 1103515245u + 12345u;
            bytes += static_cast<char>(x >> 16);
        }
        WriteBytes(path, bytes);
        return true;
    }
    case Hostile::Zero:
        return ::symlink("/dev/zero", path.c_str()) == 0;
    case Hostile::FullDisk:
    case Hostile::LongName:
        why = "made by the test itself";
        return false;
    }
    return false;
}
