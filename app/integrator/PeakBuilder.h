#pragma once
// Turns each closed group of peak candidates into final peaks: merges the
// candidates that describe the same peak, links fused peaks and riders, lays a
// piecewise-straight baseline under each fused run, works out areas (with a
// correction for tops clipped at full scale) and trims flat tails. Holds the
// final peaks of one integration run.
#include "integrator/IntegratedPeak.h"
#include "integrator/PeakCandidate.h"

#include <vector>

class CIntegratorSignal;

class CPeakBuilder
{
public:
    static constexpr int kMaxPeaks = 25; // final peak slots; a run keeps at most 24
    static constexpr int kMaxSegments = 25; // baseline segments under one fused run
    static constexpr int kMaxCandidates = 100; // candidates of one group

    struct FinalPeak
    {
        int apex = 0; // stored index
        int start = 0; // stored index
        int end = 0; // stored index
        float startLevel = 0; // mV, baseline at the start
        float endLevel = 0; // mV, baseline at the end
        float slope = 0; // mV per stored index, of the baseline
        double signalSum = 0; // mV x time positions, weighted signal from start to end
        double baselineArea = 0; // mV x time positions, under the baseline from start to end
        float height = 0; // mV
        int rider = 0; // 1 when riding on the tail of the preceding peak
        int next = -1; // next main peak of the fused run, or for a rider the next rider
        int previous = -1; // previous main peak, or for a rider the peak before it
        int firstRider = -1; // first rider of a main peak
    };

    struct BaselineSegment
    {
        int start = 0; // stored index
        float startLevel = 0; // mV
        int end = 0; // stored index
        float endLevel = 0; // mV
        float slope = 0; // mV per stored index
        int next = -1; // following segment in the list
    };

    // Starts a run: no final peaks, overflow flag clear.
    void Reset();

    // Builds the final peaks of one closed group of count candidates (at most
    // kMaxCandidates are read). Fills in the candidates' cluster numbers.
    // minHeight is the method's minimum height in mV.
    void BuildGroup(const CIntegratorSignal& signal, float minHeight, PeakCandidate* candidates, int count);

    // Whether candidate b describes the same peak as candidate a (not symmetric:
    // the tolerances come from a's rise and level).
    static bool IsSamePeak(
        const CIntegratorSignal& signal, float minHeight, const PeakCandidate& a, const PeakCandidate& b);

    int GetPeakCount() const { return m_peakCount; }
    const FinalPeak& GetPeak(int i) const { return m_peaks[i]; }
    // Set when a group was dropped because the run would hold too many peaks.
    int GetOverflow() const { return m_overflow; }

    // Replaces peaks by the final peaks of the run, in order.
    void WritePeakList(const CIntegratorSignal& signal, std::vector<IntegratedPeak>& peaks) const;

private:
    FinalPeak BuildFinalPeak(
        const PeakCandidate* candidates, const int* order, int first, int count, int cluster, int previousApex) const;
    void LinkPeaks(int first, int count, int maxEnd);
    void LayBaseline(int from);
    bool PromoteRider(int first, int maxEnd);
    void SetLevels(FinalPeak& peak) const;
    void MeasureAndTrim(int first);

    double Area(int start, int end) const;
    double BaselineArea(float startLevel, float endLevel, int start, int end) const;
    static float SlopeOf(float startLevel, float endLevel, int start, int end);
    // The baseline area and slope again from the peak's own ends and levels.
    void RelayBaseline(FinalPeak& peak) const;
    void Trim(FinalPeak& peak);
    bool TryEnd(FinalPeak& peak, int x, double& best);
    bool TryStart(FinalPeak& peak, int x, double& best);
    int LastOfChain(int from) const;

    const CIntegratorSignal* m_signal = nullptr;
    FinalPeak m_peaks[kMaxPeaks];
    int m_peakCount = 0;
    BaselineSegment m_segments[kMaxSegments];
    int m_segmentCount = 0;
    int m_overflow = 0;
};
