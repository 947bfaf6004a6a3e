#pragma once
// CLinkLossEstimator: the sender's view of its line. It keeps the outcome of
// the latest data frames (line length, repair check or not, arrived or lost),
// estimates the rate of damaged bytes that explains them best, and from that
// picks the frame size that moves the most data per line byte.
//
// Model: bytes are damaged (lost, changed, gained) independently at rate p,
// so a frame of L line bytes meets k damaged bytes with a Poisson chance of
// mean L p. A frame arrives with no damage, or, with the repair check, with
// one damaged byte.

#include <cstddef>
#include <cstdint>

class CLinkLossEstimator
{
public:
    struct Choice
    {
        size_t data = 0; // data bytes per frame
        bool repairable = false; // with the repair check
    };

    void Reset();
    // A data frame of lineBytes arrived (lost false) or was lost.
    void Note(size_t lineBytes, bool repairable, bool lost);
    // Damaged bytes per line byte; 0 until a loss was seen.
    double ByteErrorRate();
    Choice Best(size_t minData, size_t maxData);
    // Chance that a frame of lineBytes arrives at the estimated rate.
    double ArrivalChance(size_t lineBytes, bool repairable);
    uint64_t Losses() const { return m_losses; }
    uint64_t Arrivals() const { return m_arrivals; }
    uint64_t ArrivedBytes() const { return m_arrivedBytes; } // line bytes of the frames that arrived

    // Line bytes of a data frame of so many data bytes, escapes not counted.
    static size_t LineBytes(size_t data, bool repairable);

private:
    struct Outcome
    {
        uint16_t lineBytes = 0;
        bool repairable = false;
        bool lost = false;
    };
    static constexpr size_t kKept = 128;

    Outcome m_outcomes[kKept];
    size_t m_count = 0;
    size_t m_next = 0;
    uint64_t m_losses = 0;
    uint64_t m_arrivals = 0;
    uint64_t m_arrivedBytes = 0;
    bool m_dirty = true;
    int m_stale = 0; // arrivals noted since the rate was worked out
    double m_rate = 0;
};
