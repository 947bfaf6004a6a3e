#pragma once
// GraphAxes: the labels, ticks and units of the time axis (below the plot)
// and the signal axis (left of the plot), placed for one layout and view.

#include "data/GraphData.h"
#include "graph/GraphLayout.h"
#include "graph/GraphMapping.h"
#include "graph/TextMetrics.h"

#include <vector>

struct AxisLabel
{
    CString text;
    PixelRect box; // where the text goes
    int position = 0; // pixel x (time axis) or y (signal axis) of the value
    bool drawn = true; // false for a time label dropped because it would overlap
};

struct AxisPlan
{
    int resolution = 1000; // display scale passed to the source's conversions
    std::vector<AxisLabel> labels; // in axis order, value 0 first
    CString units;
    PixelRect unitsBox;
};

class GraphAxes
{
public:
    // 1000 when the visible span exceeds 100, 10 when it exceeds 10, else 1.
    static int TimeResolution(float span);
    // 1000; 10 when |top| and |bottom| are below 100; 1 when both are below 10.
    static int SignalResolution(float top, float bottom);
    // Five intervals, fewer when 1.5 text heights each would not fit in
    // labelHeight; 0 when not even one fits (only the bottom label is shown).
    static int SignalIntervals(int labelHeight, int textHeight);

    // Six labels at 0, 20, ..., 100 % of the time span; a label whose left
    // edge is not right of the previous drawn label's right edge is dropped.
    // The last label sits flush right. The units go directly left of it.
    static AxisPlan TimeAxis(CGraphData& data, const GraphLayout& layout, const CFRect& view, const TextMetrics& font);
    // SignalIntervals + 1 labels right aligned in the label column, the first
    // at its bottom; the units one text height below its top.
    static AxisPlan SignalAxis(
        CGraphData& data, const GraphLayout& layout, const CFRect& view, const TextMetrics& font);
};
