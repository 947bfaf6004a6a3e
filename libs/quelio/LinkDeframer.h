#pragma once
// CLinkDeframer: turns the bytes received from the line, in whatever pieces
// they arrive, into valid frames. A flag ends each frame; what lies between
// two flags is unescaped and checked, and a frame with the repair check that
// lost, gained or changed one byte is mended. Anything else is dropped, and
// the next flag starts afresh, so no damage reaches past the frame it hit.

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
    // The line went quiet: what is held after the last flag is taken as a
    // frame that lost its closing flag if it is one, else dropped.
    void Resync();
    // Bytes held that may still complete a frame.
    bool HasPartial() const { return m_at < m_input.size() || !m_content.empty() || m_escaped || m_hasPending; }
    void Clear();

    // A content dropped as damaged, for a trace of the line. A DATA frame's
    // header is vouched for by its header check; no other content has a
    // field that a check vouches for, so only its size is known.
    struct Damage
    {
        size_t size = 0; // content bytes received (escapes undone), up to where it was given up
        bool headerKnown = false; // header holds the frame's fields: a DATA header whose check is right
        CLinkFrame header; // kind, seq, type, control, offset; no data
        size_t length = 0; // the data length the header gives
    };
    // Called for every content that DamagedFrames counts, as it is dropped.
    using DamageObserver = std::function<void(const Damage&)>;
    void SetDamageObserver(DamageObserver observer) { m_onDamage = std::move(observer); }

    uint64_t SkippedBytes() const { return m_skipped; } // bytes of content that made no valid frame
    uint64_t RepairedFrames() const { return m_repaired; }
    uint64_t DamagedFrames() const { return m_damaged; } // contents dropped
    // A frame of another version of the protocol: its version (1 for the older
    // framing without flags), 0 while none arrived.
    int ForeignVersion() const { return m_foreignVersion; }
    uint64_t ForeignFrames() const { return m_foreignFrames; }

private:
    // The content between two flags is complete: true with the frame in frame.
    bool Close(CLinkFrame& frame);
    void Drop();
    // Counts the content gathered as damaged and tells the observer.
    void NoteDamaged();
    void WatchVersion1(uint8_t byte);

    std::vector<uint8_t> m_input;
    size_t m_at = 0; // first byte of m_input not yet read
    std::vector<uint8_t> m_content;
    bool m_escaped = false;
    bool m_overlong = false; // the content exceeded any frame: dropped up to the next flag
    CLinkFrame m_pending; // taken by Resync, handed out by the next call of Next
    bool m_hasPending = false;
    uint64_t m_skipped = 0;
    uint64_t m_repaired = 0;
    uint64_t m_damaged = 0;
    int m_foreignVersion = 0;
    uint64_t m_foreignFrames = 0;
    uint8_t m_recent[12] = {}; // the last raw bytes, for frames of the older framing
    size_t m_recentCount = 0;
    DamageObserver m_onDamage;
};
