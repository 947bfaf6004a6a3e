#pragma once
// GraphLayout: where the plot and the axis labels go in a client rectangle.
// w and h are the pixel width and height of the reference text "1888888 " in
// the axis font.

#include "graph/PixelRect.h"

struct GraphLayout
{
    PixelRect client;
    PixelRect plot; // the trace is drawn here
    PixelRect yLabel; // signal labels, left of the plot
    PixelRect xLabel; // time labels, below the plot
    int refWidth = 0; // pixels, width of "1888888 "
    int refHeight = 0; // pixels, height of "1888888 "

    static GraphLayout Compute(const PixelRect& client, int w, int h);
};

// The text whose extent in the axis font sizes the layout and the signal labels.
inline constexpr const char* kGraphReferenceText = "1888888 ";
