#pragma once
// GraphMapping: converts between data coordinates (time on x, signal on y)
// and pixels of the plot rectangle for one view window. Pixel results are
// truncated toward zero and held inside the plot's interior.

#include "data/FRect.h"
#include "graph/PixelRect.h"

class GraphMapping
{
public:
    // view: left = x1, right = x2 (seconds), top, bottom (signal).
    GraphMapping(const PixelRect& plot, const CFRect& view)
        : m_plot(plot)
        , m_view(view)
    { }

    int PixelX(float t) const;
    int PixelY(float v) const;
    float TimeAt(int x) const;
    float SignalAt(int y) const;
    // Seconds per pixel column (0 for an empty plot).
    double SecondsPerPixel() const;

private:
    PixelRect m_plot;
    CFRect m_view;
};
