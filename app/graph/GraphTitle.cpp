/*
 * Places the title box centred on the plot, half an axis text line below its top edge.
 */
#include "graph/GraphTitle.h"

#include <algorithm>

GraphTitle GraphTitle::Layout(
    const PixelRect& plot, int axisHeight, const CString& title, const TextMetrics& bold, const TextMetrics& axis)
{
    GraphTitle result;
    int top = plot.top + axisHeight / 2 + 1;
    int textWidth = bold.Width(title);
    int textHeight = bold.height;
    if (textWidth > plot.Width() / 2) {
        result.axisFont = true;
        textWidth = axis.Width(title);
        textHeight = axis.height;
    }
    // Text 80 wide in a 400 pixel plot is widened to 100, plus one pixel on each side.
    int width = std::max(textWidth, plot.Width() / 4);
    int centre = (plot.left + plot.right) / 2;
    result.box = { centre - width / 2 - 1, top, centre + width / 2 + 1, top + textHeight + 1 };
    return result;
}
