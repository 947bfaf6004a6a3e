#include "integrator/PeakBuilder.h"

#include "integrator/IntegratorSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float kNoMean = 99999.9f; // mV, larger than any signal mean
constexpr int kTrimSteps = 20;
constexpr double kTrimLoss = 0.0005; // relative loss of net area a trim step may cost

// (from - to) x 10 / span with span taken as 1 when it is 0: how many tenths
// of its own rise a peak starts after the apex of the peak before it.
int RiseRatio(int gapFrom, int gapTo, int span)
{
    return (gapFrom - gapTo) * 10 / (span == 0 ? 1 : span);
}

} // namespace

void CPeakBuilder::Reset()
{
    for (FinalPeak& peak : m_peaks)
        peak = FinalPeak();
    for (BaselineSegment& segment : m_segments)
        segment = BaselineSegment();
    m_peakCount = 0;
    m_segmentCount = 0;
    m_overflow = 0;
    m_signal = nullptr;
}

bool CPeakBuilder::IsSamePeak(
    const CIntegratorSignal& signal, float minHeight, const PeakCandidate& a, const PeakCandidate& b)
{
    const long long rise = static_cast<long long>(a.apex) - a.start;
    long long tolerance = rise / 10;
    long long wide = rise * 6 / 10;
    if (tolerance < 10) {
        tolerance = 10;
        wide = 50;
    }
    const long long distance = std::llabs(static_cast<long long>(b.apex) - a.apex);
    if (distance <= tolerance)
        return true;
    if (distance > wide)
        return false;
    // In between: the same peak unless the signal dips, between the two apexes,
    // more than the minimum height (at a's resolution) below a's apex.
    const float factor = static_cast<float>(1 << std::clamp(a.level, 0, 3));
    const float top = signal.Signal(a.apex);
    const float floor = top - minHeight / factor;
    float w1 = signal.Signal(a.apex);
    float w2 = signal.Signal(a.apex + 1);
    for (int k = a.apex; k < b.apex; ++k) {
        const float w3 = signal.Signal(k + 3);
        if ((w1 + w2 + w3) / 3.0f < floor)
            return false;
        w1 = w2;
        w2 = w3;
    }
    return true;
}

void CPeakBuilder::BuildGroup(const CIntegratorSignal& signal, float minHeight, PeakCandidate* candidates, int count)
{
    count = std::clamp(count, 0, kMaxCandidates);
    if (count == 0)
        return;
    m_signal = &signal;

    int maxEnd = candidates[0].end;
    for (int i = 1; i < count; ++i)
        maxEnd = std::max(maxEnd, candidates[i].end);

    // By apex; of equal apexes the later-recorded first.
    int order[kMaxCandidates];
    for (int i = 0; i < count; ++i)
        order[i] = i;
    std::sort(order, order + count, [candidates](int a, int b) {
        if (candidates[a].apex != candidates[b].apex)
            return candidates[a].apex < candidates[b].apex;
        return a > b;
    });

    // Each candidate not yet clustered opens a cluster and takes in every
    // later unclustered candidate that is the same peak as it.
    bool clustered[kMaxCandidates] = {};
    int clusters = 0;
    for (int i = 0; i < count; ++i) {
        const PeakCandidate& opener = candidates[order[i]];
        if (clustered[order[i]])
            continue;
        for (int j = i; j < count; ++j) {
            const int b = order[j];
            if (!clustered[b] && IsSamePeak(signal, minHeight, opener, candidates[b])) {
                candidates[b].cluster = clusters;
                clustered[b] = true;
            }
        }
        ++clusters;
    }

    // A group that would bring the run to 25 peaks is dropped whole.
    if (m_peakCount + clusters >= kMaxPeaks) {
        m_overflow = 1;
        return;
    }

    const int first = m_peakCount;
    int previousApex = 0;
    for (int cluster = 0; cluster < clusters; ++cluster) {
        int firstOfCluster = 0;
        while (candidates[order[firstOfCluster]].cluster != cluster)
            ++firstOfCluster;
        FinalPeak peak = BuildFinalPeak(candidates, order, firstOfCluster, count, cluster, previousApex);
        previousApex = peak.apex;
        m_peaks[first + cluster] = peak;
    }
    m_peakCount += clusters;

    LinkPeaks(first, clusters, maxEnd);

    // Riders that dip below the baseline of the fused run become main peaks of
    // it; each promotion changes the run, so its baseline is laid again.
    LayBaseline(first);
    for (int guard = 0; guard < kMaxPeaks && PromoteRider(first, maxEnd); ++guard)
        LayBaseline(first);

    for (int m = first, guard = 0; m >= 0 && guard < kMaxPeaks; m = m_peaks[m].next, ++guard)
        SetLevels(m_peaks[m]);
    for (int m = first, guard = 0; m >= 0 && guard < kMaxPeaks; m = m_peaks[m].next, ++guard) {
        if (m_peaks[m].firstRider < 0)
            continue;
        LayBaseline(m_peaks[m].firstRider);
        for (int r = m_peaks[m].firstRider, g = 0; r >= 0 && g < kMaxPeaks; r = m_peaks[r].next, ++g)
            SetLevels(m_peaks[r]);
    }

    MeasureAndTrim(first);
}

CPeakBuilder::FinalPeak CPeakBuilder::BuildFinalPeak(
    const PeakCandidate* candidates, const int* order, int first, int count, int cluster, int previousApex) const
{
    const CIntegratorSignal& s = *m_signal;
    const PeakCandidate* representative = &candidates[order[first]];
    int start = 0;
    int end = 0;
    float bestStart = kNoMean;
    float bestEnd = kNoMean;
    // The cluster's run of candidates in apex order: the lowest start after the
    // previous peak's apex, the tallest apex after that start, the lowest end.
    for (int i = first; i < count && candidates[order[i]].cluster == cluster; ++i) {
        const PeakCandidate& c = candidates[order[i]];
        if (previousApex < c.start && s.Mean3(c.start) < bestStart && representative->apex > c.start) {
            start = c.start;
            bestStart = s.Mean3(c.start);
        }
        if (representative->height < c.height && c.apex > start)
            representative = &c;
        if (s.Mean3(c.end) < bestEnd) {
            end = c.end;
            bestEnd = s.Mean3(c.end);
        }
    }
    if (start == 0) {
        // No usable candidate start: start at the previous apex, or at the
        // lowest point below zero before this apex.
        start = previousApex;
        float best = 0.0f;
        for (int k = previousApex; k < representative->apex; ++k) {
            const float mean = s.Mean3(k);
            if (mean < best) {
                start = k;
                best = mean;
            }
        }
    }
    FinalPeak peak;
    peak.apex = representative->apex;
    peak.height = representative->height;
    peak.start = start;
    peak.end = end;
    return peak;
}

void CPeakBuilder::LinkPeaks(int first, int count, int maxEnd)
{
    const CIntegratorSignal& s = *m_signal;
    FinalPeak* p = m_peaks + first;
    p[0].end = maxEnd;
    int lastMain = 0;
    for (int i = 1; i < count; ++i) {
        FinalPeak& main = p[lastMain];
        const int rise = s.TimeIndex(p[i].apex) - s.TimeIndex(p[i].start);
        const bool rider
            = p[i].height * 10 < main.height && RiseRatio(s.TimeIndex(p[i].start), s.TimeIndex(main.apex), rise) > 40;
        if (rider) {
            p[i].rider = 1;
            p[i].previous = first + i - 1;
            if (!p[i - 1].rider) {
                p[i - 1].firstRider = first + i;
            } else {
                p[i - 1].next = first + i;
                p[i - 1].end = p[i].start;
            }
        } else {
            main.next = first + i;
            main.end = p[i].start;
            p[i - 1].end = p[i].start;
            p[i].previous = first + lastMain;
            p[i].end = maxEnd;
            lastMain = i;
        }
    }
}

int CPeakBuilder::LastOfChain(int from) const
{
    int last = from;
    for (int guard = 0; guard < kMaxPeaks && m_peaks[last].next >= 0; ++guard)
        last = m_peaks[last].next;
    return last;
}

float CPeakBuilder::SlopeOf(float startLevel, float endLevel, int start, int end)
{
    const int span = end - start + 1;
    return (endLevel - startLevel) / static_cast<float>(span == 0 ? 1 : span);
}

void CPeakBuilder::LayBaseline(int from)
{
    const CIntegratorSignal& s = *m_signal;
    const FinalPeak& last = m_peaks[LastOfChain(from)];
    BaselineSegment& whole = m_segments[0];
    whole.start = m_peaks[from].start;
    whole.startLevel = s.Mean3(whole.start);
    whole.end = last.end;
    whole.endLevel = s.Mean3(whole.end);
    whole.slope = SlopeOf(whole.startLevel, whole.endLevel, whole.start, whole.end);
    whole.next = -1;
    m_segmentCount = 1;

    // Split a segment at the start of any peak of the chain lying inside it
    // whose start dips below it, until no peak does or the list is full.
    while (m_segmentCount < kMaxSegments) {
        bool split = false;
        for (int g = 0; g >= 0 && !split; g = m_segments[g].next) {
            BaselineSegment& segment = m_segments[g];
            for (int r = from, guard = 0; r >= 0 && guard < kMaxPeaks; r = m_peaks[r].next, ++guard) {
                const int x = m_peaks[r].start;
                const float level = s.Mean3(x);
                if (segment.start < x && m_peaks[r].end <= segment.end
                    && level < (x - segment.start) * segment.slope + segment.startLevel) {
                    BaselineSegment& tail = m_segments[m_segmentCount];
                    tail.start = x;
                    tail.startLevel = level;
                    tail.end = segment.end;
                    tail.endLevel = segment.endLevel;
                    tail.slope = SlopeOf(tail.startLevel, tail.endLevel, tail.start, tail.end);
                    tail.next = segment.next;
                    segment.end = x;
                    segment.endLevel = level;
                    segment.slope = SlopeOf(segment.startLevel, segment.endLevel, segment.start, segment.end);
                    segment.next = m_segmentCount;
                    ++m_segmentCount;
                    split = true;
                    break;
                }
            }
        }
        if (!split)
            break;
    }
}

bool CPeakBuilder::PromoteRider(int first, int maxEnd)
{
    const CIntegratorSignal& s = *m_signal;
    for (int m = first, guard = 0; m >= 0 && guard < kMaxPeaks; m = m_peaks[m].next, ++guard) {
        FinalPeak& main = m_peaks[m];
        if (main.firstRider < 0)
            continue;
        for (int g = 0; g >= 0; g = m_segments[g].next) {
            const BaselineSegment& segment = m_segments[g];
            int before = -1;
            for (int r = main.firstRider, rg = 0; r >= 0 && rg < kMaxPeaks; before = r, r = m_peaks[r].next, ++rg) {
                FinalPeak& rider = m_peaks[r];
                const float level = s.Mean3(rider.start);
                if (!(segment.start < rider.start && rider.end <= segment.end
                        && level < (rider.start - segment.start) * segment.slope + segment.startLevel))
                    continue;
                // The rider becomes a main peak right after main; the riders
                // that followed it now ride on it.
                if (before < 0)
                    main.firstRider = -1;
                else
                    m_peaks[before].next = -1;
                rider.firstRider = rider.next;
                if (rider.firstRider >= 0)
                    m_peaks[rider.firstRider].previous = r;
                const int formerNext = main.next;
                rider.next = formerNext;
                main.next = r;
                rider.previous = m;
                if (formerNext >= 0) {
                    m_peaks[formerNext].previous = r;
                    rider.end = m_peaks[formerNext].start;
                } else {
                    rider.end = maxEnd;
                }
                main.end = rider.start;
                rider.rider = 0;
                return true;
            }
        }
    }
    return false;
}

void CPeakBuilder::SetLevels(FinalPeak& peak) const
{
    // The segment holding the start; a start past every segment end (which
    // well-formed groups do not produce) takes the last segment.
    int chosen = -1;
    int last = 0;
    for (int k = 0; k >= 0; k = m_segments[k].next) {
        last = k;
        if (m_segments[k].end > peak.start) {
            chosen = k;
            break;
        }
    }
    const BaselineSegment& segment = m_segments[chosen >= 0 ? chosen : last];
    peak.startLevel = (peak.start - segment.start) * segment.slope + segment.startLevel;
    peak.endLevel = (peak.end - segment.start) * segment.slope + segment.startLevel;
    peak.slope = segment.slope;
}

double CPeakBuilder::Area(int start, int end) const
{
    if (end < start)
        return -1.0;
    const CIntegratorSignal& s = *m_signal;
    const float fullScale = s.GetFullScale();
    double sum = 0.0;
    int clipped = 0;
    int firstClipped = 0;
    int i = start;
    // Inside the samples, straight from the arrays; any clipped sample goes
    // the general way below, which counts it.
    if (start >= 0 && end <= s.GetCount()) {
        const float* samples = s.Samples();
        const double* weights = s.Weights();
        for (; i < end; ++i) {
            const float v = samples[i];
            if (v >= fullScale)
                break;
            sum += weights[i] * v;
        }
    }
    for (; i < end; ++i) {
        const float v = s.Signal(i);
        sum += static_cast<double>(s.Weight(i)) * v;
        if (v >= fullScale) {
            if (clipped == 0)
                firstClipped = i;
            ++clipped;
        }
    }
    if (clipped > 0) {
        // The part cut off above full scale, estimated as a triangle whose
        // sides rise as steeply as the flank before the first clipped sample.
        const int j = firstClipped + 1;
        const int mid = j + (start - j) / 2;
        const int span = j - mid - 3;
        const double rise = span == 0 ? 1.0 : (s.Mean3(j - 3) - s.Mean3(mid)) / static_cast<double>(span);
        sum += 0.5 * rise * clipped * (s.TimeIndex(j + clipped) - s.TimeIndex(j));
    }
    return sum;
}

double CPeakBuilder::BaselineArea(float startLevel, float endLevel, int start, int end) const
{
    const double low = std::min(startLevel, endLevel);
    return (std::fabs(static_cast<double>(endLevel) - startLevel) * 0.5 + low)
        * (m_signal->TimeIndex(end) - m_signal->TimeIndex(start));
}

void CPeakBuilder::MeasureAndTrim(int first)
{
    for (int m = first, guard = 0; m >= 0 && guard < kMaxPeaks; m = m_peaks[m].next, ++guard) {
        FinalPeak& main = m_peaks[m];
        main.signalSum = Area(main.start, main.end);
        main.baselineArea = BaselineArea(main.startLevel, main.endLevel, main.start, main.end);
        for (int r = main.firstRider, g = 0; r >= 0 && g < kMaxPeaks; r = m_peaks[r].next, ++g) {
            FinalPeak& rider = m_peaks[r];
            rider.signalSum = Area(rider.start, rider.end);
            rider.baselineArea = BaselineArea(rider.startLevel, rider.endLevel, rider.start, rider.end);
            Trim(rider);
        }
        // What the riders stand out of the tail belongs to them, not to main.
        for (int r = main.firstRider, g = 0; r >= 0 && g < kMaxPeaks; r = m_peaks[r].next, ++g)
            main.signalSum -= m_peaks[r].signalSum - m_peaks[r].baselineArea;
        Trim(main);
    }
}

void CPeakBuilder::Trim(FinalPeak& peak)
{
    double best = peak.signalSum - peak.baselineArea;

    // The end moves in toward the apex (or the end of the last rider) in
    // twentieths, the start toward the apex, while little area is lost. A
    // side closer to its limit than 20 samples (a step of 0), or already past
    // it, is left as it is: trimming never moves a side outward.
    const int limit = peak.firstRider >= 0 ? m_peaks[LastOfChain(peak.firstRider)].end : peak.apex;
    const int endStep = (peak.end - limit) / kTrimSteps;
    if (endStep > 0) {
        for (int i = 0; i < kTrimSteps; ++i)
            if (!TryEnd(peak, peak.end - endStep, best))
                break;
    }
    const int startStep = (peak.apex - peak.start) / kTrimSteps;
    if (startStep > 0) {
        for (int i = 0; i < kTrimSteps; ++i)
            if (!TryStart(peak, peak.start + startStep, best))
                break;
    }
}

bool CPeakBuilder::TryEnd(FinalPeak& peak, int x, double& best)
{
    const CIntegratorSignal& s = *m_signal;
    const double cut = Area(x, peak.end);
    const float level = s.Mean3(x);
    const double baseline = BaselineArea(peak.startLevel, level, peak.start, x);
    const double net = peak.signalSum - cut - baseline;
    const double loss = best != 0.0 ? (best - net) / best : kTrimLoss;
    const float line = (x - peak.start) * peak.slope + peak.startLevel;
    if (level >= line && loss >= kTrimLoss && net <= best)
        return false;

    // The peak that starts where this one ended (the next main peak of a
    // fused run, or the next rider of a chain) starts from the signal there.
    if (peak.next >= 0 && m_peaks[peak.next].start == peak.end) {
        FinalPeak& next = m_peaks[peak.next];
        next.startLevel = s.Mean3(next.start);
        RelayBaseline(next);
    }
    peak.signalSum -= cut;
    peak.end = x;
    peak.endLevel = level;
    peak.baselineArea = baseline;
    peak.slope = SlopeOf(peak.startLevel, peak.endLevel, peak.start, peak.end);
    best = std::max(best, net);
    return true;
}

void CPeakBuilder::RelayBaseline(FinalPeak& peak) const
{
    peak.baselineArea = BaselineArea(peak.startLevel, peak.endLevel, peak.start, peak.end);
    peak.slope = SlopeOf(peak.startLevel, peak.endLevel, peak.start, peak.end);
}

bool CPeakBuilder::TryStart(FinalPeak& peak, int x, double& best)
{
    const CIntegratorSignal& s = *m_signal;
    const double cut = Area(peak.start, x);
    const float level = s.Mean3(x);
    const double baseline = BaselineArea(level, peak.endLevel, x, peak.end);
    const double net = peak.signalSum - cut - baseline;
    const double loss = best != 0.0 ? (best - net) / best : kTrimLoss;
    const float line = (x - peak.start) * peak.slope + peak.startLevel;
    if (level >= line && loss >= kTrimLoss && net <= best)
        return false;

    // The mirror image: the peak before, if it ended where this one started.
    if (peak.previous >= 0 && m_peaks[peak.previous].end == peak.start) {
        FinalPeak& previous = m_peaks[peak.previous];
        previous.endLevel = s.Mean3(previous.end);
        RelayBaseline(previous);
    }
    peak.signalSum -= cut;
    peak.start = x;
    peak.startLevel = level;
    peak.baselineArea = baseline;
    peak.slope = SlopeOf(peak.startLevel, peak.endLevel, peak.start, peak.end);
    best = std::max(best, net);
    return true;
}

void CPeakBuilder::WritePeakList(const CIntegratorSignal& signal, std::vector<IntegratedPeak>& peaks) const
{
    peaks.clear();
    peaks.reserve(m_peakCount);
    for (int i = 0; i < m_peakCount; ++i) {
        const FinalPeak& p = m_peaks[i];
        IntegratedPeak out;
        out.retentionTime = static_cast<float>(signal.TimeIndex(p.apex)) / 15.0f;
        out.startTime = static_cast<float>(signal.TimeIndex(p.start)) / 15.0f;
        out.endTime = static_cast<float>(signal.TimeIndex(p.end)) / 15.0f;
        out.baselineStart = p.startLevel;
        out.baselineEnd = p.endLevel;
        out.height = p.height;
        out.area = static_cast<float>((p.signalSum - p.baselineArea) / 15.0);
        peaks.push_back(out);
    }
}
