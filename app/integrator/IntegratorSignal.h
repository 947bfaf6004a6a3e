#pragma once
// The signal as the integrator reads it: the smoothed signal of each stored
// index, zero outside the stored range, and the compressed time axis applied
// to any index (negative ones and those up to 960 map to themselves).
#include <span>

class CIntegratorSignal
{
public:
    CIntegratorSignal(std::span<const float> samples, float fullScale);

    int GetCount() const { return m_count; }
    float GetFullScale() const { return m_fullScale; } // mV
    const float* Samples() const { return m_samples; } // the GetCount() stored samples

    // mV at stored index i; 0 outside the stored samples.
    float Signal(int i) const
    {
        return static_cast<unsigned>(i) < static_cast<unsigned>(m_count) ? m_samples[i] : 0.0f;
    }
    // mV, mean of the sample and its two neighbours.
    float Mean3(int i) const { return (Signal(i - 1) + Signal(i) + Signal(i + 1)) / 3.0f; }
    // Time index (15 per second) of stored index i.
    int TimeIndex(int i) const
    {
        return static_cast<unsigned>(i) < static_cast<unsigned>(kTableSize) ? m_linear[i] : SlowTimeIndex(i);
    }
    // Time positions stored index i stands for (1 in the first segment, k + 1 in segment k).
    int Weight(int i) const { return TimeIndex(i + 1) - TimeIndex(i); }
    // Weight(i) of every stored sample (0 to GetCount() - 1).
    const double* Weights() const { return m_weights; }

    static constexpr int kTableSize = 5112 + 512; // stored indexes with a precomputed time index

private:
    static int SlowTimeIndex(int i);

    const float* m_samples;
    int m_count;
    float m_fullScale;
    const int* m_linear;
    const double* m_weights;
};
