#pragma once
// CSimPty: a pseudo-terminal in raw mode whose far end (the slave, by its
// device path) is the instrument's serial port for the program. The simulator
// works the master end. The slave stays open here as well, so the program may
// close and reopen its port without the master seeing a hang-up. A symbolic
// link to the device may be made; it is removed again on close.

#include <string>

class CSimPty
{
public:
    CSimPty() = default;
    ~CSimPty() { Close(); }
    CSimPty(const CSimPty&) = delete;
    CSimPty& operator=(const CSimPty&) = delete;

    // Opens the pair (non-blocking master) and, when link is not empty, makes
    // link point at the slave. An existing symbolic link there is replaced;
    // any other file is left alone and the open fails. 0 with error set on failure.
    int Open(const std::string& link, std::string& error);
    void Close();

    bool IsOpen() const { return m_master >= 0; }
    int Master() const { return m_master; }
    const std::string& DevicePath() const { return m_path; }
    const std::string& LinkPath() const { return m_link; }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    std::string m_link;
};
