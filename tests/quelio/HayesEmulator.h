/*
 * Plays the modem for a program that dials through a terminal, so that its dialling and hang-up
 * handling can run without hardware. The worker thread polls the descriptor and hands each byte to
 * Handle, which records it as far-end data or gathers it into a line for Command; replies go back
 * through Send. One mutex guards the state shared with the accessors, which are meant for the
 * test's thread. Constructing the object starts the thread and destroying it joins it; the
 * descriptor is not closed here.
 */
#pragma once
// A tiny Hayes modem on the master end of a pseudo-terminal, run on its own
// thread: AT commands with echo until "ATE0", verbose result codes, "ATD"
// answered as told, data mode after CONNECT (the bytes are recorded as sent to
// the far end), the escape "+++" with one second of silence before and after,
// "ATH" to hang up.

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HayesEmulator
{
public:
    enum class DialAnswer { Connect, Busy, Silent };

    explicit HayesEmulator(int masterFd)
        : m_fd(masterFd)
    {
        // Started in the body, when the members declared after m_thread, which Run uses, are
        // already initialised.
        m_thread = std::thread([this] { Run(); });
    }
    ~HayesEmulator()
    {
        m_stop = true;
        m_thread.join();
    }

    std::atomic<DialAnswer> dialAnswer { DialAnswer::Connect };

    std::vector<std::string> Commands()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_commands;
    }
    std::string FarEndData()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_farEnd;
    }
    int Escapes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_escapes;
    }
    // Bytes received while taking commands.
    size_t CommandBytes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_commandBytes;
    }
    bool CallUp()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_callUp;
    }
    // The far end hangs up: the modem says so and returns to command mode.
    void DropCall()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_callUp = m_online = false;
        Send("\r\nNO CARRIER\r\n");
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kGuard = std::chrono::milliseconds(1000);

    void Run()
    {
        m_lastByte = Clock::now();
        while (!m_stop) {
            pollfd p { m_fd, POLLIN, 0 };
            int ready = ::poll(&p, 1, 10);
            std::lock_guard<std::mutex> lock(m_mutex);
            auto now = Clock::now();
            if (ready > 0 && (p.revents & POLLIN)) {
                char buffer[512];
                ssize_t count = ::read(m_fd, buffer, sizeof buffer);
                for (ssize_t i = 0; i < count; ++i)
                    Handle(buffer[i], now);
            }
            // Checked on timed-out polls too, since the silence that completes an escape brings no
            // input. Any byte within that second goes through Handle and resets m_plus.
            if (m_online && m_plus == 3 && now - m_plusTime >= kGuard) {
                m_online = false;
                m_plus = 0;
                ++m_escapes;
                Send("\r\nOK\r\n");
            }
        }
    }

    void Handle(char c, Clock::time_point now)
    {
        // Taken before m_lastByte moves on. Bytes of one read share one time, so a plus behind
        // another byte in the same read sees no silence.
        const bool quietBefore = now - m_lastByte >= kGuard;
        m_lastByte = now;
        if (m_online) {
            if (c == '+' && m_plus < 3 && (m_plus > 0 || quietBefore)) {
                ++m_plus;
                m_plusTime = now;
                return;
            }
            // The pluses held back were data after all and go out first: after a silence, "++b" is
            // recorded as "++b", and a fourth plus releases all four.
            m_farEnd.append(static_cast<size_t>(m_plus), '+');
            m_plus = 0;
            m_farEnd += c;
            return;
        }
        ++m_commandBytes;
        if (m_echo)
            Send(std::string(1, c));
        if (c == '\r') {
            Command(m_line);
            m_line.clear();
        } else if (c != '\n' && m_line.size() < 256) {
            m_line += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }

    void Command(const std::string& line)
    {
        if (line.rfind("AT", 0) != 0)
            return; // line noise
        m_commands.push_back(line);
        std::string rest = line.substr(2);
        if (rest.rfind("D", 0) == 0) {
            switch (dialAnswer.load()) {
            case DialAnswer::Connect:
                m_callUp = m_online = true;
                Send("\r\nCONNECT 9600\r\n");
                break;
            case DialAnswer::Busy:
                Send("\r\nBUSY\r\n");
                break;
            case DialAnswer::Silent:
                break;
            }
            // Dialling has its own result codes, so no OK follows; Silent leaves the caller to its
            // own time-out.
            return;
        }
        if (rest.rfind("H", 0) == 0)
            m_callUp = false;
        if (rest.find("E0") != std::string::npos)
            m_echo = false;
        Send("\r\nOK\r\n");
    }

    void Send(const std::string& text) { (void)!::write(m_fd, text.data(), text.size()); }

    int m_fd;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::mutex m_mutex;
    std::vector<std::string> m_commands;
    std::string m_farEnd;
    std::string m_line;
    bool m_echo = true;
    // Cleared by the escape while m_callUp stays set, so a call can be up in command mode until
    // ATH or DropCall ends it.
    bool m_online = false;
    bool m_callUp = false;
    int m_plus = 0;
    int m_escapes = 0;
    size_t m_commandBytes = 0;
    Clock::time_point m_lastByte, m_plusTime;
};
