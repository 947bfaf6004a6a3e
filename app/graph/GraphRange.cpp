/*
 * Works out view windows by sampling the source and any overlay traces at a density matched to the
 * plot width. AutoRange chooses both time and signal limits, taking in rectangles and lines as
 * well, and rounds the signal limits outward to table values. Normalize keeps the given time span
 * and fits the signal limits exactly, without rounding. Both use the same step and count helpers,
 * and the sources are read only up to the limits set in each loop.
 */
#include "graph/GraphRange.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
// Range table, falling. There is no 50 or 20 between 100 and 10.
constexpr float kRangeTable[] = { 10000000, 5000000, 2000000, 1000000, 500000, 200000, 100000, 50000, 20000, 10000,
    5000, 2000, 1000, 500, 200, 100, 10, 1, 0.1f, 0, -0.1f, -1, -10, -100, -200, -500, -1000, -2000, -5000, -10000,
    -20000, -50000, -100000, -200000, -500000, -1000000, -2000000 };
static_assert(std::size(kRangeTable) == 37);

// The sampling step for a plot of plotWidth pixels over span: five samples
// per pixel. A plot narrower than one pixel is treated as one pixel wide.
double SampleStep(double span, int plotWidth)
{
    // A span of 1000 s on 500 pixels gives a step of 0.4 s.
    return span / std::max(plotWidth, 1) * 0.2;
}

// Number of samples t = start + k * step, k = 0, 1, ... with t < end. Bounded
// so that a degenerate step can never loop forever.
long SampleCount(double start, double end, double step)
{
    // The negated tests also turn away NaN, which would pass a plain step <= 0 check.
    if (!(step > 0) || !(end > start))
        return 0;
    // Rounding up counts the last partial step: from 0 to 1 with step 0.4 there are 3 samples, at
    // 0, 0.4 and 0.8. The limit is applied before the conversion, as a double too large for long
    // has no defined result.
    double n = std::ceil((end - start) / step);
    return static_cast<long>(std::min(n, 1e8));
}
} // namespace

float GraphRange::RoundTop(float top)
{
    if (top >= 5000000)
        return 10000000;
    // Walk up from the lowest entry to the first one above top.
    for (auto it = std::rbegin(kRangeTable); it != std::rend(kRangeTable); ++it) {
        // The entry must lie strictly above, so 150 and 100 both become 200, and 0 becomes 0.1.
        if (*it > top)
            return *it;
    }
    return kRangeTable[0];
}

float GraphRange::RoundBottom(float bottom)
{
    for (float value : kRangeTable) {
        // Since the table falls, the first match is the largest entry not above bottom: 5 becomes
        // 1, and -3 becomes -10. An exact table value stays as it is.
        if (value <= bottom)
            return value;
    }
    return kRangeTable[std::size(kRangeTable) - 1];
}

CFRect GraphRange::AutoRange(CGraphData& data, int plotWidth, const CGraphOverlay* overlay)
{
    float x1 = data.GetStartTime();
    float x2 = data.GetMaxTime();
    // Starting at 0 means the top never falls below zero, even for a wholly negative trace.
    float top = 0;
    float bottom = 100000;

    for (int i = 0; i < data.GetRectCount(); ++i) {
        const CFRect& r = data.GetRect(i);
        top = std::max(top, r.top);
        bottom = std::min(bottom, r.bottom);
        x2 = std::max(x2, r.right);
        x1 = std::min(x1, r.left);
    }
    for (int i = 0; i < data.GetLineCount(); ++i) {
        const CLine& line = data.GetLine(i);
        // A line beyond the data's end gets a margin of a tenth, so it does not sit on the plot's
        // edge: a line at 200 extends the view to 220.
        if (line.x2 > x2)
            x2 = 1.1f * line.x2;
        if (line.x1 < x1)
            x1 = 0.9f * line.x1;
    }
    if (overlay)
        x2 = std::max(x2, overlay->GetMaxTime());
    // An empty source would otherwise leave a time span of zero.
    if (x2 == 0)
        x2 = 1000;
    if (x1 < 0)
        x1 = 0;

    // Sampled from 0, not from x1, so that the whole trace sets the range.
    double step = SampleStep(static_cast<double>(x2) - x1, plotWidth);
    long count = SampleCount(0, x2, step);
    auto take = [&](float v) {
        bottom = std::min(bottom, v);
        top = std::max(top, v);
        // When the signal dips further below zero than it rises above, the top is raised to match:
        // -50 and 20 give a top of 50. A top still at 0 is left alone.
        if (-bottom > top && top > 0)
            top = -bottom;
    };
    for (long k = 0; k < count; ++k)
        take(data.GetData(static_cast<float>(k * step)));
    for (int i = 0; overlay && i < overlay->GetTraceCount(); ++i) {
        const CGraphTrace& trace = overlay->GetTrace(i);
        if (!trace.source)
            continue;
        const float stop = trace.source->GetStopTime();
        // Each trace is read only up to its own stop time, which may come before the end of the
        // shared time range.
        for (long k = 0; k < count && k * step <= stop; ++k)
            take(trace.source->GetData(static_cast<float>(k * step)) + trace.offset);
    }

    // A quarter is added as headroom before rounding: a peak of 90 becomes 112.5 and then 200.
    top *= 1.25f;
    return CFRect(x1, RoundTop(top), x2, RoundBottom(bottom));
}

CFRect GraphRange::Normalize(CGraphData& data, const CFRect& view, int plotWidth, const CGraphOverlay* overlay)
{
    float x1 = view.left;
    float x2 = view.right;
    // The limits start the wrong way round so that the first sample replaces both. Unlike in
    // AutoRange, the top can therefore end up below zero.
    float top = -100000;
    float bottom = 100000;
    if (x1 < x2) {
        double step = SampleStep(static_cast<double>(x2) - x1, plotWidth);
        long count = SampleCount(x1, x2, step);
        float stop = data.GetStopTime();
        for (long k = 0; k < count; ++k) {
            float t = static_cast<float>(x1 + k * step);
            // Times at or past the end of the recorded data are not sampled, so they cannot affect
            // the fit.
            if (stop <= t)
                break;
            float v = data.GetData(t);
            bottom = std::min(bottom, v);
            top = std::max(top, v);
        }
        for (int i = 0; overlay && i < overlay->GetTraceCount(); ++i) {
            const CGraphTrace& trace = overlay->GetTrace(i);
            if (!trace.source)
                continue;
            const float traceStop = trace.source->GetStopTime();
            for (long k = 0; k < count; ++k) {
                float t = static_cast<float>(x1 + k * step);
                if (traceStop <= t)
                    break;
                // The offset is added because the trace is fitted where it is drawn, not at its
                // raw values.
                float v = trace.source->GetData(t) + trace.offset;
                bottom = std::min(bottom, v);
                top = std::max(top, v);
            }
        }
    }
    for (int i = 0; i < data.GetRectCount(); ++i) {
        const CFRect& r = data.GetRect(i);
        top = std::max(top, r.top);
        bottom = std::min(bottom, r.bottom);
    }
    // A flat signal gets a span of 1, since GraphMapping divides by the signal span: a constant 5
    // is shown from 5 to 6.
    if (top == bottom)
        top = bottom + 1;
    return CFRect(x1, top, x2, bottom);
}
