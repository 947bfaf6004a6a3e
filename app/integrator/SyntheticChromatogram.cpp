/*
 * Evaluates a baseline plus two-sided Gaussians at each time position, averages the positions into
 * stored samples and scales the means to integers. Generate drives this: SignalAt gives the clean
 * value, Normal the noise, and Truncate and PackSample the integer forms. ToSignal turns stored
 * counts back into mV.
 */
#include "integrator/SyntheticChromatogram.h"

#include "data/Chromatogram.h"

#include "data/TimeAxis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

namespace Synthetic {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Standard normal deviates from the standard's fully specified engine, so a
// seed gives the same noise with every library.
class Normal
{
public:
    explicit Normal(std::uint32_t seed)
        : m_engine(seed)
    { }
    double Next()
    {
        // Two uniform draws yield two deviates; the sine one waits here for the next call.
        if (m_hasSpare) {
            m_hasSpare = false;
            return m_spare;
        }
        // Adding 0.5 keeps u1 strictly between 0 and 1, so the logarithm stays finite.
        const double u1 = (static_cast<double>(m_engine()) + 0.5) / 4294967296.0;
        const double u2 = (static_cast<double>(m_engine()) + 0.5) / 4294967296.0;
        const double r = std::sqrt(-2.0 * std::log(u1));
        m_spare = r * std::sin(2.0 * kPi * u2);
        m_hasSpare = true;
        return r * std::cos(2.0 * kPi * u2);
    }

private:
    std::mt19937 m_engine;
    double m_spare = 0;
    bool m_hasSpare = false;
};

std::int32_t Truncate(double v)
{
    // Only NaN differs from itself; clamp would pass it on, and converting it to an integer is
    // undefined.
    if (!(v == v))
        return 0;
    v = std::clamp(v, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
        static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(v);
}

} // namespace

double FullScale(float signalScale)
{
    return signalScale == 1.0f ? 2498.0 : 249800.0;
}

double SignalAt(const Run& run, double seconds)
{
    double v = run.baseline + run.baselineSlope * seconds;
    for (const Peak& peak : run.peaks) {
        const double d = seconds - peak.retentionTime;
        const double sigma = d > 0 ? peak.sigma * peak.tailFactor : peak.sigma;
        // A side with zero or negative width adds nothing, which also avoids dividing by zero.
        if (sigma > 0)
            v += peak.height * std::exp(-0.5 * d * d / (sigma * sigma));
    }
    return v;
}

Samples Generate(const Run& run)
{
    Samples out;
    out.signalScale = run.signalScale;
    out.packFactor = run.packFactor;
    const int count = std::clamp(run.storedCount, 0, TimeAxis::kStoredCount);
    out.stored.resize(count);
    out.packed.resize(count);
    const double fullScale = FullScale(run.signalScale);
    Normal noise(run.seed);
    for (int i = 0; i < count; ++i) {
        const int first = TimeAxis::ToLinearIndex(i);
        const int last = TimeAxis::ToLinearIndex(i + 1);
        double sum = 0;
        for (int t = first; t < last; ++t) {
            double v = SignalAt(run, t / 15.0);
            if (run.noise > 0)
                v += run.noise * noise.Next();
            // Clipping comes before averaging: at scale 1.0, positions of 3000 and 2000 mV average
            // to 2249, not 2500.
            if (run.clip)
                v = std::clamp(v, -fullScale, fullScale);
            sum += v;
        }
        const double mV = sum / (last - first);
        out.stored[i] = Truncate(mV * 10000.0 / run.signalScale);
        out.packed[i] = PackSample(run.packFactor > 0 ? Truncate(mV / run.packFactor) : 0);
    }
    return out;
}

std::vector<float> ToSignal(std::span<const std::int32_t> stored, float signalScale, int smoothingWidth)
{
    const int n = static_cast<int>(stored.size());
    const int h = std::max(smoothingWidth, 0) / 2;
    std::vector<float> signal(n);
    for (int s = 0; s < n; ++s) {
        const int from = std::max(s - h, 0);
        // The window shrinks at the ends and the divisor with it: width 5 gives h = 2, so index 0
        // averages indexes 0 to 2.
        const int to = std::min(s + h, n - 1);
        double sum = 0;
        for (int i = from; i <= to; ++i)
            sum += stored[i];
        signal[s] = static_cast<float>(sum / (to - from + 1) * signalScale * 0.0001);
    }
    return signal;
}

double AnalyticArea(const Peak& peak)
{
    // Each side is half a Gaussian with its own sigma. Height 10, sigma 2 and tail factor 1 give
    // about 50.13; tail factor 2 gives 75.2.
    return peak.height * std::sqrt(2.0 * kPi) * peak.sigma * (1.0 + peak.tailFactor) / 2.0;
}

std::int16_t PackSample(std::int32_t value)
{
    // The exponent's top bit becomes the int16 sign, so packed values can be negative;
    // UnpackSample casts back to unsigned first.
    return static_cast<std::int16_t>(CChromatogram::PackSample(value));
}

std::int32_t UnpackSample(std::int16_t packed)
{
    return CChromatogram::UnpackSample(static_cast<std::uint16_t>(packed));
}

} // namespace Synthetic
