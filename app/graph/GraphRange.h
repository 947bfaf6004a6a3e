#pragma once
// GraphRange: the view windows that Auto Range and Normalize choose for a data
// source. Returned rectangles hold left = x1, top, right = x2, bottom.

#include "data/FRect.h"
#include "data/GraphData.h"
#include "data/GraphOverlay.h"

class GraphRange
{
public:
    // Auto Range: the source's whole time range and its signal range with 25 %
    // headroom, rounded outward to the range table. plotWidth in pixels. The
    // traces of overlay (may be null) count with their offsets, each up to
    // its own stop time.
    static CFRect AutoRange(CGraphData& data, int plotWidth, const CGraphOverlay* overlay = nullptr);
    // Normalize: keeps x1..x2 of view and fits the signal range exactly to the
    // data visible there (and the rectangle overlays, and the traces of overlay).
    static CFRect Normalize(
        CGraphData& data, const CFRect& view, int plotWidth, const CGraphOverlay* overlay = nullptr);

    // The smallest range table value strictly greater than top (at most 10000000).
    static float RoundTop(float top);
    // The largest range table value not greater than bottom (10000000 when
    // bottom is at least that, -2000000 at the lowest).
    static float RoundBottom(float bottom);
};
