/*
 * Builds a signal in memory and serves it through the CGraphData interface. The constructor lays
 * down the baseline, and AddPeak adds a curve to those samples while also recording its
 * parameters. BuildOverlays reads the finished signal back to place labels and lines, so call it
 * after the last AddPeak. Signal reads end in GetData(int), which smooths and counts, while the
 * tips use the recorded peaks alone.
 */
#pragma once
// SyntheticGraphSource: a chromatogram-like graph data source for graph
// tests, benchmarks and pictures. Signal in mV at 15 time positions per
// second, Gaussian peaks on a slowly drifting baseline, peak labels, baseline
// lines and three moveable marker lines, with the text forms, tips and
// interpolation of an analysis.

#include "data/GraphData.h"

#include <algorithm>
#include <cmath>
#include <vector>

class SyntheticGraphSource final : public CGraphData
{
public:
    struct Peak
    {
        float retention; // seconds
        float height; // mV
        float sigma; // seconds
        CString name;
    };

    // positions time positions (15 per second) of baseline; baseline in mV.
    explicit SyntheticGraphSource(int positions = 54840, float baseline = 0.5f)
        : m_signal(static_cast<size_t>(positions), baseline)
    {
        // The drift is a sine of 0.05 mV that repeats about every 2094 positions, or 140 s. The
        // default 54840 positions last 3656 s.
        for (size_t i = 0; i < m_signal.size(); ++i)
            m_signal[i] += 0.05f * std::sin(static_cast<float>(i) * 0.003f);
    }

    void AddPeak(float retention, float height, float sigma, const CString& name)
    {
        m_peaks.push_back({ retention, height, sigma, name });
        // Six sigmas each side are enough, as the curve has fallen to exp(-18) of its height
        // there. A peak at 30 s with sigma 1 touches positions 360 to 540. Both ends are clipped
        // to the signal, so a peak wholly outside it adds nothing. Sigma must be above zero
        // because it divides below.
        int from = std::max(0, static_cast<int>((retention - 6 * sigma) * 15));
        int to = std::min(static_cast<int>(m_signal.size()), static_cast<int>((retention + 6 * sigma) * 15) + 1);
        for (int i = from; i < to; ++i) {
            float d = (static_cast<float>(i) / 15.0f - retention) / sigma;
            m_signal[static_cast<size_t>(i)] += height * std::exp(-0.5f * d * d);
        }
    }

    // Labels "(n)  name" at the apexes, baseline lines under the peaks, and
    // three moveable marker lines, each held within [left, right].
    void BuildOverlays(float m0, float m1, float m2, float left, float right)
    {
        // Starts from nothing, so that a second call does not double the overlays.
        RemoveAllLines();
        RemoveAllText();
        AddLine(CLine(m0, left, right));
        AddLine(CLine(m1, left, right));
        AddLine(CLine(m2, left, right));
        for (size_t i = 0; i < m_peaks.size(); ++i) {
            const Peak& p = m_peaks[i];
            AddText(CText(
                p.retention, GetData(p.retention), QuelFormat("(%i)  %s", static_cast<int>(i) + 1, p.name.c_str())));
            // At three sigmas a peak still has exp(-4.5), about 1.1 %, of its height, so the
            // line's ends sit slightly above the bare baseline: 0.33 mV for a 30 mV peak.
            float s = p.retention - 3 * p.sigma;
            float e = p.retention + 3 * p.sigma;
            AddLine(CLine(s, GetData(s), e, GetData(e), 0));
        }
        SetModified(0);
    }

    const std::vector<Peak>& Peaks() const { return m_peaks; }

    // Interpolates linearly between two neighbouring positions: 2.5 s gives x = 37.5, halfway
    // between positions 37 and 38. Each lookup makes three calls of GetData(int), which Calls()
    // counts.
    float GetData(float seconds) override
    {
        float x = seconds * 15;
        int n = static_cast<int>(x);
        return GetData(n) + (x - static_cast<float>(n)) * (GetData(n + 1) - GetData(n));
    }
    void GetDataSeries(const float* seconds, float* values, long count) override
    {
        for (long i = 0; i < count; ++i)
            values[i] = GetData(seconds[i]);
    }
    float GetData(int t) override
    {
        // Counted before the range checks, so reads outside the signal count too.
        ++m_calls;
        int count = static_cast<int>(m_signal.size());
        // Must come first, since front() and back() need at least one sample.
        if (count == 0)
            return 0;
        if (t >= count)
            return m_signal.back();
        if (t < 0)
            return m_signal.front();
        // A moving average centred on t. Widths 4 and 5 both give h = 2 and five samples, and
        // width 0 or 1 gives the plain sample. Near an end the window shrinks, so the divisor is
        // the number of samples really summed.
        int h = GetSmoothWidth() / 2;
        int from = std::max(0, t - h);
        int to = std::min(count - 1, t + h);
        float sum = 0;
        for (int i = from; i <= to; ++i)
            sum += m_signal[static_cast<size_t>(i)];
        return sum / static_cast<float>(to - from + 1);
    }
    int GetStart() override { return 0; }
    int GetStop() override { return static_cast<int>(m_signal.size()); }
    float GetStartTime() override { return 0; }
    float GetStopTime() override { return static_cast<float>(m_signal.size()) / 15.0f; }
    float GetMaxTime() override { return GetStopTime(); }

    CString CvtToTime(float s, int scale) override
    {
        // Times are rounded up, not to nearest: 1.234 s becomes 2, 1.3 or 1.24 depending on the
        // scale.
        if (scale == 1000)
            return QuelFormat("%6.0f", std::ceil(s));
        if (scale == 10)
            return QuelFormat("%5.1f", std::ceil(s * 10) / 10);
        return QuelFormat("%5.2f", std::ceil(s * 100) / 100);
    }
    CString CvtToTime(int t, int scale) override { return CvtToTime(static_cast<float>(t) / 15.0f, scale); }
    CString CvtToSignal(float mV, int scale) override
    {
        // Scale 1000 is the one that changes the unit, 1234 mV reading 1.2340, and GetSignalUnits
        // must agree with it. Scale 10 changes only the number of decimals.
        if (scale == 1000)
            return QuelFormat("%6.4f", mV * 0.001);
        if (scale == 10)
            return QuelFormat("%6.2f", static_cast<double>(mV));
        return QuelFormat("%1.5f", static_cast<double>(mV));
    }
    CString GetTimeUnits(int) override { return "Sec"; }
    CString GetSignalUnits(int scale) override { return scale == 1000 ? "V" : "mV"; }

    int TipHitTest(float time, float) override
    {
        for (const Peak& p : m_peaks) {
            if (p.retention - 3 * p.sigma < time && time < p.retention + 3 * p.sigma)
                return 1;
        }
        return 0;
    }
    CString GetTip(float time, float) override
    {
        // Where peaks overlap, the one added first supplies the tip. The area is that of a
        // Gaussian, height x sigma x the square root of 2 pi: 30 mV and 1 s give 75.2 mVs.
        for (const Peak& p : m_peaks) {
            if (p.retention - 3 * p.sigma <= time && time <= p.retention + 3 * p.sigma)
                return QuelFormat("%s   RT=%6.1f s   Area=%8.1f mVs", p.name.c_str(), static_cast<double>(p.retention),
                    static_cast<double>(p.height * p.sigma * 2.5066f));
        }
        return CString();
    }

    // Calls of GetData(int) since the last reset (sampling cost of a repaint).
    long Calls() const { return m_calls; }
    void ResetCalls() { m_calls = 0; }

private:
    std::vector<float> m_signal; // mV per time position
    std::vector<Peak> m_peaks;
    long m_calls = 0;
};
