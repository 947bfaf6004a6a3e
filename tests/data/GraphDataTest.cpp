/*
 * Checks the overlay lists and defaults of the plain graph data object, then how the array and
 * function forms turn a position into a value. The tests build their own objects, so they share no
 * state and can run in any order.
 */
#include "data/GraphArrayData.h"
#include "data/GraphFunctionData.h"

#include <gtest/gtest.h>

namespace {

TEST(GraphData, NewSourceDefaults)
{
    CGraphData g;
    EXPECT_EQ(g.GetWindow().left, 0.0f);
    EXPECT_EQ(g.GetWindow().right, 1000.0f);
    EXPECT_EQ(g.GetWindow().top, 1000.0f);
    EXPECT_EQ(g.GetWindow().bottom, 0.0f);
    EXPECT_EQ(g.GetSmoothWidth(), 1);
    EXPECT_EQ(g.HasBeenModified(), 0);
    EXPECT_EQ(g.GetTip(1, 1), "ERROR");
    EXPECT_EQ(g.CvtToTime(12.4f, 1000), "   12");
    EXPECT_EQ(g.CvtToSignal(3.0f, 10), "     3");
}

TEST(GraphData, OverlayListsAndModifiedFlag)
{
    CGraphData g;
    CLine a(1, 2, 3, 4, 0), b(5, 6, 7, 8, 1);
    g.AddLine(a);
    g.AddLine(b);
    g.SetModified(0);
    g.DelLine(CLine(9, 9, 9, 9, 0));
    EXPECT_EQ(g.GetLineCount(), 2) << "a line that is not in the list removes nothing";
    CLine aWithLimits = a;
    aWithLimits.SetLimits(-1, 10, 10, -1);
    EXPECT_TRUE(aWithLimits == a) << "limits are not compared";
    g.SetModified(0);
    g.SetLine(0, b);
    EXPECT_EQ(g.HasBeenModified(), 0) << "SetLine leaves the flag";
    // After SetLine both entries equal b, yet the count falls only from 2 to 1: deleting by value
    // takes out one match, not all. The flag was still 0 before this call, so the 1 below comes
    // from the deletion.
    g.DelLine(b);
    EXPECT_EQ(g.GetLineCount(), 1);
    EXPECT_EQ(g.HasBeenModified(), 1);
    g.DelLine(5); // out of range: ignored
    EXPECT_EQ(g.GetLineCount(), 1);

    g.AddText(CText(1.0f, 2.0f, "x"));
    g.AddRect(CFRect(0, 1, 1, 0, 7));
    CGraphData copy;
    copy = g;
    EXPECT_EQ(copy.GetTextCount(), 1);
    EXPECT_EQ(copy.GetRect(0).flag, 7);
    EXPECT_TRUE(CFRect(0, 1, 1, 0, 1) == copy.GetRect(0)) << "the flag is not compared";
}

TEST(GraphData, VerticalMoveableLine)
{
    CLine v(5.0f, 1.0f, 9.0f);
    EXPECT_TRUE(v.IsMoveable());
    // The ends lie so far out that the line crosses any ordinary signal range, whatever the window
    // shows.
    EXPECT_EQ(v.y1, 1e11f);
    EXPECT_EQ(v.y2, -1e11f);
    EXPECT_EQ(v.GetLeftLimit(), 1.0f);
    EXPECT_EQ(v.GetRightLimit(), 9.0f);
    EXPECT_EQ(v.Width(), 0.0f);
}

TEST(GraphArrayData, SmoothingClipsToTheArray)
{
    float values[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    CGraphArrayData g;
    g.SetData(10, values);
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(g.GetData(i), values[i]);
    // Position 0 reads as 0 although values[0] is 1, and so does position 10, one past the last
    // sample.
    EXPECT_EQ(g.GetData(0), 0.0f);
    EXPECT_EQ(g.GetData(10), 0.0f);
    g.SetSmoothWidth(4);
    // Width 4 reaches two samples to each side, cut at the array ends, and divides by the samples
    // left. Position 1 averages indexes 0 to 3, giving 2.5; position 9 averages indexes 7 to 9,
    // giving 9.
    EXPECT_FLOAT_EQ(g.GetData(1), (1 + 2 + 3 + 4) / 4.0f);
    EXPECT_FLOAT_EQ(g.GetData(9), (8 + 9 + 10) / 3.0f);
    // 0.55 times ten is 5.5 and the fraction is dropped, so position 5 is read.
    EXPECT_FLOAT_EQ(g.GetData(0.55f), g.GetData(5)) << "ten positions per x unit";
}

TEST(GraphFunctionData, RangeIsInclusive)
{
    CGraphFunctionData f;
    // The last three arguments are the coefficients of 1 + 2x + 0.5x², so x = 3 gives 11.5.
    // Outside 1 to 3 the result is 0.
    f.SetData(1.0f, 3.0f, 1.0f, 2.0f, 0.5f);
    EXPECT_EQ(f.GetData(1.0f), 1.0f + 2.0f + 0.5f);
    EXPECT_EQ(f.GetData(3.0f), 1.0f + 6.0f + 4.5f);
    EXPECT_EQ(f.GetData(0.999f), 0.0f);
    EXPECT_EQ(f.GetData(3.001f), 0.0f);
    EXPECT_EQ(f.GetStart(), 1);
    EXPECT_EQ(f.GetStopTime(), 3.0f);
}

} // namespace
