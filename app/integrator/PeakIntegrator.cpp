#include "integrator/PeakIntegrator.h"

#include "integrator/IntegratorSignal.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int kLagLow = 92; // levels 1, 2 and 4 work this many samples behind the newest
constexpr int kLag8 = 40; // the level-8 channel works this many behind

// The first stored index whose time index is at least timeIndex: the time
// axis rises strictly, so T(p) >= timeIndex exactly when p is at or past it.
int FirstPositionAtOrAfter(const CIntegratorSignal& s, long long timeIndex)
{
    if (timeIndex <= 960)
        return static_cast<int>(std::max<long long>(timeIndex, INT_MIN / 2));
    constexpr int kLast = CIntegratorSignal::kTableSize - 1;
    if (timeIndex > s.TimeIndex(kLast))
        return INT_MAX;
    int low = 960; // T(low) < timeIndex <= T(kLast)
    int high = kLast;
    while (high - low > 1) {
        const int mid = low + (high - low) / 2;
        if (s.TimeIndex(mid) >= timeIndex)
            high = mid;
        else
            low = mid;
    }
    return high;
}

} // namespace

int CPeakIntegrator::Integrate(const IntegratorInput& input, std::vector<IntegratedPeak>& peaks)
{
    const CIntegratorSignal signal(input.signal, input.fullScale);
    Reset(signal, input);
    peaks.clear();
    const int n = signal.GetCount();
    if (n == 0)
        return 0;

    Pass(n);
    if (m_candidateCount > 0)
        CloseGroup();

    m_statistics.overflow = m_overflow || m_builder.GetOverflow();
    m_builder.WritePeakList(signal, peaks);
    m_signal = nullptr;
    return static_cast<int>(peaks.size());
}

void CPeakIntegrator::Reset(const CIntegratorSignal& signal, const IntegratorInput& input)
{
    m_signal = &signal;
    m_slopeUp = input.slopeUp;
    m_slopeDown = input.slopeDown;
    m_minHeight = input.minHeight;
    m_filterLevel = input.filterLevel;
    m_delayPosition = FirstPositionAtOrAfter(signal, static_cast<long long>(input.integrationDelay) * 15);
    m_t = 0;

    // Every channel starts as if it had been fed the first sample at its own
    // resolution.
    const float v = signal.Signal(0);
    for (int level = 0; level < kLevels; ++level) {
        Channel& channel = m_channels[level];
        channel = Channel();
        channel.level = level;
        channel.factor = static_cast<float>(1 << level);
        channel.meanScale = 1.0f / (5 * channel.factor);
        channel.slopeScale = 15.0f / (10 * channel.factor);
        const float initial = channel.factor * v;
        std::fill(std::begin(channel.values), std::end(channel.values), initial);
        // The means start at the summed value, not divided by the factor.
        std::fill(std::begin(channel.means), std::end(channel.means), initial);
    }
    for (PeakCandidate& candidate : m_candidates)
        candidate = PeakCandidate();
    m_candidateCount = 0;
    m_groupState = 0;
    m_groupCounter = 0;
    m_overflow = 0;
    m_builder.Reset();
    m_statistics = Statistics();
}

void CPeakIntegrator::PrepareValues(int n, int steps)
{
    // Step t (1 to steps) reads sample t - 1, the last one again past the
    // end. The finest channel takes the sample of 87 steps before, the
    // channels of two and four the sums of 86 and 84 steps before (the last
    // value of rings of 88 samples, 44 pairs and 22 fours), the coarsest
    // channel the newest sum of eight. Before the first step the rings hold
    // the first sample at their resolution; the sums are made in the same
    // order as the rings made them, so every value is the same float.
    const float* samples = m_signal->Samples();
    const int feeds1 = steps + 87;
    const float first = samples[0];
    const float last = samples[n - 1];
    const int copied = std::min(n, feeds1 - 87);
    std::fill(m_feed1, m_feed1 + 87, first);
    std::copy(samples, samples + copied, m_feed1 + 87);
    std::fill(m_feed1 + 87 + copied, m_feed1 + feeds1, last);
    // Element i of each coarser array is the newer plus the older of the two
    // values of the finer one it is made of.
    const int feeds2 = steps / 2 + 43;
    for (int i = 0; i < feeds2; ++i)
        m_feed2[i] = m_feed1[2 * i + 2] + m_feed1[2 * i + 1];
    const int feeds4 = steps / 4 + 21;
    for (int i = 0; i < feeds4; ++i)
        m_feed4[i] = m_feed2[2 * i + 2] + m_feed2[2 * i + 1];
    const int feeds8 = steps / 8;
    for (int i = 0; i < feeds8; ++i)
        m_feed8[i] = m_feed4[2 * i + 22] + m_feed4[2 * i + 21];
}

inline void CPeakIntegrator::Feed(Channel& channel, float x)
{
    float* v = channel.values;
    const int pos = channel.valuePos;
    channel.valuePos = pos == 4 ? 0 : pos + 1;
    // The running sum is summed afresh from the five values (the four kept
    // and the new one, its slot counted as 0): no drift from adding and
    // subtracting, and a bad sample is gone after five feeds. The values are
    // taken into registers first, so no load waits on the store to the slot.
    const float v0 = pos == 0 ? 0.0f : v[0];
    const float v1 = pos == 1 ? 0.0f : v[1];
    const float v2 = pos == 2 ? 0.0f : v[2];
    const float v3 = pos == 3 ? 0.0f : v[3];
    const float v4 = pos == 4 ? 0.0f : v[4];
    const float kept = (v0 + v1) + (v2 + v3 + v4);
    v[pos] = x;
    float* m = channel.means;
    const float m0 = (kept + x) * channel.meanScale;
    const float m1 = m[0];
    const float m2 = m[1];
    const float m3 = m[2];
    const float m4 = m[3];
    m[4] = m4;
    m[3] = m3;
    m[2] = m2;
    m[1] = m1;
    m[0] = m0;
    // Least-squares slope of the five means, in mV per second.
    float* slope = channel.slopes;
    const float s0 = (2 * m0 + (m1 - m3 - 2 * m4)) * channel.slopeScale;
    const float s1 = slope[0];
    const float s2 = slope[1];
    const float s3 = slope[2];
    const float s4 = slope[3];
    slope[4] = s4;
    slope[3] = s3;
    slope[2] = s2;
    slope[1] = s1;
    slope[0] = s0;
}

inline void CPeakIntegrator::Run(Channel& channel, int p)
{
    // No channel works before the integration delay.
    if (p < m_delayPosition)
        return;
    ++m_statistics.stateRuns[channel.level];
    // On the baseline with no rise steep enough nothing changes.
    if (channel.state == 0 && !(channel.slopes[0] > m_slopeUp))
        return;
    RunStateMachine(channel, p);
}

inline void CPeakIntegrator::CatchUpAndRun(Channel& channel, const float* values, int k, int p)
{
    // A channel that was left unfed replays the values its means and slopes
    // are made of: older ones no longer count.
    int from = channel.fed;
    if (k - from > kReplay) {
        from = k - kReplay;
        channel.valuePos = from % 5;
    }
    for (int i = from; i < k; ++i)
        Feed(channel, values[i]);
    Feed(channel, values[k]);
    channel.fed = k + 1;
    Run(channel, p);
}

void CPeakIntegrator::Pass(int n)
{
    const int steps = n + kRunOut;
    PrepareValues(n, steps);
    const bool run1 = m_filterLevel == 3;
    const bool run2 = m_filterLevel > 1;
    const bool run4 = m_filterLevel != 0;
    Channel& coarse = m_channels[3];
    // m_t is kept current for the group operations. A group opens and closes
    // only on a step of the coarse channel (every eighth).
    int t = 0;
    while (t < steps) {
        if (m_groupState == 0) {
            // All but the coarsest channel work only inside a group: on to the
            // coarse channel's next value.
            t += 8;
            if (t > steps)
                break;
            m_t = t;
            Feed(coarse, m_feed8[t / 8 - 1]);
            coarse.fed = t / 8;
            Run(coarse, t - kLag8);
            ControlGroup();
            continue;
        }
        m_t = ++t;
        if (run1)
            CatchUpAndRun(m_channels[0], m_feed1, t - 1, t - kLagLow);
        if (t % 2 == 0 && run2)
            CatchUpAndRun(m_channels[1], m_feed2, t / 2 - 1, t - kLagLow);
        if (t % 4 == 0 && run4)
            CatchUpAndRun(m_channels[2], m_feed4, t / 4 - 1, t - kLagLow);
        if (t % 8 == 0) {
            CatchUpAndRun(coarse, m_feed8, t / 8 - 1, t - kLag8);
            ControlGroup();
        }
    }
    m_t = steps;
    // Every channel counts the values of the whole pass, fed or not.
    m_statistics.feeds[0] = run1 ? steps : 0;
    m_statistics.feeds[1] = run2 ? steps / 2 : 0;
    m_statistics.feeds[2] = run4 ? steps / 4 : 0;
    m_statistics.feeds[3] = steps / 8;
}

void CPeakIntegrator::FallBack(Channel& channel)
{
    // Back to the baseline, or to following the last open candidate.
    if (channel.openCount > 0) {
        channel.state = 10;
        channel.current = channel.open[channel.openCount - 1];
    } else {
        channel.state = 0;
    }
}

void CPeakIntegrator::RunStateMachine(Channel& channel, int p)
{
    const CIntegratorSignal& s = *m_signal;
    const float s0 = channel.Slope(0);
    const float m4 = channel.Mean(4);

    if (channel.state == 0) {
        if (s0 > m_slopeUp) {
            channel.flattening = 0;
            channel.state = 1;
            channel.startPos = p;
            channel.startLevel = m4;
        }
        return;
    }
    if (channel.state <= 4) {
        if (s0 > 0.5f * m_slopeUp)
            ++channel.state;
        else
            FallBack(channel);
        return;
    }
    if (channel.state <= 9) {
        if (s0 < 0)
            ++channel.state;
        else
            channel.state = 5;
        if (channel.state == 10) {
            const bool recorded = FindApex(channel, p) && channel.height >= m_minHeight && RecordCandidate(channel);
            if (!recorded)
                FallBack(channel);
        }
        return;
    }

    // After the apex: follow the current candidate down to its end. (Every way
    // into these states sets a current candidate; without one there is
    // nothing to follow.)
    if (channel.current < 0) {
        channel.state = 0;
        return;
    }
    PeakCandidate& c = m_candidates[channel.current];
    const int span = s.TimeIndex(p) - s.TimeIndex(c.start);
    const float average = span == 0 ? 0.0f : (m4 - s.Signal(c.start)) / static_cast<float>(span);
    bool ended = false;
    if (c.rider) {
        if (m_slopeDown <= average) {
            channel.state = 10;
        } else if (++channel.state >= 15) {
            c.end = p;
            channel.openCount = 0;
            if (channel.parent >= 0)
                channel.open[channel.openCount++] = channel.parent;
            channel.flattening = 0;
            channel.current = channel.parent;
            channel.state = channel.parent >= 0 ? 10 : 0;
            ended = true;
        }
    } else {
        if (-s0 >= m_slopeDown && average - s0 >= m_slopeDown) {
            channel.state = 10; // still falling steeply
        } else {
            const float k = 2 * (s0 - channel.Slope(4)) - channel.Slope(3) + channel.Slope(1);
            ++channel.state;
            if (k > 0)
                channel.flattening = 1;
            if (channel.state >= 15) {
                if (channel.flattening) {
                    c.end = p;
                    channel.state = 0;
                    channel.openCount = 0;
                    channel.current = -1;
                    ended = true;
                } else {
                    channel.state = 14;
                }
            }
        }
    }
    // A new rise while the peak is still open: a fused peak starts.
    if (!ended && s0 > m_slopeUp) {
        channel.state = 1;
        channel.startPos = p;
        channel.startLevel = m4;
    }
}

bool CPeakIntegrator::FindApex(Channel& channel, int p)
{
    const CIntegratorSignal& s = *m_signal;
    const float fullScale = s.GetFullScale();
    float top = s.Signal(channel.startPos);
    int apex = channel.startPos;
    // The usual case, the range inside the samples and none of them at full
    // scale: the first of the highest values.
    if (channel.startPos >= 0 && p <= s.GetCount() && top < fullScale) {
        const float* samples = s.Samples();
        bool clippedAny = false;
        for (int i = channel.startPos; i < p; ++i) {
            const float v = samples[i];
            clippedAny |= v >= fullScale;
            if (v > top) {
                top = v;
                apex = i;
            }
        }
        if (!clippedAny) {
            channel.apexPos = apex;
            channel.height = top - channel.startLevel;
            return true;
        }
        top = s.Signal(channel.startPos);
        apex = channel.startPos;
    }
    int runs = 0;
    bool inRun = false;
    int firstClipped = 0;
    int clipped = 0;
    for (int i = channel.startPos; i < p; ++i) {
        const float v = s.Signal(i);
        if (v >= fullScale) {
            if (!inRun) {
                inRun = true;
                if (++runs == 1)
                    firstClipped = i;
            }
            if (runs == 1)
                ++clipped;
        } else {
            inRun = false;
        }
        // Of equal values the earlier wins; a top at full scale stays put.
        if (top < fullScale && v > top) {
            top = v;
            apex = i;
        }
    }
    if (runs > 1)
        return false; // clipped twice: not one peak's top
    if (clipped > 0) {
        top = fullScale + 0.886f * static_cast<float>(clipped);
        apex = firstClipped + clipped / 2;
    }
    channel.apexPos = apex;
    channel.height = top - channel.startLevel;
    return true;
}

void CPeakIntegrator::AppendOpen(Channel& channel, int candidate)
{
    // Only the last open candidate and whether any is open are ever read, so
    // a full list gives up its oldest entry.
    if (channel.openCount == kOpenRoom) {
        std::copy(channel.open + 1, channel.open + kOpenRoom, channel.open);
        --channel.openCount;
    }
    channel.open[channel.openCount++] = candidate;
}

bool CPeakIntegrator::RecordCandidate(Channel& channel)
{
    if (m_candidateCount >= CPeakBuilder::kMaxCandidates) {
        m_overflow = 1;
        return false;
    }
    const CIntegratorSignal& s = *m_signal;
    const int index = m_candidateCount++;
    PeakCandidate& c = m_candidates[index];
    c = PeakCandidate();
    c.level = channel.level;
    c.apex = channel.apexPos;
    c.start = channel.startPos;
    c.height = channel.height;
    c.group = channel.group;
    channel.current = index;
    ++m_statistics.candidates[channel.level];

    if (channel.openCount > 0) {
        // A fused peak following the last open one.
        m_candidates[channel.open[channel.openCount - 1]].end = c.start;
        AppendOpen(channel, index);
        if (channel.parent >= 0) {
            const PeakCandidate& parent = m_candidates[channel.parent];
            // A candidate whose apex is its first sample has no rise time;
            // it is taken as one time position rather than dividing by zero.
            const int rise = s.TimeIndex(c.apex) - s.TimeIndex(c.start);
            const int gap = (s.TimeIndex(c.start) - s.TimeIndex(parent.apex)) * 10 / (rise == 0 ? 1 : rise);
            if (c.height * 10 < parent.height && gap > 40)
                c.rider = 1;
        }
        if (c.rider) {
            ++m_statistics.riderCandidates[channel.level];
        } else {
            channel.openCount = 0;
            channel.open[channel.openCount++] = index;
            if (channel.parent >= 0)
                m_candidates[channel.parent].end = c.start;
            channel.parent = index;
        }
    } else {
        AppendOpen(channel, index);
        if (channel.parent >= 0) {
            PeakCandidate& parent = m_candidates[channel.parent];
            if (s.TimeIndex(parent.apex) - s.TimeIndex(parent.start) < s.TimeIndex(c.start) - s.TimeIndex(parent.end))
                parent.end = c.start;
        }
        channel.parent = index;
    }
    return true;
}

void CPeakIntegrator::ControlGroup()
{
    const CIntegratorSignal& s = *m_signal;
    Channel& coarse = m_channels[3];
    if (coarse.state == 5 && m_groupState == 0) {
        ++m_groupCounter;
        for (Channel& channel : m_channels)
            channel.group = m_groupCounter;
        m_groupState = 1;
        ++m_statistics.groups;
    }
    if (m_groupState != 1 || coarse.openCount != 0 || coarse.state >= 5)
        return;
    // The group closes once the coarse channel has been back on the baseline
    // for twice its peak's rise. Without a peak (it was rejected) nothing holds
    // the group open, so it closes at once.
    bool close = true;
    if (coarse.parent >= 0) {
        const PeakCandidate& parent = m_candidates[coarse.parent];
        close = 2 * (s.TimeIndex(parent.apex) - s.TimeIndex(parent.start))
            < s.TimeIndex(m_t - kLag8) - s.TimeIndex(parent.end);
    }
    if (close)
        CloseGroup();
}

void CPeakIntegrator::CloseGroup()
{
    m_groupState = 2;
    // End every channel's open candidates where the channel stands.
    for (Channel& channel : m_channels) {
        const int q = m_t - (channel.level == 3 ? kLag8 : kLagLow);
        if (channel.openCount > 0) {
            m_candidates[channel.open[channel.openCount - 1]].end = q;
            if (channel.parent >= 0)
                m_candidates[channel.parent].end = q;
        }
        if (channel.current >= 0 && channel.state > 9) {
            m_candidates[channel.current].end = q;
            if (channel.parent >= 0)
                m_candidates[channel.parent].end = q;
        }
        if (channel.parent >= 0 && channel.state >= 5 && channel.state <= 9)
            m_candidates[channel.parent].end = channel.startPos;
        channel.current = -1;
        channel.parent = -1;
        channel.openCount = 0;
        if (!(channel.level == 3 && channel.state <= 5))
            channel.state = 0;
    }
    m_builder.BuildGroup(*m_signal, m_minHeight, m_candidates, m_candidateCount);
    m_candidateCount = 0;
    m_groupState = 0;
}
