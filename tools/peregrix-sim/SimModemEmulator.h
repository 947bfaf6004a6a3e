#pragma once
// CSimModemEmulator: a Hayes modem on the master end of a pseudo-terminal, run
// on its own thread; the simulator's modem and the link tests' modem. AT
// commands (a command starts at "AT"; what comes before it is line noise) with
// echo until "ATE0", verbose result codes, "ATD" answered as told (CONNECT,
// BUSY or nothing), data mode after CONNECT in which the bytes are kept as sent
// to the far end and each line is kept as a message, the escape "+++" with one
// second of silence before and after, "ATH" to hang up, and a call dropped by
// the far end (NO CARRIER).

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSimModemEmulator
{
public:
    enum class DialAnswer { Connect, Busy, Silent };
    // Called on the modem's thread for each number dialled ("dialled NUMBER")
    // and each message line received in a call ("message TEXT").
    using EventSink = std::function<void(const std::string&)>;

    CSimModemEmulator() = default;
    // Starts at once on masterFd (not owned).
    explicit CSimModemEmulator(int masterFd) { Start(masterFd); }
    ~CSimModemEmulator() { Stop(); }
    CSimModemEmulator(const CSimModemEmulator&) = delete;
    CSimModemEmulator& operator=(const CSimModemEmulator&) = delete;

    // Works masterFd (non-blocking, not owned) until Stop; a fresh modem each time.
    void Start(int masterFd);
    void Stop();
    // Set before Start.
    void SetEventSink(EventSink sink) { m_sink = std::move(sink); }

    std::atomic<DialAnswer> dialAnswer { DialAnswer::Connect };

    std::vector<std::string> Commands(); // each command line from its "AT"
    std::vector<std::string> Dialled(); // the numbers, without the T or P
    std::vector<std::string> Messages(); // the lines received in calls
    std::string FarEndData(); // every byte received in calls
    int Escapes();
    size_t CommandBytes(); // bytes received while taking commands
    bool CallUp();
    // The far end hangs up: the modem says so and returns to command mode.
    void DropCall();

private:
    using Clock = std::chrono::steady_clock;

    void Run();
    // Under m_mutex; events to report are collected in m_events.
    void Handle(char c, Clock::time_point now);
    void Command(const std::string& line);
    void Send(const std::string& text);

    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    EventSink m_sink;
    std::mutex m_mutex;
    std::vector<std::string> m_events; // for the sink, sent outside the lock
    std::vector<std::string> m_commands, m_dialled, m_messages;
    std::string m_farEnd;
    std::string m_line; // command or message being received
    bool m_echo = true;
    bool m_online = false;
    bool m_callUp = false;
    int m_plus = 0;
    int m_escapes = 0;
    size_t m_commandBytes = 0;
    Clock::time_point m_lastByte, m_plusTime;
};
