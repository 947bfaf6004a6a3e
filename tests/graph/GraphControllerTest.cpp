/*
 * Checks how the graph's controller turns commands, pixels and zoom bands into a view, and how it
 * passes changes on to its data source. The fixture gives the controller a layout, then the
 * source, then the view; SetView also writes the window into the source, so the source has to be
 * attached first. Tests work out mouse positions from times with PixelOf, which uses the mapping
 * of the current view. The source is shared state: it holds the lines, the smoothing width, the
 * remembered window and the modified flag that the tests read back.
 */
#include "graph/GraphController.h"
#include "SyntheticGraphSource.h"
#include "graph/GraphCommands.h"

#include <gtest/gtest.h>

namespace {

// A 600 s chromatogram-like source with marker lines at 100, 118 and 136 s,
// each held within 50..200 s, in a 800 x 600 layout (plot 62..790 x 9..576).
class GraphControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_source.AddPeak(118, 50, 2, "Toluene");
        m_source.BuildOverlays(100, 118, 136, 50, 200);
        m_graph.SetLayout(GraphLayout::Compute({ 0, 0, 800, 600 }, 60, 16));
        m_graph.SetData(&m_source);
        m_graph.SetView(0, 100, 1000, 0);
    }
    int PixelOf(float t) const { return m_graph.Mapping().PixelX(t); }

    // 15 x 600 = 9000 samples, 15 for each of the 600 s. Declared before the controller, which
    // keeps a pointer to it and so has to be destroyed first.
    SyntheticGraphSource m_source { 15 * 600 };
    GraphController m_graph;
};

TEST_F(GraphControllerTest, SetViewOrdersTheWindowAndMirrorsItInTheSource)
{
    // SetUp has already set a view, so the flag is cleared to show the effect of the next call
    // alone.
    m_source.SetModified(0);
    m_graph.SetView(300, -5, 100, 40);
    const CFRect& v = m_graph.GetView();
    EXPECT_EQ(v.left, 100);
    EXPECT_EQ(v.right, 300);
    EXPECT_EQ(v.top, 40);
    EXPECT_EQ(v.bottom, -5);
    const CFRect& w = m_source.GetWindow();
    EXPECT_EQ(w.left, 300) << "the source gets the values unchanged";
    EXPECT_EQ(w.top, -5);
    EXPECT_EQ(w.right, 100);
    EXPECT_EQ(w.bottom, 40);
    EXPECT_EQ(m_source.HasBeenModified(), 1);

    // A source remembers its zoom: a new controller takes it over.
    m_source.SetWindow(10, 20, 30, 0);
    GraphController other;
    other.SetData(&m_source);
    EXPECT_EQ(other.GetView().left, 10);
    EXPECT_EQ(other.GetView().right, 30);
}

TEST_F(GraphControllerTest, CommandsAndTheirMenuStates)
{
    // -1 is no valid state, so it would show if GetCommandState left a value unwritten.
    int enabled = -1, checked = -1;
    ASSERT_EQ(m_graph.GetCommandState(GraphCommand::PreviousZoom, &enabled, &checked), 1);
    EXPECT_EQ(enabled, 0) << "nothing to go back to";
    // Normalize puts the old view on the zoom stack, which gives Previous Zoom something to return
    // to.
    m_graph.OnCommand(GraphCommand::Normalize);
    m_graph.GetCommandState(GraphCommand::PreviousZoom, &enabled, &checked);
    EXPECT_EQ(enabled, 1);

    m_graph.GetCommandState(GraphCommand::Grid, &enabled, &checked);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(m_graph.OnCommand(GraphCommand::Grid), 1);
    m_graph.GetCommandState(GraphCommand::Grid, &enabled, &checked);
    EXPECT_EQ(checked, 0);

    for (const GraphCommandInfo& c : kSmoothCommands) {
        m_source.SetModified(0);
        EXPECT_EQ(m_graph.OnCommand(c.id), 1) << c.text;
        EXPECT_EQ(m_source.GetSmoothWidth(), c.value) << c.text;
        EXPECT_EQ(m_source.HasBeenModified(), 1) << c.text;
        // The smoothing commands exclude one another: after each one, it alone may be checked.
        for (const GraphCommandInfo& other : kSmoothCommands) {
            m_graph.GetCommandState(other.id, &enabled, &checked);
            EXPECT_EQ(checked, other.id == c.id ? 1 : 0) << c.text << " / " << other.text;
        }
    }

    for (const GraphCommandInfo& c : kLabelSizeCommands) {
        m_source.SetModified(0);
        EXPECT_EQ(m_graph.OnCommand(c.id), 1) << c.text;
        EXPECT_EQ(m_graph.GetLabelSizeFactor(), c.value) << c.text;
        EXPECT_EQ(m_source.HasBeenModified(), 1) << c.text << ": the view is set again";
        m_graph.GetCommandState(c.id, &enabled, &checked);
        EXPECT_EQ(checked, 1) << c.text;
    }

    m_graph.OnCommand(GraphCommand::StatusBlock);
    m_graph.GetCommandState(GraphCommand::StatusBlock, &enabled, &checked);
    EXPECT_EQ(checked, 1);

    // A result of 0 tells the caller that the id does not belong to the graph.
    EXPECT_EQ(m_graph.OnCommand(12345), 0) << "not a graph command";
    EXPECT_EQ(m_graph.GetCommandState(12345, &enabled, &checked), 0);
}

TEST_F(GraphControllerTest, LineHitTestFindsTheNearestMoveableLine)
{
    // Within 2.5 % of 1000 s = 25 s; the baseline line of the peak is not moveable.
    EXPECT_EQ(m_graph.LineHitTest(PixelOf(104)), 0);
    // 112 s is within 25 s of all three lines: 12 s from the first, 6 s from the second and 24 s
    // from the third. The nearest wins, not the first in reach.
    EXPECT_EQ(m_graph.LineHitTest(PixelOf(112)), 1);
    EXPECT_EQ(m_graph.LineHitTest(PixelOf(150)), 2);
    EXPECT_EQ(m_graph.LineHitTest(PixelOf(300)), -1);

    // Equal distance: the first line wins; lines at or before 0 never hit.
    m_source.RemoveAllLines();
    // This line at -1 s lies only 1 s from time 0, well within reach, and is still not found. It
    // takes index 0, so the two equal lines at 200 s are 1 and 2.
    m_source.AddLine(CLine(-1, 100000, -1, 0, 1));
    m_source.AddLine(CLine(200, 0, 400));
    m_source.AddLine(CLine(200, 0, 400));
    EXPECT_EQ(m_graph.LineHitTest(PixelOf(0)), -1);
    EXPECT_EQ(m_graph.LineHitTest(PixelOf(200)), 1);
}

TEST_F(GraphControllerTest, DraggedLineStaysWithinItsLimits)
{
    m_graph.DragLine(1, PixelOf(160));
    // One pixel is 1000 s / 728 = 1.37 s, so the position can only be exact to about that much.
    EXPECT_NEAR(m_source.GetLine(1).x1, 160, 1.5);
    EXPECT_EQ(m_source.GetLine(1).x1, m_source.GetLine(1).x2);

    // Taken before the drag, because the returned strip has to cover the old place of the line as
    // well as the new one.
    int oldPixel = PixelOf(m_source.GetLine(1).x1);
    PixelRect strip = m_graph.DragLine(1, PixelOf(900));
    EXPECT_EQ(m_source.GetLine(1).x1, 200) << "held at the maximum";
    EXPECT_EQ(m_source.GetLine(1).x2, 200);
    EXPECT_EQ(strip.left, oldPixel - 2);
    EXPECT_EQ(strip.right, PixelOf(200) + 3);

    m_graph.DragLine(1, 0);
    EXPECT_EQ(m_source.GetLine(1).x1, 50) << "held at the minimum";
    // An unknown index changes nothing and gives an empty strip, so there is nothing to repaint.
    EXPECT_EQ(m_graph.DragLine(99, 300).Width(), 0) << "no such line";
}

TEST_F(GraphControllerTest, RubberBandZoom)
{
    // A band must be more than 10 pixels in both directions; one short side is enough to treat it
    // as a click.
    EXPECT_EQ(m_graph.ZoomTo(100, 100, 110, 300), GraphController::ZoomIgnored) << "10 pixels wide";
    EXPECT_EQ(m_graph.ZoomTo(100, 100, 300, 110), GraphController::ZoomIgnored) << "10 pixels high";
    EXPECT_EQ(m_graph.GetZoomDepth(), 0);

    CFRect before = m_graph.GetView();
    // Corners in any order: time from the x edges, signal from the y edges.
    ASSERT_EQ(m_graph.ZoomTo(426, 576, 62, 292), GraphController::ZoomDone);
    EXPECT_EQ(m_graph.GetZoomDepth(), 1);
    EXPECT_TRUE(m_graph.GetZoomStack().back() == before);
    EXPECT_FLOAT_EQ(m_graph.GetView().left, 0);
    // The band ends at pixel 426, which is 364 of 728 pixels from the left edge, so half of 1000
    // s.
    EXPECT_FLOAT_EQ(m_graph.GetView().right, 500);
    EXPECT_FLOAT_EQ(m_graph.GetView().bottom, 0);
    // (576 - 292) / 567 of 100 gives 50.09, hence the tolerance.
    EXPECT_NEAR(m_graph.GetView().top, 50, 0.1);

    // 0.01 s over 728 pixels: an 11-pixel band spans 0.00015 s.
    m_graph.SetView(0, 100, 0.01f, 0);
    before = m_graph.GetView();
    EXPECT_EQ(m_graph.ZoomTo(100, 100, 111, 300), GraphController::ZoomTooSmall);
    EXPECT_TRUE(m_graph.GetView() == before);
    // The refused band adds nothing to the stack; the one entry is from the zoom above.
    EXPECT_EQ(m_graph.GetZoomDepth(), 1);
}

TEST_F(GraphControllerTest, AViewOfTheUsersOwnStopsFollowingTheDataUntilAutoRange)
{
    struct Case
    {
        const char* step;
        bool (*run)(GraphController&);
        bool follows;
    };
    // The steps run in this order on one controller, so each row starts from the state the
    // previous one left. Previous Zoom needs the views stored by the zooms before it, and the grid
    // row expects false only because the grid does not touch the state.
    const Case cases[] = {
        { "at first", [](GraphController&) { return true; }, true },
        { "band too small",
            [](GraphController& g) { return g.ZoomTo(100, 100, 105, 300) == GraphController::ZoomIgnored; }, true },
        { "band zoom", [](GraphController& g) { return g.ZoomTo(100, 100, 400, 300) == GraphController::ZoomDone; },
            false },
        { "Auto Range", [](GraphController& g) { return g.OnCommand(GraphCommand::AutoRange) == 1; }, true },
        { "Normalize", [](GraphController& g) { return g.OnCommand(GraphCommand::Normalize) == 1; }, false },
        { "Auto Range again",
            [](GraphController& g) {
                g.AutoRange();
                return true;
            },
            true },
        { "Previous Zoom", [](GraphController& g) { return g.PreviousZoom() == 1; }, false },
        { "grid", [](GraphController& g) { return g.OnCommand(GraphCommand::Grid) == 1; }, false },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.run(m_graph)) << c.step;
        EXPECT_EQ(m_graph.FollowsData(), c.follows) << c.step;
    }
}

TEST_F(GraphControllerTest, CursorKindAndReadout)
{
    EXPECT_EQ(m_graph.CursorKindAt(30, 300), GraphController::CursorArrow);
    // 590 is below the plot, which ends at 576; the point before it is left of the plot's edge at
    // 62.
    EXPECT_EQ(m_graph.CursorKindAt(400, 590), GraphController::CursorArrow);
    EXPECT_EQ(m_graph.CursorKindAt(PixelOf(118), 300), GraphController::CursorLineDrag);
    EXPECT_EQ(m_graph.CursorKindAt(PixelOf(500), 300), GraphController::CursorCross);

    // Values below 10 in size get three decimals and others one; the sign does not count, as
    // -9.9994 shows.
    EXPECT_EQ(GraphController::FormatReadout(12.34f, 5.5f, 0.25f), "  12.3S   5.500mV   0.250mV/S");
    EXPECT_EQ(GraphController::FormatReadout(100, 123.4f, -12.5f), " 100.0S   123.4mV   -12.5mV/S");
    EXPECT_EQ(GraphController::FormatReadout(3600, -9.9994f, 10), "3600.0S  -9.999mV    10.0mV/S");

    int x = PixelOf(118);
    // The time is read back from the pixel, since a whole pixel does not hit 118 s exactly.
    float t = m_graph.Mapping().TimeAt(x);
    float v = m_source.GetData(t);
    // The slope is the change over the last 0.1 s, times 10 to make it per second.
    EXPECT_EQ(m_graph.Readout(x), GraphController::FormatReadout(t, v, (v - m_source.GetData(t - 0.1f)) * 10));
}

} // namespace
