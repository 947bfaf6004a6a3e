#include "graph/GraphMapping.h"

#include <cmath>

namespace {
// Truncates toward zero and limits to lo..hi; NaN (an empty view) gives lo.
int TruncLimited(double value, int lo, int hi)
{
    if (!(value >= lo))
        return lo;
    if (value > hi)
        return hi;
    return static_cast<int>(value);
}
} // namespace

int GraphMapping::PixelX(float t) const
{
    double span = static_cast<double>(m_view.right) - m_view.left;
    double x = (t - static_cast<double>(m_view.left)) / span * m_plot.Width() + m_plot.left + 1;
    // Truncate first, then limit, as the limits are whole pixels anyway.
    x = std::trunc(x);
    return TruncLimited(x, m_plot.left + 1, m_plot.right - 1);
}

int GraphMapping::PixelY(float v) const
{
    double span = static_cast<double>(m_view.top) - m_view.bottom;
    double y = (v - static_cast<double>(m_view.bottom)) / span * (m_plot.top - m_plot.bottom) + m_plot.bottom - 1;
    y = std::trunc(y);
    return TruncLimited(y, m_plot.top + 1, m_plot.bottom - 1);
}

float GraphMapping::TimeAt(int x) const
{
    if (m_plot.Width() == 0)
        return m_view.left;
    return static_cast<float>(m_view.left
        + static_cast<double>(x - m_plot.left) * (static_cast<double>(m_view.right) - m_view.left) / m_plot.Width());
}

float GraphMapping::SignalAt(int y) const
{
    if (m_plot.Height() == 0)
        return m_view.bottom;
    return static_cast<float>(m_view.bottom
        + static_cast<double>(m_plot.bottom - y) / m_plot.Height() * (static_cast<double>(m_view.top) - m_view.bottom));
}

double GraphMapping::SecondsPerPixel() const
{
    if (m_plot.Width() <= 0)
        return 0;
    return (static_cast<double>(m_view.right) - m_view.left) / m_plot.Width();
}
