/*
 * A background thread keeps a gpsd session open and turns its position reports into one shared fix
 * that callers get as a copy. Start launches Run, which connects, reads reports until the
 * connection fails or m_stop is set, clears the shared state and connects again. m_mutex guards
 * m_connected, m_fix and m_fixReceived, while the stop flag and the age limit are atomics. Age is
 * judged when the fix is asked for, so a silent receiver loses its fix without the thread doing
 * anything.
 */
#include "link/location/GpsdLocationSource.h"

#include <gps.h>

#include <cmath>
#include <cstdio>

namespace {

// Sleeps in slices of 50 ms so that a stop request cuts the wait short; one sleep of 1000 ms would
// hold up the join in Stop for that long.
void Nap(const std::atomic<bool>& stop, int ms)
{
    for (int slept = 0; slept < ms && !stop.load(); slept += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

} // namespace

CGpsdLocationSource::CGpsdLocationSource(std::string host, std::string port)
    : m_host(std::move(host))
    , m_port(std::move(port))
{ }

CGpsdLocationSource::~CGpsdLocationSource()
{
    Stop();
}

void CGpsdLocationSource::Start()
{
    if (m_thread.joinable())
        return;
    // Must be cleared before the thread is created: after an earlier Stop it is still true, and
    // Run would return at its first check.
    m_stop.store(false);
    m_thread = std::thread([this] { Run(); });
}

void CGpsdLocationSource::Stop()
{
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
}

// The caller holds m_mutex. The steady clock keeps the age right when the system time is changed.
bool CGpsdLocationSource::Fresh(std::chrono::steady_clock::time_point now) const
{
    return m_fix.valid && now - m_fixReceived <= std::chrono::milliseconds(m_maxAgeMs.load());
}

CLocationFix CGpsdLocationSource::Current() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Fresh(std::chrono::steady_clock::now()) ? m_fix : CLocationFix();
}

CGpsdLocationSource::State CGpsdLocationSource::GetState() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_connected)
        return State::NotConnected;
    return Fresh(std::chrono::steady_clock::now()) ? State::Fix : State::NoFix;
}

std::string CGpsdLocationSource::StateText() const
{
    const State state = GetState();
    if (state == State::NotConnected)
        return "GPS: gpsd not reachable";
    if (state == State::NoFix)
        return "GPS: no fix";
    const CLocationFix fix = Current();
    char text[80];
    std::snprintf(text, sizeof text, "GPS: %.5f %c, %.5f %c", std::fabs(fix.latitude), fix.latitude < 0 ? 'S' : 'N',
        std::fabs(fix.longitude), fix.longitude < 0 ? 'W' : 'E');
    return text;
}

void CGpsdLocationSource::Run()
{
    while (!m_stop.load()) {
        gps_data_t data {};
        if (gps_open(m_host.c_str(), m_port.c_str(), &data) != 0) {
            Nap(m_stop, 1000);
            continue;
        }
        gps_stream(&data, WATCH_ENABLE | WATCH_JSON, nullptr);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_connected = true;
        }
        while (!m_stop.load()) {
            // Waits at most 250000 microseconds, so m_stop is looked at about four times a second
            // even when gpsd sends nothing.
            if (!gps_waiting(&data, 250000))
                continue;
            if (gps_read(&data, nullptr, 0) == -1)
                break; // gpsd went away: connect again
            if (!(data.set & MODE_SET))
                continue; // not a position report
            std::lock_guard<std::mutex> lock(m_mutex);
            const bool fix = data.fix.mode >= MODE_2D && (data.set & LATLON_SET) && std::isfinite(data.fix.latitude)
                && std::isfinite(data.fix.longitude) && std::fabs(data.fix.latitude) <= 90
                && std::fabs(data.fix.longitude) <= 180;
            if (!fix) {
                m_fix = CLocationFix();
                continue;
            }
            m_fix.valid = true;
            m_fix.latitude = data.fix.latitude;
            m_fix.longitude = data.fix.longitude;
            const timespec& t = data.fix.time;
            // The receiver's time in milliseconds, for example 1000 s and 250000000 ns give
            // 1000250; without a time in the report the PC's clock stands in.
            m_fix.fixTime = (data.set & TIME_SET) && t.tv_sec > 0
                ? int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000
                : std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                      .count();
            m_fixReceived = std::chrono::steady_clock::now();
        }
        gps_stream(&data, WATCH_DISABLE, nullptr);
        gps_close(&data);
        {
            // The fix is dropped together with the connection; otherwise Current would go on
            // returning it until it aged out.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_connected = false;
            m_fix = CLocationFix();
        }
        Nap(m_stop, 1000);
    }
}
