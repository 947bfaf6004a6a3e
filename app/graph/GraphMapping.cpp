/*
 * Converts pixels back to time and signal; unlike PixelX and PixelY, positions outside the plot
 * are not limited but extrapolated beyond the view.
 */
#include "graph/GraphMapping.h"

float GraphMapping::TimeAt(int x) const
{
    if (m_plot.Width() == 0)
        return m_view.left;
    return static_cast<float>(m_view.left
        + static_cast<double>(x - m_plot.left) * (static_cast<double>(m_view.right) - m_view.left) / m_plot.Width());
}

float GraphMapping::SignalAt(int y) const
{
    // A plot without height would divide by zero.
    if (m_plot.Height() == 0)
        return m_view.bottom;
    // Rows are counted upward from the bottom edge.
    return static_cast<float>(m_view.bottom
        + static_cast<double>(m_plot.bottom - y) / m_plot.Height() * (static_cast<double>(m_view.top) - m_view.bottom));
}

double GraphMapping::SecondsPerPixel() const
{
    if (m_plot.Width() <= 0)
        return 0;
    return (static_cast<double>(m_view.right) - m_view.left) / m_plot.Width();
}
