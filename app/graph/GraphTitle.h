#pragma once
// GraphTitle: the box of the optional title, centred at the top of the plot.

#include "graph/PixelRect.h"
#include "graph/TextMetrics.h"

struct GraphTitle
{
    PixelRect box;
    bool axisFont = false; // the title was too wide in the bold font

    // axisHeight: text height of the axis font. The title is measured in the
    // bold font; wider than half the plot, it falls back to the axis font.
    static GraphTitle Layout(
        const PixelRect& plot, int axisHeight, const CString& title, const TextMetrics& bold, const TextMetrics& axis);
};
