#pragma once
// A pseudo-terminal pair in raw mode: the code under test opens the slave by
// its path, the test works the master end (non-blocking).

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

class PtyPair
{
public:
    PtyPair()
    {
        termios raw {};
        cfmakeraw(&raw);
        char name[256] = {};
        if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
            m_master = m_slave = -1;
            return;
        }
        m_path = name;
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair()
    {
        if (m_master >= 0)
            close(m_master);
        if (m_slave >= 0)
            close(m_slave);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool IsOpen() const { return m_master >= 0; }
    int Master() const { return m_master; }
    // Closes this side entirely, master and slave: whoever has the slave open
    // sees a hang-up, as when a simulator is killed or an adapter unplugged.
    void CloseFarEnd()
    {
        if (m_master >= 0)
            close(m_master);
        if (m_slave >= 0)
            close(m_slave);
        m_master = m_slave = -1;
    }
    // The slave stays open here too, so the master never sees a hang-up while
    // the code under test closes and reopens it.
    const std::string& SlavePath() const { return m_path; }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};
