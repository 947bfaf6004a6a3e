#include "quelio/LinkLossEstimator.h"

#include "quelio/LinkFrame.h"

#include <algorithm>
#include <cmath>

namespace {

// Candidate rates, log-spaced from 1e-6 to 0.2 per byte.
constexpr int kRates = 40;
constexpr size_t kStartData = 512; // largest data field before the first arrival
constexpr size_t kPriorData = 256;
constexpr double kDecay = 0.98; // weight of an outcome against the next newer one

double RateAt(int i)
{
    return 1e-6 * std::pow(2e5, double(i) / (kRates - 1));
}

// Chance that a frame of lineBytes arrives at byte error rate p.
double Arrives(double lineBytes, bool repairable, double p)
{
    const double mean = lineBytes * p;
    return repairable ? (1.0 + mean) * std::exp(-mean) : std::exp(-mean);
}

} // namespace

void CLinkLossEstimator::Reset()
{
    m_count = m_next = 0;
    m_losses = 0;
    m_arrivals = 0;
    m_arrivedBytes = 0;
    m_dirty = true;
    m_stale = 0;
    m_rate = 0;
}

void CLinkLossEstimator::Note(size_t lineBytes, bool repairable, bool lost)
{
    m_outcomes[m_next] = { static_cast<uint16_t>(std::min<size_t>(lineBytes, 0xFFFF)), repairable, lost };
    m_next = (m_next + 1) % kKept;
    m_count = std::min(m_count + 1, kKept);
    m_losses += lost ? 1 : 0;
    m_arrivals += lost ? 0 : 1;
    m_arrivedBytes += lost ? 0 : lineBytes;
    // A loss counts at once; arrivals are taken in eights, which saves work
    // and changes the estimate little.
    if (lost || ++m_stale >= 8) {
        m_dirty = true;
        m_stale = 0;
    }
}

double CLinkLossEstimator::ArrivalChance(size_t lineBytes, bool repairable)
{
    return Arrives(double(lineBytes), repairable, ByteErrorRate());
}

size_t CLinkLossEstimator::LineBytes(size_t data, bool repairable)
{
    // Opening and closing flag, header, data, CRC, repair check.
    return 2 + kLinkDataHeaderSize + data + kLinkCrcSize + (repairable ? kLinkRepairSize : 0);
}

double CLinkLossEstimator::ByteErrorRate()
{
    if (!m_dirty)
        return m_rate;
    m_dirty = false;
    bool anyLost = false;
    for (size_t i = 0; i < m_count; ++i)
        anyLost = anyLost || m_outcomes[i].lost;
    if (!anyLost) {
        m_rate = 0;
        return m_rate;
    }
    // The rate of the largest likelihood among the candidates.
    double best = -1e300;
    for (int r = 0; r < kRates; ++r) {
        const double p = RateAt(r);
        // As if a frame of kPriorData had arrived once: one early loss does
        // not take the line for a bad one.
        double logLikelihood = std::log(Arrives(double(LineBytes(kPriorData, false)), false, p));
        // Newer outcomes weigh more, so the estimate follows a line that changes.
        double weight = 1.0;
        for (size_t k = 1; k <= m_count; ++k, weight *= kDecay) {
            const Outcome& o = m_outcomes[(m_next + kKept - k) % kKept];
            const double arrives = Arrives(o.lineBytes, o.repairable, p);
            logLikelihood += weight * std::log(o.lost ? std::max(1.0 - arrives, 1e-300) : std::max(arrives, 1e-300));
        }
        if (logLikelihood > best) {
            best = logLikelihood;
            m_rate = p;
        }
    }
    return m_rate;
}

CLinkLossEstimator::Choice CLinkLossEstimator::Best(size_t minData, size_t maxData)
{
    // An unknown line is not first tried with the largest frames: they start
    // at kStartData and may double with every fourth arrival. Until a loss
    // is seen all frames carry the repair check: it costs 3 bytes a frame and
    // saves a large frame that meets a single damaged byte before the sender
    // knows the line is noisy.
    if (m_arrivals < 16)
        maxData = std::max(minData, std::min(maxData, kStartData << (m_arrivals / 4)));
    const double p = ByteErrorRate();
    Choice choice { maxData, true };
    if (p <= 0)
        return choice;
    double bestYield = -1;
    for (bool repairable : { false, true })
        for (size_t data = minData;; data = std::min(maxData, data + std::max<size_t>(data / 16, 4))) {
            // Escapes add about 2 bytes in 256.
            const double line = double(LineBytes(data, repairable)) + double(data) / 128.0;
            const double yield = double(data) / line * Arrives(line, repairable, p);
            if (yield > bestYield) {
                bestYield = yield;
                choice = { data, repairable };
            }
            if (data >= maxData)
                break;
        }
    return choice;
}
