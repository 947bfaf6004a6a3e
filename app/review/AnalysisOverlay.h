#pragma once
// CAnalysisOverlay: the analyses the Log Review graph draws over the one it
// shows. They are the other GC analyses selected in the listing, at most
// kMaxTraces, each in a colour of its own that it keeps while it stays
// selected, all on the time axis of the shown one (seconds from injection, so
// retention times line up). With the offset on, the n-th trace is shifted up
// by n offset steps, the shown analysis staying where it is. Owns its
// analyses (copies keep working on another thread, as a print job needs).

#include "data/Chromatogram.h"
#include "data/GraphOverlay.h"

#include <set>
#include <vector>

class CAnalysisOverlay
{
public:
    static constexpr int kMaxTraces = 10;
    // One colour per trace (0xRRGGBB), none black: black is the shown analysis.
    static const unsigned int kPalette[kMaxTraces];

    // The selected files, in listing order, and the file shown. The overlay
    // becomes the selected GC analyses (.PID, .ECD) other than shown, the
    // first kMaxTraces of them; analyses already loaded are kept, new ones are
    // loaded with their samples. A file that cannot be loaded is left out;
    // its load reported it, once while it stays selected. Returns the count.
    int Select(const std::vector<CString>& selected, const CString& shown);
    void Clear();

    int GetCount() const { return static_cast<int>(m_traces.size()); }
    const CString& GetPath(int i) const { return m_traces[static_cast<size_t>(i)].path; }
    unsigned int GetColour(int i) const { return m_traces[static_cast<size_t>(i)].colour; }
    CChromatogram& GetAnalysis(int i) { return m_traces[static_cast<size_t>(i)].analysis; }
    // Selected GC analyses beyond kMaxTraces, not drawn.
    int GetLeftOut() const { return m_leftOut; }

    void SetOffset(bool on) { m_offset = on; }
    bool IsOffset() const { return m_offset; }
    // With the offset on and traces to draw: a fifth of the largest signal
    // span (highest minus lowest stored sample) of shown and the traces, rounded up
    // to 1, 2 or 5 times a power of ten mV; else 0.
    float GetOffsetStep(const CChromatogram& shown) const;

    // The graph overlay over shown (read from shownPath): a legend entry for
    // shown, then one trace per analysis with its colour, offset and legend
    // entry. The traces point into this object: fill again after Select.
    void Fill(CGraphOverlay& overlay, const CChromatogram& shown, const CString& shownPath);
    // "NAME  Mon dd, yy hh:mm": the file name and the acquisition time.
    static CString LegendText(const CString& path, const CChromatogram& analysis);

private:
    struct Trace
    {
        CString path;
        CChromatogram analysis;
        unsigned int colour = 0;
    };
    std::vector<Trace> m_traces;
    std::set<CString> m_failed; // selected files that could not be loaded
    int m_leftOut = 0;
    bool m_offset = false;
};
