#pragma once
// IModemLine: the byte line a modem dialogue runs on, with blocking waits.

#include <cstddef>
#include <cstdint>

class IModemLine
{
public:
    virtual ~IModemLine() = default;
    // Writes the bytes and waits until the line has taken them; false on failure.
    virtual bool Write(const char* bytes, size_t count) = 0;
    // Waits at most timeoutMs for received bytes; returns how many were stored
    // (0 when none came).
    virtual size_t Read(char* buffer, size_t size, int timeoutMs) = 0;
    // A monotonic clock.
    virtual int64_t NowMs() = 0; // milliseconds
    // False once the line is gone (the port was lost or closed): nothing will
    // arrive, so waits end at once.
    virtual bool IsUp() { return true; }
};
