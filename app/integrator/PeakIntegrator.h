#pragma once
// The peak integrator: one pass over a chromatogram's signal that runs slope
// detectors at four resolutions (1, 2, 4 and 8 samples), collects peak
// candidates in groups and hands each closed group to the peak builder, which
// makes the final peaks. Reproduces the instrument's own integration.
//
// All working state is held in fixed-size members and reset at the start of
// each run; nothing is allocated. One object runs one integration at a time.
//
// The values each channel is fed are worked out for the whole run before the
// pass. The three finer channels only matter inside a group, so outside one
// they are not fed; when a group opens, each replays just the last values
// that its means and slopes are made of, which leaves it exactly as if it had
// been fed all along.
#include "integrator/IntegratedPeak.h"
#include "integrator/IntegratorInput.h"
#include "integrator/PeakBuilder.h"
#include "integrator/PeakCandidate.h"

#include "data/TimeAxis.h"

#include <vector>

class CIntegratorSignal;

class CPeakIntegrator
{
public:
    static constexpr int kLevels = 4;

    // What the last run did, per detector level (0 to 3 for resolutions 1, 2,
    // 4 and 8), for tests and diagnostics.
    struct Statistics
    {
        int feeds[kLevels] = {}; // values fed to the channel
        int stateRuns[kLevels] = {}; // steps of its state machine
        int candidates[kLevels] = {}; // candidates it recorded
        int riderCandidates[kLevels] = {}; // of those, recorded as riders
        int groups = 0; // groups opened
        int overflow = 0; // 1 when candidates or a group of peaks were dropped
    };

    // Integrates the signal; peaks receives the final peak list in order.
    // Returns the number of peaks. Samples beyond the time-axis table are not
    // read.
    int Integrate(const IntegratorInput& input, std::vector<IntegratedPeak>& peaks);

    const Statistics& GetStatistics() const { return m_statistics; }
    // The final peaks of the last run with their links and rider flags.
    const CPeakBuilder& GetBuilder() const { return m_builder; }

private:
    static constexpr int kOpenRoom = 10;
    static constexpr int kRunOut = 35; // steps past the last sample, repeating it
    static constexpr int kMaxSteps = TimeAxis::kStoredCount + kRunOut;
    // Feeds that make up a channel's means and slopes: the slopes take five
    // means, each mean five values.
    static constexpr int kReplay = 13;

    struct Channel
    {
        int level = 0; // 0 to 3
        float factor = 1; // 1, 2, 4 or 8 samples per value
        float meanScale = 0.2f; // 1 / (5 x factor): a mean from the sum of five values
        float slopeScale = 1.5f; // 15 / (10 x factor): per second from per value
        float values[5] = {}; // last values fed, summed over factor samples (mV)
        int valuePos = 0; // next value to replace
        float means[5] = {}; // mV, the last five means, mean 0 newest
        float slopes[5] = {}; // mV/s, the last five slopes, slope 0 newest
        int fed = 0; // values fed so far (the finer channels lag outside groups)
        int state = 0; // 0 baseline, 1-4 start confirmed, 5-9 rising, 10-15 after the apex
        int startPos = 0; // stored index where the current peak started
        float startLevel = 0; // mV, oldest mean when it started
        int apexPos = 0; // stored index of the confirmed apex
        float height = 0; // mV, confirmed apex above the start level
        int open[kOpenRoom] = {}; // candidates still open, in order
        int openCount = 0;
        int current = -1; // candidate being followed
        int parent = -1; // main (non-rider) candidate
        int flattening = 0; // 1 once the slope turned upward after the apex
        int group = 0; // group number it works in

        float Mean(int k) const { return means[k]; }
        float Slope(int k) const { return slopes[k]; }
    };

    void Reset(const CIntegratorSignal& signal, const IntegratorInput& input);
    void PrepareValues(int n, int steps);
    void Pass(int n);
    void CatchUpAndRun(Channel& channel, const float* values, int k, int p);
    void Run(Channel& channel, int p);
    static void Feed(Channel& channel, float x);
    void RunStateMachine(Channel& channel, int p);
    void FallBack(Channel& channel);
    bool FindApex(Channel& channel, int p);
    bool RecordCandidate(Channel& channel);
    void AppendOpen(Channel& channel, int candidate);
    void ControlGroup();
    void CloseGroup();

    const CIntegratorSignal* m_signal = nullptr;
    float m_slopeUp = 0; // mV/s
    float m_slopeDown = 0; // mV/s
    float m_minHeight = 0; // mV
    int m_filterLevel = 0;
    int m_delayPosition = 0; // first stored index at or past the integration delay

    // Feed k of each channel takes element k: the samples (the first one
    // repeated before the start and the last one after the end) and the sums
    // of two, four and eight of them. Each array runs on past the last feed
    // by the values the next coarser one is summed from.
    float m_feed1[kMaxSteps + 87];
    float m_feed2[kMaxSteps / 2 + 43];
    float m_feed4[kMaxSteps / 4 + 21];
    float m_feed8[kMaxSteps / 8];
    int m_t = 0; // samples read so far

    Channel m_channels[kLevels];
    PeakCandidate m_candidates[CPeakBuilder::kMaxCandidates];
    int m_candidateCount = 0;
    int m_groupState = 0; // 0 no group, 1 open, 2 closing
    int m_groupCounter = 0;
    int m_overflow = 0;

    CPeakBuilder m_builder;
    Statistics m_statistics;
};
