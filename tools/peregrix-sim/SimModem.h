#pragma once
// CSimModem: a Hayes modem on a pseudo-terminal of its own, run on its own
// thread, for the program's alarm and fault dials: AT commands with echo until
// "ATE0", verbose result codes, "ATD" answered with CONNECT (the number is
// logged), data mode in which every line received is logged as a message, the
// escape "+++" between one second of silence before and after, and "ATH" to
// hang up.

#include "peregrix-sim/SimPty.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSimModem
{
public:
    // Called on the modem's thread for each number dialled ("dialled NUMBER")
    // and each message line received ("message TEXT").
    using EventSink = std::function<void(const std::string&)>;

    CSimModem() = default;
    ~CSimModem() { Stop(); }

    int Start(const std::string& link, std::string& error);
    void Stop();
    void SetEventSink(EventSink sink) { m_sink = std::move(sink); }

    const std::string& DevicePath() const { return m_pty.DevicePath(); }
    std::vector<std::string> Dialled();
    std::vector<std::string> Messages();

private:
    using Clock = std::chrono::steady_clock;

    void Run();
    void Handle(char c, Clock::time_point now);
    void Command(const std::string& line);
    void Send(const std::string& text);
    void Event(const std::string& text);

    CSimPty m_pty;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    EventSink m_sink;
    std::mutex m_mutex;
    std::vector<std::string> m_dialled;
    std::vector<std::string> m_messages;
    std::string m_line; // command or message being received
    bool m_echo = true;
    bool m_online = false;
    int m_plus = 0;
    Clock::time_point m_lastByte, m_plusTime;
};
