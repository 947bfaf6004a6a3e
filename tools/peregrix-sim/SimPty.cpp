/*
 * Opens a pseudo-terminal pair, optionally with a symbolic link to its slave, and takes both down
 * again. Open begins with Close and also calls it when the link cannot be made, so a failed Open
 * leaves nothing open.
 */
#include "peregrix-sim/SimPty.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

int CSimPty::Open(const std::string& link, std::string& error)
{
    Close();
    // Raw mode turns off echo, line editing and CR/LF translation, so the bytes pass unchanged.
    termios raw {};
    cfmakeraw(&raw);
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        m_master = m_slave = -1;
        return 0;
    }
    m_path = name;
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    if (!link.empty()) {
        struct stat st
        { };
        // lstat looks at the link itself, so one whose target is gone is found and replaced too.
        if (lstat(link.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                error = link + " exists and is not a symbolic link";
                Close();
                return 0;
            }
            unlink(link.c_str());
        }
        if (symlink(m_path.c_str(), link.c_str()) != 0) {
            error = "cannot make " + link + ": " + std::strerror(errno);
            Close();
            return 0;
        }
        // Recorded only once the link exists, so Close after a failure leaves that path alone.
        m_link = link;
    }
    return 1;
}

void CSimPty::Close()
{
    if (!m_link.empty()) {
        // Only our own link: it still points at our device.
        char target[256] = {};
        // readlink adds no terminating zero, so the length comes from n.
        ssize_t n = readlink(m_link.c_str(), target, sizeof target - 1);
        if (n > 0 && m_path == std::string(target, static_cast<size_t>(n)))
            unlink(m_link.c_str());
        m_link.clear();
    }
    if (m_master >= 0)
        close(m_master);
    if (m_slave >= 0)
        close(m_slave);
    m_master = m_slave = -1;
    // Cleared last, because the check of the link's target above needs it.
    m_path.clear();
}
