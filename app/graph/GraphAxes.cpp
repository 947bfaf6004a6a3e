/*
 * Plans the axis texts for one layout and view without drawing anything. Both axes first pick a
 * display resolution from the view, then step through evenly spaced values, have the data source
 * turn each into text, and use GraphMapping to find its pixel. Collisions are settled only on the
 * time axis, where labels have varying widths; the signal axis avoids them by asking for fewer
 * intervals.
 */
#include "graph/GraphAxes.h"

#include <climits>
#include <cmath>

int GraphAxes::TimeResolution(float span)
{
    if (span > 100)
        return 1000;
    if (span > 10)
        return 10;
    return 1;
}

// Both ends have to be small for a finer scale: a view from 0 to 50 gives 10, but one from -200 to
// 5 gives 1000.
int GraphAxes::SignalResolution(float top, float bottom)
{
    if (std::fabs(top) < 10 && std::fabs(bottom) < 10)
        return 1;
    if (std::fabs(top) < 100 && std::fabs(bottom) < 100)
        return 10;
    return 1000;
}

int GraphAxes::SignalIntervals(int labelHeight, int textHeight)
{
    // With text 12 pixels high, five intervals need 90 pixels. A column of 60 pixels fails this
    // and gets 60 / 18, truncated to 3.
    if (1.5 * 5 * textHeight <= labelHeight)
        return 5;
    if (textHeight <= 0 || labelHeight <= 0)
        return 0;
    return static_cast<int>(labelHeight / (1.5 * textHeight));
}

AxisPlan GraphAxes::TimeAxis(CGraphData& data, const GraphLayout& layout, const CFRect& view, const TextMetrics& font)
{
    AxisPlan plan;
    GraphMapping map(layout.plot, view);
    float x1 = view.left;
    float x2 = view.right;
    plan.resolution = TimeResolution(x2 - x1);
    int previousRight = INT_MIN;
    for (int i = 0; i <= 5; ++i) {
        AxisLabel label;
        float t = x1 + (x2 - x1) * static_cast<float>(i) * 0.2f;
        label.text = data.CvtToTime(t, plan.resolution);
        label.position = map.PixelX(t);
        int width = font.Width(label.text);
        // Labels are centred on their value, except the last, which would otherwise stick out past
        // the right edge.
        label.box.right = i == 5 ? layout.xLabel.right - 1 : label.position + width / 2 + 1;
        label.box.left = label.box.right - width - 1;
        label.box.bottom = layout.xLabel.bottom;
        label.box.top = label.box.bottom - font.height;
        // A dropped label leaves previousRight alone, so it can't push out the one after it. The
        // first label always passes because of INT_MIN.
        label.drawn = label.box.left > previousRight;
        if (label.drawn)
            previousRight = label.box.right;
        plan.labels.push_back(label);
    }
    const AxisLabel& last = plan.labels.back();
    int lastWidth = last.box.Width();
    plan.units = data.GetTimeUnits(plan.resolution);
    plan.unitsBox = { last.box.left - lastWidth, last.box.top, last.box.left, last.box.bottom };
    // On a narrow plot the label before the last runs into the units text,
    // which starts at the units box: that label gives way.
    const int unitsRight = plan.unitsBox.left + font.Width(plan.units);
    // The last label is left out of this check because the units box is placed from its left edge.
    for (size_t i = 0; i + 1 < plan.labels.size(); ++i) {
        AxisLabel& label = plan.labels[i];
        if (label.drawn && label.box.right >= plan.unitsBox.left && label.box.left <= unitsRight)
            label.drawn = false;
    }
    return plan;
}

AxisPlan GraphAxes::SignalAxis(CGraphData& data, const GraphLayout& layout, const CFRect& view, const TextMetrics& font)
{
    AxisPlan plan;
    GraphMapping map(layout.plot, view);
    float top = view.top;
    float bottom = view.bottom;
    int n = SignalIntervals(layout.yLabel.Height(), font.height);
    plan.resolution = SignalResolution(top, bottom);
    for (int i = 0; i <= n; ++i) {
        AxisLabel label;
        // With no intervals the division by n is skipped, and the single label shows the bottom
        // value.
        float v = n > 0 ? bottom + static_cast<float>(i) / static_cast<float>(n) * (top - bottom) : bottom;
        label.text = data.CvtToSignal(v, plan.resolution);
        label.position = map.PixelY(v);
        label.box.right = layout.yLabel.right;
        label.box.left = label.box.right - layout.refWidth;
        // The lowest label stands on the column's bottom edge; the others are centred on their
        // value's pixel row.
        label.box.bottom = i == 0 ? layout.yLabel.bottom : label.position + font.height / 2;
        label.box.top = label.box.bottom - font.height;
        plan.labels.push_back(label);
    }
    plan.units = data.GetSignalUnits(plan.resolution);
    plan.unitsBox = { layout.yLabel.right - layout.refWidth, layout.yLabel.top + font.height, layout.yLabel.right,
        layout.yLabel.top + 2 * font.height };
    return plan;
}
