#pragma once
// CCancellableModemLine: a modem line whose waits end as soon as a stop flag
// is raised. Once stopped, writes fail, reads return nothing at once and the
// clock jumps past every deadline at each reading, so a modem dialogue in progress (a dial
// waits up to a minute) gives up within one wait slice.

#include "quelio/ModemLine.h"

#include <atomic>

class CCancellableModemLine : public IModemLine
{
public:
    static constexpr int kSliceMs = 50; // longest wait before the flag is looked at again

    CCancellableModemLine(IModemLine& line, const std::atomic<bool>& stop)
        : m_line(line)
        , m_stop(stop)
    { }

    bool Write(const char* bytes, size_t count) override;
    size_t Read(char* buffer, size_t size, int timeoutMs) override;
    int64_t NowMs() override;

private:
    bool Stopped() const { return m_stop.load(std::memory_order_relaxed); }

    IModemLine& m_line;
    const std::atomic<bool>& m_stop;
    int64_t m_jump = 0; // ms added to the clock since the stop
};
