#pragma once
// Synthetic chromatograms for tests, benchmarks and the instrument simulator:
// Gaussian and tailing peaks on a flat or sloped baseline, with optional
// seeded noise and clipping at full scale. The detector is sampled at 15 time
// positions per second and each stored sample of the compressed time axis is
// the mean of the time positions it stands for, as the instrument stores them.
#include <cstdint>
#include <span>
#include <vector>

namespace Synthetic {

struct Peak
{
    double retentionTime = 0; // s, time of the apex
    double height = 0; // mV above the baseline at the apex
    double sigma = 1; // s, standard deviation of the leading side
    double tailFactor = 1; // trailing-side sigma over leading-side sigma; 1 is a Gaussian, above 1 tails
};

struct Run
{
    int storedCount = 5112; // stored samples to make (the time-axis table holds 5112)
    double baseline = 0; // mV at time 0
    double baselineSlope = 0; // mV/s
    double noise = 0; // mV, standard deviation of the noise of each time position
    std::uint32_t seed = 1; // noise seed; the same seed gives the same samples everywhere
    bool clip = true; // clip each time position to +-full scale
    float signalScale = 1.0f; // 1.0 (full scale 2498 mV) or 10.0 (full scale 249800 mV)
    double packFactor = 0.001; // mV per count of the packed samples
    std::vector<Peak> peaks;
};

struct Samples
{
    std::vector<std::int32_t> stored; // stored samples, mV x 10000 / signal scale
    std::vector<std::int16_t> packed; // the same signal in the instrument's packed form, in counts of packFactor mV
    float signalScale = 1.0f;
    double packFactor = 0.001; // mV per packed count
};

// mV, the detector's full scale at a signal scale.
double FullScale(float signalScale);

// mV, the noise-free, unclipped detector signal at a time.
double SignalAt(const Run& run, double seconds);

Samples Generate(const Run& run);

// mV per stored index: the mean of the stored samples within smoothingWidth / 2
// of each index, times signal scale x 0.0001, as the chromatogram reports it.
std::vector<float> ToSignal(std::span<const std::int32_t> stored, float signalScale, int smoothingWidth = 1);

// mV.s, the exact area of a peak.
double AnalyticArea(const Peak& peak);

// The instrument's 16-bit packed sample: a 12-bit mantissa, a sign bit (bit
// 12) and an exponent of 2-bit shifts (bits 13 to 15). Magnitudes beyond
// 4095 << 14 saturate.
std::int16_t PackSample(std::int32_t value);
std::int32_t UnpackSample(std::int16_t packed);

} // namespace Synthetic
