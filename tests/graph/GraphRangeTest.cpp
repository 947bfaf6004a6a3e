#include "graph/GraphRange.h"
#include "TestSources.h"
#include "graph/GraphController.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(GraphRange, RangeTableRounding)
{
    struct Case
    {
        float value, top, bottom;
    };
    const Case cases[] = {
        { 0, 0.1f, 0 }, // a zero top still gets a range
        { 100, 200, 100 }, // a table value moves the top up one step
        { 99, 100, 10 }, // no 50 or 20 between 100 and 10
        { 15, 100, 10 }, { 0.05f, 0.1f, 0 }, { -0.05f, 0, -0.1f }, { -150, -100, -200 }, { 4999999, 5000000, 2000000 },
        { 5000000, 10000000, 5000000 }, { 2e7f, 10000000, 10000000 }, // held at the table's top
        { -3e6f, -2000000, -2000000 }, // held at the table's bottom
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(GraphRange::RoundTop(c.value), c.top) << "top " << c.value;
        EXPECT_FLOAT_EQ(GraphRange::RoundBottom(c.value), c.bottom) << "bottom " << c.value;
    }
}

TEST(GraphRange, AutoRangeOfSignals)
{
    struct Case
    {
        const char* what;
        std::function<float(float)> signal;
        float top, bottom;
    };
    const Case cases[] = {
        { "flat zero", [](float) { return 0.0f; }, 0.1f, 0 },
        // 80 x 1.25 = 100 is itself a table value: the top goes one step further.
        { "peak at 80", [](float t) { return t >= 40 && t < 41 ? 80.0f : 0.0f; }, 200, 0 },
        // The negative minimum of -90 lifts the top to 90 before the headroom;
        // from the positive peak alone it would be 12.5 -> 100.
        { "deep negative", [](float t) { return t < 50 ? 10.0f : -90.0f; }, 200, -100 },
        { "constant 50", [](float) { return 50.0f; }, 100, 10 },
    };
    for (const Case& c : cases) {
        FunctionSource source(c.signal, 0, 100, 100);
        CFRect r = GraphRange::AutoRange(source, 500);
        EXPECT_FLOAT_EQ(r.left, 0) << c.what;
        EXPECT_FLOAT_EQ(r.right, 100) << c.what;
        EXPECT_FLOAT_EQ(r.top, c.top) << c.what;
        EXPECT_FLOAT_EQ(r.bottom, c.bottom) << c.what;
    }
}

TEST(GraphRange, AutoRangeTimeRangeFromSourceAndOverlays)
{
    FunctionSource empty([](float) { return 0.0f; }, 0, 0, 0);
    CFRect r = GraphRange::AutoRange(empty, 500);
    EXPECT_FLOAT_EQ(r.left, 0);
    EXPECT_FLOAT_EQ(r.right, 1000) << "a maximum time of 0 shows 0..1000";

    FunctionSource source([](float) { return 1.0f; }, 10, 100, 100);
    source.AddRect(CFRect(5, 300, 120, -20));
    source.AddLine(CLine(-1, 100000, 150, 0, 1)); // starts before 0, ends beyond the bars
    r = GraphRange::AutoRange(source, 500);
    EXPECT_FLOAT_EQ(r.left, 0) << "0.9 x -1 is negative and becomes 0";
    EXPECT_FLOAT_EQ(r.right, 165) << "1.1 x the line's end";
    EXPECT_FLOAT_EQ(r.top, 500) << "the bar top 300 with headroom";
    EXPECT_FLOAT_EQ(r.bottom, -100);

    // Sampling starts at 0, not at the start time, so a spike before it counts.
    FunctionSource late([](float t) { return t < 10 ? 1000.0f : 0.0f; }, 50, 100, 100);
    r = GraphRange::AutoRange(late, 500);
    EXPECT_FLOAT_EQ(r.left, 50);
    EXPECT_FLOAT_EQ(r.top, 2000);
}

TEST(GraphRange, AutoRangeOfADegenerateRangeEnds)
{
    // Start and maximum time equal: a zero sampling step must not loop.
    FunctionSource point([](float) { return 3.0f; }, 5, 5, 5);
    CFRect r = GraphRange::AutoRange(point, 0);
    EXPECT_FLOAT_EQ(r.left, 5);
    EXPECT_FLOAT_EQ(r.right, 5);
}

TEST(GraphRange, NormalizeFitsTheVisibleDataExactly)
{
    // Rises to 40 at t = 50, falls to 15 at t = 0.
    FunctionSource source([](float t) { return 40 - std::fabs(t - 50) * 0.5f; }, 0, 1000, 1000);
    CFRect r = GraphRange::Normalize(source, CFRect(0, 1000, 100, -1000), 500);
    EXPECT_FLOAT_EQ(r.left, 0);
    EXPECT_FLOAT_EQ(r.right, 100);
    EXPECT_FLOAT_EQ(r.top, 40);
    EXPECT_FLOAT_EQ(r.bottom, 15);

    // Sampling stops at the source's stop time.
    FunctionSource rising([](float t) { return t; }, 0, 60, 60);
    r = GraphRange::Normalize(rising, CFRect(0, 1000, 100, 0), 500);
    EXPECT_LT(r.top, 60);
    EXPECT_GT(r.top, 59.9f);

    FunctionSource flat([](float) { return 7.0f; }, 0, 100, 100);
    r = GraphRange::Normalize(flat, CFRect(0, 1000, 100, 0), 500);
    EXPECT_FLOAT_EQ(r.bottom, 7);
    EXPECT_FLOAT_EQ(r.top, 8) << "an empty signal range gets a span of 1";

    flat.AddRect(CFRect(0, 30, 10, -2));
    r = GraphRange::Normalize(flat, CFRect(0, 1000, 100, 0), 500);
    EXPECT_FLOAT_EQ(r.top, 30);
    EXPECT_FLOAT_EQ(r.bottom, -2);
}

TEST(GraphRange, OverlayTracesCountWithTheirOffsets)
{
    FunctionSource own([](float) { return 10.0f; }, 0, 100, 100);
    FunctionSource longer([](float t) { return t < 140 ? 10.0f : 5000.0f; }, 0, 140, 150);
    CGraphOverlay overlay;
    overlay.AddTrace({ &longer, 0xFF0000, 300.0f, "longer" });
    // Its time range and its shifted signal; past its own stop it is not sampled.
    CFRect r = GraphRange::AutoRange(own, 500, &overlay);
    EXPECT_FLOAT_EQ(r.right, 150);
    EXPECT_FLOAT_EQ(r.top, 500) << "310 x 1.25, rounded up; 5300 had the trace been sampled past its stop";
    EXPECT_FLOAT_EQ(r.bottom, 10);
    EXPECT_FLOAT_EQ(GraphRange::AutoRange(own, 500).top, 100) << "without the overlay";

    r = GraphRange::Normalize(own, CFRect(0, 1000, 200, 0), 500, &overlay);
    EXPECT_FLOAT_EQ(r.top, 310);
    EXPECT_FLOAT_EQ(r.bottom, 10);
}

TEST(GraphRange, NormalizeTwiceThenPreviousZoomTwice)
{
    FunctionSource source([](float t) { return t < 50 ? 5.0f : 20.0f; }, 0, 100, 100);
    GraphController graph;
    graph.SetLayout(GraphLayout::Compute({ 0, 0, 600, 400 }, 60, 16));
    graph.SetData(&source);
    graph.SetView(0, 1000, 100, -1000);
    CFRect v0 = graph.GetView();

    graph.Normalize();
    CFRect v1 = graph.GetView();
    EXPECT_FLOAT_EQ(v1.top, 20);
    EXPECT_FLOAT_EQ(v1.bottom, 5);
    graph.Normalize();
    EXPECT_EQ(graph.GetZoomDepth(), 2);

    EXPECT_EQ(graph.PreviousZoom(), 1);
    EXPECT_TRUE(graph.GetView() == v1);
    EXPECT_EQ(graph.GetZoomDepth(), 1);
    EXPECT_EQ(graph.PreviousZoom(), 1);
    EXPECT_TRUE(graph.GetView() == v0);
    EXPECT_EQ(graph.GetZoomDepth(), 0);
    EXPECT_EQ(graph.PreviousZoom(), 0) << "an empty stack changes nothing";
    EXPECT_TRUE(graph.GetView() == v0);

    graph.AutoRange();
    EXPECT_EQ(graph.GetZoomDepth(), 0) << "Auto Range does not push";
}

} // namespace
