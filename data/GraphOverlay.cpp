/*
 * Empties an overlay and forwards range and smoothing requests to its traces' sources, skipping
 * traces without one.
 */
#include "data/GraphOverlay.h"

#include "data/GraphData.h"

#include <algorithm>

void CGraphOverlay::RemoveAll()
{
    m_mainLegend.clear();
    m_note.clear();
    m_traces.clear();
}

float CGraphOverlay::GetMaxTime() const
{
    // Starting at 0 keeps the result from ever being negative.
    float most = 0.0f;
    for (const CGraphTrace& trace : m_traces)
        if (trace.source)
            most = std::max(most, trace.source->GetMaxTime());
    return most;
}

void CGraphOverlay::SetSmoothWidth(int width)
{
    for (const CGraphTrace& trace : m_traces)
        if (trace.source)
            trace.source->SetSmoothWidth(width);
}
