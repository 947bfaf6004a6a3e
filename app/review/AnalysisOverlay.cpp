/*
 * Holds the analyses drawn over the shown one. Select brings the held traces in line with the
 * selection, loading only what is new, and Fill then describes them to the graph with colours,
 * offsets and legends. Fill passes addresses of analyses that live in m_traces, which Select and
 * Clear replace or destroy, so Fill has to run again after either.
 */
#include "review/AnalysisOverlay.h"

#include "review/LogListEntry.h"

#include <algorithm>
#include <cmath>

const unsigned int CAnalysisOverlay::kPalette[kMaxTraces]
    = { 0x1F77B4, 0xD62728, 0x2CA02C, 0xFF7F0E, 0x9467BD, 0x8C564B, 0xE377C2, 0x17BECF, 0x7F7F7F, 0xBCBD22 };

namespace {

bool IsAnalysisFile(const CString& path)
{
    return ReviewHasExtension(path, ".PID") || ReviewHasExtension(path, ".ECD");
}

// Highest minus lowest stored sample (not smoothed), in mV; 0 without samples.
float SignalSpan(const CChromatogram& analysis)
{
    const std::vector<int32_t>& samples = analysis.GetRawSamples();
    if (samples.empty())
        return 0.0f;
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    // Widening to double before subtracting keeps two extreme 32-bit samples from overflowing.
    return static_cast<float>(
        (static_cast<double>(*high) - *low) * static_cast<double>(analysis.GetSignalScale()) * 0.0001);
}

// The smallest 1, 2 or 5 x 10^n not below value (value > 0).
float NiceStep(float value)
{
    // The power of ten at or below value: 0.03 gives 0.01, and the loop then settles on 0.05. A
    // value of 7 passes 5 and ends at 10.
    const double power = std::pow(10.0, std::floor(std::log10(static_cast<double>(value))));
    // The small tolerance keeps rounding error from pushing a value that is practically 2 up to 5.
    for (double m : { 1.0, 2.0, 5.0, 10.0 })
        if (m * power >= value * (1.0 - 1e-6))
            return static_cast<float>(m * power);
    return static_cast<float>(10.0 * power);
}

} // namespace

// The shown analysis, repeated paths and files of other types are ignored. Returns the number of
// traces held afterwards.
int CAnalysisOverlay::Select(const std::vector<CString>& selected, const CString& shown)
{
    std::vector<CString> wanted;
    for (const CString& path : selected)
        if (path != shown && IsAnalysisFile(path) && std::find(wanted.begin(), wanted.end(), path) == wanted.end())
            wanted.push_back(path);
    // Only the failures still selected are remembered.
    std::set<CString> failed;
    for (const CString& path : wanted)
        if (m_failed.count(path))
            failed.insert(path);
    // A file that failed to load is not tried again while it stays selected; deselecting it for
    // one call, or Clear, allows a new attempt.
    m_failed.swap(failed);

    // In listing order: those already loaded keep their colours, new ones
    // are loaded; a file that cannot be loaded takes no place.
    std::vector<Trace> kept;
    std::vector<size_t> fresh;
    m_leftOut = 0;
    for (const CString& path : wanted) {
        if (m_failed.count(path))
            continue;
        // Checked before loading, so files beyond the limit cost no reading and are merely
        // counted.
        if (static_cast<int>(kept.size()) >= kMaxTraces) {
            ++m_leftOut;
            continue;
        }
        auto it = std::find_if(m_traces.begin(), m_traces.end(), [&path](const Trace& t) { return t.path == path; });
        if (it != m_traces.end()) {
            // Moving out of m_traces is possible because wanted holds no path twice, so this trace
            // is not looked for again.
            kept.push_back(std::move(*it));
            continue;
        }
        Trace trace;
        trace.path = path;
        if (trace.analysis.Load(path, 1) != 1) {
            m_failed.insert(path);
            continue;
        }
        // Positions are noted rather than pointers, since push_back may move the elements of kept.
        fresh.push_back(kept.size());
        kept.push_back(std::move(trace));
    }
    // Each new one the first colour no other has (a new one has none yet:
    // 0, which is no colour of the palette).
    for (size_t i : fresh) {
        // Colours wait until kept is complete; otherwise a new trace could take the colour of a
        // retained one further down the list. The palette has as many entries as kept may hold.
        for (unsigned int colour : kPalette) {
            if (std::none_of(kept.begin(), kept.end(), [colour](const Trace& t) { return t.colour == colour; })) {
                kept[i].colour = colour;
                break;
            }
        }
    }
    m_traces = std::move(kept);
    return GetCount();
}

void CAnalysisOverlay::Clear()
{
    m_traces.clear();
    m_failed.clear();
    m_leftOut = 0;
}

float CAnalysisOverlay::GetOffsetStep(const CChromatogram& shown) const
{
    if (!m_offset || m_traces.empty())
        return 0.0f;
    float span = SignalSpan(shown);
    for (const Trace& t : m_traces)
        span = std::max(span, SignalSpan(t.analysis));
    // Flat or non-finite signals give no usable span, so the step falls back to 1 mV.
    if (!(span > 0.0f) || !std::isfinite(span))
        return 1.0f;
    // A fifth of the largest span, rounded up: 60 mV gives 12, hence a step of 20 mV.
    return NiceStep(span / 5.0f);
}

CString CAnalysisOverlay::LegendText(const CString& path, const CChromatogram& analysis)
{
    return ReviewFileName(path) + "  " + analysis.GetTime().Format("%b %d, %y %H:%M");
}

void CAnalysisOverlay::Fill(CGraphOverlay& overlay, const CChromatogram& shown, const CString& shownPath)
{
    overlay.RemoveAll();
    // The step comes from stored samples, so it does not matter that the smoothing widths are set
    // only later.
    const float step = GetOffsetStep(shown);
    overlay.SetMainLegend(LegendText(shownPath, shown));
    for (size_t i = 0; i < m_traces.size(); ++i) {
        Trace& t = m_traces[i];
        CGraphTrace trace;
        trace.source = &t.analysis;
        trace.colour = t.colour;
        // The shown analysis stays at zero and the first trace is already raised: a step of 20 mV
        // gives 20, 40, 60.
        trace.offset = step * static_cast<float>(i + 1);
        trace.legend = LegendText(t.path, t.analysis);
        if (trace.offset != 0.0f)
            trace.legend += QuelFormat("  (+%g mV)", static_cast<double>(trace.offset));
        // Smoothed as the shown analysis is.
        t.analysis.SetSmoothWidth(shown.GetSmoothWidth());
        overlay.AddTrace(trace);
    }
    if (m_leftOut > 0)
        overlay.SetNote(QuelFormat("%d more selected, not drawn", m_leftOut));
}
