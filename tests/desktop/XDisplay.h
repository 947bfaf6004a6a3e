#pragma once
// A private X server for the tests that drive the program on a real display:
// Xvfb on a display number it picks itself (-displayfd), so that a machine
// without a display runs them and parallel tests never share a screen.

#include <string>

#include <sys/types.h>

class XDisplay
{
public:
    XDisplay() = default;
    ~XDisplay() { Stop(); }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // Starts Xvfb and sets DISPLAY; false with error set when it does not come up.
    bool Start(std::string& error);
    void Stop();
    // ":N"
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};
