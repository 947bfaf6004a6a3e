/*
 * Checks the arithmetic that places the graph on its surface: the plot and label rectangles, the
 * mapping between data and pixels, the axis labels, the title box and the font sizes.
 * GraphLayout::Compute comes first, and the axis tests feed its rectangles into the label
 * planning. Text sizes come from made-up metrics instead of real fonts, so the expected pixels can
 * be worked out by hand and do not depend on the fonts installed.
 */
#include "graph/GraphAxes.h"
#include "graph/GraphFonts.h"
#include "graph/GraphLayout.h"
#include "graph/GraphMapping.h"
#include "graph/GraphTitle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Monospaced stand-in metrics: every character is perCharacter pixels wide.
TextMetrics Mono(int perCharacter, int height)
{
    TextMetrics m;
    // The width is captured by value, because the function is used after Mono has returned.
    m.width = [perCharacter](const CString& text) { return perCharacter * text.GetLength(); };
    m.height = height;
    return m;
}

TEST(GraphLayout, PlotAndLabelRectangles)
{
    GraphLayout l = GraphLayout::Compute({ 0, 0, 800, 600 }, 60, 16);
    EXPECT_EQ(l.plot, (PixelRect { 62, 9, 790, 576 }));
    EXPECT_EQ(l.yLabel, (PixelRect { 0, 0, 60, 576 }));
    EXPECT_EQ(l.xLabel, (PixelRect { 0, 577, 799, 594 }));

    // An odd text height: h / 2 and 15 h / 10 truncate.
    l = GraphLayout::Compute({ 10, 20, 410, 320 }, 50, 13);
    // With a height of 13, the top is 20 + 6 + 1 = 27 and the bottom is 320 - 19 = 301.
    EXPECT_EQ(l.plot, (PixelRect { 62, 27, 400, 301 }));
}

TEST(GraphMapping, PixelsAndDataBothWays)
{
    PixelRect plot { 62, 9, 790, 576 };
    GraphMapping map(plot, CFRect(0, 100, 1000, 0));
    EXPECT_EQ(map.PixelX(0), 63);
    EXPECT_EQ(map.PixelX(0.7f), 63) << "truncated toward zero";
    // 62 + 364 + 1: drawing starts one pixel inside the left edge. TimeAt counts from the edge
    // itself, so pixel 426 gives 500 s below and the two directions differ by one pixel.
    EXPECT_EQ(map.PixelX(500), 427);
    EXPECT_EQ(map.PixelX(1000), 789) << "held inside the plot";
    EXPECT_EQ(map.PixelX(-5), 63);
    EXPECT_EQ(map.PixelY(0), 575);
    EXPECT_EQ(map.PixelY(50), 291);
    EXPECT_EQ(map.PixelY(100), 10) << "held inside the plot";
    // This would lie far beyond the range of int, and converting such a float is undefined in C++,
    // so the value has to be limited before the conversion.
    EXPECT_EQ(map.PixelY(1e11f), 10);
    EXPECT_EQ(map.PixelY(-1e11f), 575);
    EXPECT_FLOAT_EQ(map.TimeAt(62), 0);
    EXPECT_FLOAT_EQ(map.TimeAt(790), 1000);
    EXPECT_FLOAT_EQ(map.TimeAt(426), 500);
    EXPECT_FLOAT_EQ(map.SignalAt(576), 0);
    EXPECT_FLOAT_EQ(map.SignalAt(9), 100);

    // An empty view maps into the plot instead of dividing by zero.
    GraphMapping empty(plot, CFRect(5, 1, 5, 1));
    EXPECT_GE(empty.PixelX(5), 63);
    EXPECT_LE(empty.PixelX(5), 789);
    EXPECT_GE(empty.PixelY(1), 10);
    EXPECT_LE(empty.PixelY(1), 575);
}

TEST(GraphAxes, ResolutionCodes)
{
    // A span up to 10 gives code 1, up to 100 gives 10, and anything above gives 1000. The signal
    // code uses the larger size of the two ends instead, and there 10 and 100 themselves already
    // belong to the next code.
    EXPECT_EQ(GraphAxes::TimeResolution(100.0f), 10);
    EXPECT_EQ(GraphAxes::TimeResolution(100.5f), 1000);
    EXPECT_EQ(GraphAxes::TimeResolution(10.0f), 1);
    EXPECT_EQ(GraphAxes::TimeResolution(10.5f), 10);
    EXPECT_EQ(GraphAxes::SignalResolution(99, 0), 10);
    EXPECT_EQ(GraphAxes::SignalResolution(100, 0), 1000);
    EXPECT_EQ(GraphAxes::SignalResolution(9, -9), 1);
    EXPECT_EQ(GraphAxes::SignalResolution(9, -10), 10);
    EXPECT_EQ(GraphAxes::SignalResolution(5, -500), 1000);

    // The time axis takes the code from the visible span.
    CGraphData data;
    GraphLayout l = GraphLayout::Compute({ 0, 0, 800, 600 }, 60, 16);
    // The view ends at 120 s but spans only 100 s, so the code is still 10.
    EXPECT_EQ(GraphAxes::TimeAxis(data, l, CFRect(20, 10, 120, 0), Mono(7, 16)).resolution, 10);
    EXPECT_EQ(GraphAxes::TimeAxis(data, l, CFRect(20, 10, 120.5f, 0), Mono(7, 16)).resolution, 1000);
}

TEST(GraphAxes, SignalIntervalsShrinkOnShortPlots)
{
    // Each interval needs 1.5 text heights, 24 pixels here, and there are at most 5. So 100 pixels
    // give 100 / 24 = 4 and 20 pixels give none.
    EXPECT_EQ(GraphAxes::SignalIntervals(600, 16), 5);
    EXPECT_EQ(GraphAxes::SignalIntervals(120, 16), 5) << "exactly 7.5 text heights";
    EXPECT_EQ(GraphAxes::SignalIntervals(100, 16), 4);
    EXPECT_EQ(GraphAxes::SignalIntervals(30, 16), 1);
    EXPECT_EQ(GraphAxes::SignalIntervals(20, 16), 0);

    CGraphData data;
    // Client 90 high: the label column is 90 - 24 = 66 pixels, room for 2 intervals.
    GraphLayout l = GraphLayout::Compute({ 0, 0, 400, 90 }, 60, 16);
    AxisPlan plan = GraphAxes::SignalAxis(data, l, CFRect(0, 100, 10, 0), Mono(7, 16));
    ASSERT_EQ(plan.labels.size(), 3u);
    EXPECT_EQ(plan.labels[0].box.bottom, l.yLabel.bottom);
    EXPECT_EQ(plan.labels[0].text, "     0");
    EXPECT_EQ(plan.labels[1].text, "    50");
    // Labels between the ends are centred on their position, by half of the text height of 16.
    EXPECT_EQ(plan.labels[1].box.bottom, plan.labels[1].position + 8);
    EXPECT_EQ(plan.labels[2].box.right, l.yLabel.right);
    EXPECT_EQ(plan.labels[2].box.left, l.yLabel.right - 60);

    // Shorter than 1.5 text heights: only the bottom label.
    l = GraphLayout::Compute({ 0, 0, 400, 40 }, 60, 16);
    plan = GraphAxes::SignalAxis(data, l, CFRect(0, 100, 10, 0), Mono(7, 16));
    // The column is 40 - 24 = 16 pixels high, less than one interval of 24.
    ASSERT_EQ(plan.labels.size(), 1u);
    EXPECT_EQ(plan.labels[0].text, "     0");
}

TEST(GraphAxes, CrowdedTimeLabelsAreDroppedLeftToRight)
{
    CGraphData data; // "%5.0f" labels: 5 characters, 50 pixels at 10 per character
    GraphLayout wide = GraphLayout::Compute({ 0, 0, 800, 600 }, 60, 16);
    AxisPlan plan = GraphAxes::TimeAxis(data, wide, CFRect(0, 10, 1000, 0), Mono(10, 16));
    ASSERT_EQ(plan.labels.size(), 6u);
    for (const AxisLabel& label : plan.labels)
        EXPECT_TRUE(label.drawn) << label.text;
    EXPECT_EQ(plan.labels[2].text, "  400");
    // Half of the 50-pixel text and one more pixel.
    EXPECT_EQ(plan.labels[2].box.right, plan.labels[2].position + 26);
    EXPECT_EQ(plan.labels[5].box.right, wide.xLabel.right - 1) << "the last label sits flush right";
    EXPECT_EQ(plan.labels[5].box.top, wide.xLabel.bottom - 16);
    EXPECT_EQ(plan.unitsBox.right, plan.labels[5].box.left) << "units directly left of the last label";
    EXPECT_EQ(plan.unitsBox.Width(), plan.labels[5].box.Width());

    // 228 pixels of plot for six 50-pixel labels: every other one overlaps.
    GraphLayout narrow = GraphLayout::Compute({ 0, 0, 300, 600 }, 60, 16);
    plan = GraphAxes::TimeAxis(data, narrow, CFRect(0, 10, 1000, 0), Mono(10, 16));
    std::vector<bool> drawn;
    for (const AxisLabel& label : plan.labels)
        drawn.push_back(label.drawn);
    // The labels stand 228 / 5 = 45 pixels apart and are 50 wide. Each one is tested against the
    // last label drawn, so dropping one makes room for the next, and the final label gives way to
    // the fifth.
    EXPECT_EQ(drawn, (std::vector<bool> { true, false, true, false, true, false }));
    EXPECT_EQ(plan.labels[5].box.right, narrow.xLabel.right - 1);
}

TEST(GraphAxes, NoTimeLabelRunsIntoTheUnits)
{
    CGraphData data;
    const TextMetrics font = Mono(10, 16);
    int givenWay = 0;
    // Tries many widths, because the label before the last reaches the units only at some of them.
    for (int width = 250; width <= 900; width += 5) {
        GraphLayout layout = GraphLayout::Compute({ 0, 0, width, 600 }, 60, 16);
        AxisPlan plan = GraphAxes::TimeAxis(data, layout, CFRect(0, 10, 600, 0), font);
        // The units box is as wide as the last label, so the end of the text is worked out from
        // the text itself.
        const int unitsRight = plan.unitsBox.left + font.Width(plan.units);
        // The last label is left out, as it stands to the right of the units by design.
        for (size_t i = 0; i + 1 < plan.labels.size(); ++i) {
            const AxisLabel& label = plan.labels[i];
            if (label.drawn) {
                EXPECT_TRUE(label.box.right < plan.unitsBox.left || label.box.left > unitsRight)
                    << "width " << width << " label " << label.text;
            }
        }
        // Counts the widths where only the units can be the cause: in plain crowding the fourth
        // label goes and the fifth stays, as in the test above.
        givenWay += !plan.labels[4].drawn && plan.labels[3].drawn;
    }
    EXPECT_GT(givenWay, 0) << "some width puts the label before the last under the units";
}

TEST(GraphTitle, LongTitleFallsBackToTheAxisFont)
{
    PixelRect plot { 50, 10, 450, 300 }; // 400 wide
    GraphTitle shortTitle = GraphTitle::Layout(plot, 16, "PID", Mono(10, 18), Mono(6, 16));
    EXPECT_FALSE(shortTitle.axisFont);
    // A quarter of 400 is 100, so 200 to 300 around the centre, with one pixel added on each side.
    // The 30 pixels of text fit into that.
    EXPECT_EQ(shortTitle.box, (PixelRect { 199, 19, 301, 38 })) << "a quarter of the plot wide, centred";

    GraphTitle longTitle = GraphTitle::Layout(plot, 16, CString(25, 'W'), Mono(10, 18), Mono(6, 16));
    EXPECT_TRUE(longTitle.axisFont) << "250 pixels in bold exceed half the plot";
    // In the axis font the text takes 25 x 6 = 150 pixels, more than a quarter of the plot, so the
    // box grows to 150 and a pixel on each side.
    EXPECT_EQ(longTitle.box, (PixelRect { 174, 19, 326, 36 }));
}

TEST(GraphFonts, LabelFontHeightFollowsTheSignalSpan)
{
    CFRect view(0, 100, 1000, 0);
    // Factor x graph height / signal span: 1 x 500 / 100 = 5.
    EXPECT_EQ(GraphFonts::LabelPixelHeight(1, 500, view), 5);
    EXPECT_EQ(GraphFonts::LabelPixelHeight(5, 500, view), 25);
    EXPECT_EQ(GraphFonts::LabelPixelHeight(20, 500, view), 100);
    EXPECT_EQ(GraphFonts::LabelPixelHeight(1, 500, CFRect(0, 10000, 1000, 0)), 1) << "at least 1";
    EXPECT_EQ(GraphFonts::LabelPixelHeight(20, 500, CFRect(0, 0.001f, 1000, 0)), 500) << "never taller than the graph";
    // The span is 0 here, so the height goes to its upper limit instead of being divided by zero.
    EXPECT_EQ(GraphFonts::LabelPixelHeight(5, 500, CFRect(0, 1, 1000, 1)), 500) << "an empty span";

    // Factor 0 means automatic: the label font gets a fixed point size. Any other factor sets a
    // pixel size from the view, as the check with factor 5 shows.
    GraphFonts automatic = GraphFonts::Screen(0, 500, view);
    EXPECT_EQ(automatic.label.pointSize(), 8);
    EXPECT_EQ(automatic.axis.pointSize(), 10);
    EXPECT_EQ(GraphFonts::Screen(5, 500, view).label.pixelSize(), 25);
    // Printer fonts are set in pixels even with factor 0, so they are read with pixelSize; QFont
    // returns -1 from pointSize for such a font.
    GraphFonts printer = GraphFonts::Printer(0, 1200, view);
    EXPECT_EQ(printer.axis.pixelSize(), 24);
    EXPECT_EQ(printer.label.pixelSize(), 20);
}

} // namespace
