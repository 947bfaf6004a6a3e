#include "link/instrument/CancellableModemLine.h"

#include <algorithm>

namespace {
constexpr int64_t kPastEveryDeadline = int64_t(1) << 40; // ms
}

bool CCancellableModemLine::Write(const char* bytes, size_t count)
{
    return !Stopped() && m_line.Write(bytes, count);
}

size_t CCancellableModemLine::Read(char* buffer, size_t size, int timeoutMs)
{
    const int64_t end = m_line.NowMs() + std::max(timeoutMs, 0);
    for (;;) {
        if (Stopped())
            return 0;
        const int64_t left = end - m_line.NowMs();
        const int slice = static_cast<int>(std::clamp<int64_t>(left, 0, kSliceMs));
        const size_t count = m_line.Read(buffer, size, slice);
        if (count || left <= kSliceMs)
            return count;
    }
}

int64_t CCancellableModemLine::NowMs()
{
    // Each reading once stopped lies far beyond the one before, so that a
    // deadline taken after the stop has passed by the next reading too.
    if (Stopped())
        m_jump += kPastEveryDeadline;
    return m_line.NowMs() + m_jump;
}
