/*
 * Forks a child that becomes Xvfb and reads the display number the server chose back through a
 * pipe. Start succeeds once a number has arrived and DISPLAY is set, so it has to run before
 * anything connects to X. Stop ends the server and waits for it; a process id of -1 makes a
 * repeated call return at once.
 */
#include "XDisplay.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

bool XDisplay::Start(std::string& error)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // The server ends with the test, also when a time-out kills the test.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that ended before prctl took effect sends no signal; being handed to process 1
        // shows this.
        if (::getppid() == 1)
            ::_exit(127);
        // The server's chatter would bury the test's own output.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    m_pid = pid;
    // Xvfb writes the display number and a line feed once it accepts clients.
    std::string number;
    // As the parent has closed its write end, a server that dies gives end of file here at once,
    // without the 10 second wait.
    for (;;) {
        pollfd p = { fds[0], POLLIN, 0 };
        if (::poll(&p, 1, 10000) <= 0)
            break;
        char c = 0;
        if (::read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        error = "Xvfb did not start (is the xvfb package installed?)";
        Stop();
        return false;
    }
    m_name = ":" + number;
    ::setenv("DISPLAY", m_name.c_str(), 1);
    return true;
}

void XDisplay::Stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}
