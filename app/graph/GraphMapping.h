#pragma once
// GraphMapping: converts between data coordinates (time on x, signal on y)
// and pixels of the plot rectangle for one view window. Pixel results are
// truncated toward zero and held inside the plot's interior.
//
// The pixel conversions are inline, with the view's spans worked out once:
// a repaint maps every sample of every trace.

#include "data/FRect.h"
#include "graph/PixelRect.h"

#include <cmath>

class GraphMapping
{
public:
    // view: left = x1, right = x2 (seconds), top, bottom (signal).
    GraphMapping(const PixelRect& plot, const CFRect& view)
        : m_plot(plot)
        , m_view(view)
        , m_viewLeft(view.left)
        , m_spanX(static_cast<double>(view.right) - view.left)
        , m_width(plot.Width())
        , m_left(plot.left)
        , m_viewBottom(view.bottom)
        , m_spanY(static_cast<double>(view.top) - view.bottom)
        , m_heightUp(plot.top - plot.bottom)
        , m_bottom(plot.bottom)
    { }

    int PixelX(float t) const
    {
        double x = (t - m_viewLeft) / m_spanX * m_width + m_left + 1;
        // Truncate first, then limit, as the limits are whole pixels anyway.
        return TruncLimited(std::trunc(x), m_plot.left + 1, m_plot.right - 1);
    }
    int PixelY(float v) const
    {
        double y = (v - m_viewBottom) / m_spanY * m_heightUp + m_bottom - 1;
        return TruncLimited(std::trunc(y), m_plot.top + 1, m_plot.bottom - 1);
    }
    float TimeAt(int x) const;
    float SignalAt(int y) const;
    // Seconds per pixel column (0 for an empty plot).
    double SecondsPerPixel() const;

private:
    // Truncates toward zero and limits to lo..hi; NaN (an empty view) gives lo.
    static int TruncLimited(double value, int lo, int hi)
    {
        if (!(value >= lo))
            return lo;
        if (value > hi)
            return hi;
        return static_cast<int>(value);
    }

    PixelRect m_plot;
    CFRect m_view;
    double m_viewLeft; // s
    double m_spanX; // s, right - left
    double m_width; // pixels
    double m_left; // pixel
    double m_viewBottom; // signal
    double m_spanY; // signal, top - bottom
    double m_heightUp; // pixels, top - bottom (negative: y grows downward)
    double m_bottom; // pixel
};
