#pragma once
// CLinkDeframer: turns the bytes received from the line, in whatever pieces
// they arrive, into valid frames. Bytes that do not start a valid frame are
// skipped one at a time, so a frame that follows garbage, a truncated frame or
// a frame with a bad CRC is still found.

#include "quelio/LinkFrame.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CLinkDeframer
{
public:
    // Adds received bytes.
    void Feed(const uint8_t* bytes, size_t count);
    // Takes the next valid frame out of the bytes fed so far; false when none is
    // complete yet.
    bool Next(CLinkFrame& frame);
    // Gives up the frame held incomplete at the head: the line went quiet, so
    // what looked like a frame start was noise or a frame lost bytes. Scanning
    // goes on after its first byte.
    void Resync();
    // Bytes held that may still complete a frame.
    bool HasPartial() const { return m_buffer.size() > m_start; }
    void Clear();

    // Called with the header and data length of each complete frame that is
    // skipped because its CRC does not match (for a trace of the line).
    using CrcFailureObserver = std::function<void(const CLinkFrame& header, size_t length)>;
    void SetCrcFailureObserver(CrcFailureObserver observer) { m_onCrcFailure = std::move(observer); }

    uint64_t SkippedBytes() const { return m_skipped; } // bytes that began no valid frame
    // Frames with a good CRC not taken because they end with the start of the
    // next frame (see CheckBoundary).
    uint64_t SuspectFrames() const { return m_suspects; }

private:
    enum class Boundary { Clean, Suspect, Unknown };

    // How the valid frame of size bytes at start ends.
    Boundary CheckBoundary(size_t start, size_t size) const;
    void Compact();
    void ReportCrcFailure() const;

    std::vector<uint8_t> m_buffer;
    size_t m_start = 0; // first byte not yet examined or consumed
    uint64_t m_skipped = 0;
    uint64_t m_suspects = 0;
    bool m_flushHead = false; // take the frame at the head without looking past it
    CrcFailureObserver m_onCrcFailure;
};
