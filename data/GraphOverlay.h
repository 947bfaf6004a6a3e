#pragma once
// CGraphOverlay: further traces drawn over a graph's own data source on the
// same x axis (seconds from injection for chromatograms, so that retention
// times line up), each in its own colour and shifted up by its offset, with a
// legend that names the graph's own trace first. An overlay without traces
// draws nothing, not even the legend.

#include "data/GraphTrace.h"

#include <vector>

class CGraphOverlay
{
public:
    // The legend text of the graph's own trace (drawn black, never shifted).
    void SetMainLegend(const CString& legend) { m_mainLegend = legend; }
    const CString& GetMainLegend() const { return m_mainLegend; }

    // A last legend line without a colour (empty: none).
    void SetNote(const CString& note) { m_note = note; }
    const CString& GetNote() const { return m_note; }

    void AddTrace(const CGraphTrace& trace) { m_traces.push_back(trace); }
    int GetTraceCount() const { return static_cast<int>(m_traces.size()); }
    const CGraphTrace& GetTrace(int i) const { return m_traces[static_cast<size_t>(i)]; }
    bool IsEmpty() const { return m_traces.empty(); }
    void RemoveAll();

    // The largest x any trace reaches (GetMaxTime); 0 without traces.
    float GetMaxTime() const;
    // Sets the smoothing width of every trace's source.
    void SetSmoothWidth(int width);

private:
    CString m_mainLegend;
    CString m_note;
    std::vector<CGraphTrace> m_traces;
};
