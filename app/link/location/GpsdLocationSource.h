#pragma once
// CGpsdLocationSource: the PC's GPS receiver, read through gpsd (the system's
// GPS service) with libgps. A thread of its own watches gpsd's reports and
// keeps the latest position; Current() is what an analysis received now
// records. It never blocks: while gpsd is not reachable it tries again every
// second.
//
// A position counts as a fix while the receiver reports a 2D or 3D fix; a
// report without one ("no fix"), or no report for kMaxAgeMs, drops it.

#include "link/location/LocationFix.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

class CGpsdLocationSource
{
public:
    enum class State { NotConnected, NoFix, Fix };

    static constexpr int64_t kMaxAgeMs = 10000;

    // gpsd's address: host and port (gpsd's default is localhost:2947).
    explicit CGpsdLocationSource(std::string host = "localhost", std::string port = "2947");
    ~CGpsdLocationSource();
    CGpsdLocationSource(const CGpsdLocationSource&) = delete;
    CGpsdLocationSource& operator=(const CGpsdLocationSource&) = delete;

    void Start();
    // Ends the thread; returns within about a quarter of a second.
    void Stop();

    // The fix as of now, or "no fix".
    CLocationFix Current() const;
    State GetState() const;
    // "GPS: 52.11872 N, 4.49167 E", "GPS: no fix", "GPS: gpsd not reachable".
    std::string StateText() const;
    void SetMaxAgeMs(int64_t ms) { m_maxAgeMs = ms; }

private:
    void Run();
    bool Fresh(std::chrono::steady_clock::time_point now) const;

    std::string m_host;
    std::string m_port;
    std::atomic<bool> m_stop { false };
    std::atomic<int64_t> m_maxAgeMs { kMaxAgeMs };
    std::thread m_thread;
    mutable std::mutex m_mutex;
    bool m_connected = false;
    CLocationFix m_fix;
    std::chrono::steady_clock::time_point m_fixReceived;
};
