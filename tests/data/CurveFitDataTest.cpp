/*
 * Tests a curve through x/y points that is read forwards from x to y and in reverse from y to x,
 * either point to point or as a quadratic. A new curve already holds the origin; one helper adds
 * points to it and sets the fit type last, and another reads the points back. Adding or removing a
 * point, or changing the fit type, works out the coefficients and the connecting lines anew, so
 * the tests check values, formula and lines after such changes. The expected numbers come from
 * small point sets that can be worked out by hand.
 */
#include "data/CurveFitData.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Point
{
    float x;
    float y;
};

// The points join the origin of the new curve, so two given points make a curve of three. A
// refused point fails the test here, before its missing value could confuse a later check.
CCurveFitData CurveThrough(const std::vector<Point>& points, FITTYPE type = FitLinear)
{
    CCurveFitData curve;
    for (const Point& p : points)
        EXPECT_EQ(curve.AddFitPoint(p.x, p.y), 1) << p.x << ", " << p.y;
    curve.SetFitType(type);
    return curve;
}

std::vector<Point> PointsOf(const CCurveFitData& curve)
{
    std::vector<Point> points;
    for (int i = 0; i < curve.GetFitCount(); ++i) {
        Point p {};
        curve.GetFitPoint(i, &p.x, &p.y);
        points.push_back(p);
    }
    return points;
}

TEST(CurveFitData, NewCurveIsIdentity)
{
    // With the origin as its single point the curve has no slope to take, so it falls back to
    // slope 1 and y = x.
    CCurveFitData curve;
    ASSERT_EQ(curve.GetFitCount(), 1);
    float x = -1, y = -1;
    curve.GetFitPoint(0, &x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(curve.GetFitType(), FitLinear);
    EXPECT_EQ(curve.GetData(3.5f), 3.5f);
    EXPECT_EQ(curve.GetData(7), 7.0f);
    EXPECT_EQ(curve.GetReverseData(3.5f), 3.5f);
    EXPECT_EQ(curve.GetFormulaString(), "Y = X");
    EXPECT_EQ(curve.GetLineCount(), 0);
    EXPECT_EQ(curve.GetConstant(), 0.0f);
    EXPECT_EQ(curve.HasBeenModified(), 0);

    // Coefficients handed to the constructor are kept as given; no fit runs over them.
    CCurveFitData withCoefficients(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(withCoefficients.GetFitCount(), 1);
    EXPECT_EQ(withCoefficients.GetConstant(), 1.0f);
    EXPECT_EQ(withCoefficients.GetLinear(), 2.0f);
    EXPECT_EQ(withCoefficients.GetQuadratic(), 3.0f);
}

TEST(CurveFitData, PointToPointEvaluatesSegmentsAndExtendsEnds)
{
    // With the origin there are two segments, of slope 10 and 5. 15 gives 100 + 5 * 5 = 125, 25
    // goes on with slope 5 to 175, and -5 goes back with slope 10 to -50.
    CCurveFitData curve = CurveThrough({ { 10, 100 }, { 20, 150 } });
    EXPECT_EQ(curve.GetData(15.0f), 125.0f);
    EXPECT_EQ(curve.GetData(25.0f), 175.0f) << "last segment extended";
    EXPECT_EQ(curve.GetData(-5.0f), -50.0f) << "first segment extended";
    EXPECT_EQ(curve.GetData(5), 50.0f);
    EXPECT_EQ(curve.GetReverseData(125.0f), 15.0f);
    EXPECT_EQ(curve.GetReverseData(175.0f), 25.0f);
    EXPECT_EQ(curve.GetReverseData(50), 5.0f);
    // The formula names the slope to point 1, 100 / 10, although the second segment is flatter.
    EXPECT_EQ(curve.GetFormulaString(), "Y = 10.0000*X");
    EXPECT_EQ(curve.GetLinear(), 10.0f) << "linear fit: y1 / x1";
    EXPECT_EQ(curve.GetStartTime(), 0.0f);
    EXPECT_EQ(curve.GetStopTime(), 30.0f);
    EXPECT_EQ(curve.GetStart(), 0);
    EXPECT_EQ(curve.GetStop(), 30);
    EXPECT_EQ(curve.HasBeenModified(), 1);

    ASSERT_EQ(curve.GetLineCount(), 2) << "one line from each point to the next";
    EXPECT_TRUE(curve.GetLine(0) == CLine(0, 0, 10, 100, 0));
    EXPECT_TRUE(curve.GetLine(1) == CLine(10, 100, 20, 150, 0));
    EXPECT_FALSE(curve.GetLine(1).IsMoveable());
}

TEST(CurveFitData, AddFitPointOrdersAndRefuses)
{
    struct Case
    {
        const char* what;
        Point added;
        int result;
        std::vector<float> xs; // after the call
    };
    // A point is placed by its x, and its y must then lie above that of the point before it: at x
    // = 15 the point before has y = 100, so 120 is taken and 90 refused. An equal x goes in front,
    // which is why (10, 80) is measured against the origin and accepted.
    const Case cases[] = {
        { "above the last point", { 30, 200 }, 1, { 0, 10, 20, 30 } },
        { "between two points", { 15, 120 }, 1, { 0, 10, 15, 20 } },
        { "x below all but the origin goes after it", { 5, 50 }, 1, { 0, 5, 10, 20 } },
        { "y not above the point before", { 15, 90 }, 0, { 0, 10, 20 } },
        { "y equal to the point before", { 30, 150 }, 0, { 0, 10, 20 } },
        { "same x as a point goes before it", { 10, 80 }, 1, { 0, 10, 10, 20 } },
        { "x at the origin goes first unchecked", { 0, -5 }, 1, { 0, 0, 10, 20 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCurveFitData curve = CurveThrough({ { 10, 100 }, { 20, 150 } });
        // Building the curve has set the flag. After clearing it, the flag must match the result,
        // so a refused point leaves the curve unmodified.
        curve.SetModified(0);
        EXPECT_EQ(curve.AddFitPoint(c.added.x, c.added.y), c.result);
        std::vector<float> xs;
        for (const Point& p : PointsOf(curve))
            xs.push_back(p.x);
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(curve.GetLineCount(), static_cast<int>(c.xs.size()) - 1);
        EXPECT_EQ(curve.HasBeenModified(), c.result);
    }
}

TEST(CurveFitData, QuadraticFitThroughThreePoints)
{
    // The fit is a straight line through the ratios y / x, which are 2 at x = 1 and 3 at x = 2.
    // Its slope gives the quadratic term 1 and its value at x = 0 the linear term 1, so y = x +
    // x^2 and 3 gives 12.
    CCurveFitData curve = CurveThrough({ { 1, 2 }, { 2, 6 } }, FitQuadratic);
    EXPECT_EQ(curve.GetConstant(), 0.0f);
    EXPECT_EQ(curve.GetLinear(), 1.0f);
    EXPECT_EQ(curve.GetQuadratic(), 1.0f);
    EXPECT_EQ(curve.GetData(3.0f), 12.0f);
    EXPECT_EQ(curve.GetData(1), 2.0f);
    EXPECT_EQ(curve.GetReverseData(6.0f), 2.0f);
    EXPECT_EQ(curve.GetReverseData(2), 1.0f);
    EXPECT_EQ(curve.GetFormulaString(), "Y= 0+1.000*X+1.0000*X^2");
    // Above the last point the reverse goes on straight with the slope at
    // x = 2 taken over 0.1: (6 - 5.51) / 0.1 = 4.9.
    EXPECT_NEAR(curve.GetReverseData(12.0f), 2.0f + 6.0f / 4.9f, 1e-4);

    // The point-to-point forms stay available on a quadratic curve.
    EXPECT_EQ(curve.GetDataLinear(1.5f), 4.0f);
    EXPECT_EQ(curve.GetReverseDataLinear(4.0f), 1.5f);

    // Changing the type fits again: the quadratic term returns to 0 and the linear one to y1 / x1
    // = 2.
    curve.SetFitType(FitLinear);
    EXPECT_EQ(curve.GetData(1.5f), 4.0f) << "fit type 0 is point to point again";
    EXPECT_EQ(curve.GetQuadratic(), 0.0f);
    EXPECT_EQ(curve.GetLinear(), 2.0f);
}

TEST(CurveFitData, QuadraticFitWithFewPoints)
{
    // A quadratic needs two ratios. With the origin alone the curve stays y = x, and with one more
    // point it is the line through that point, here 10 / 4 = 2.5.
    CCurveFitData originOnly;
    originOnly.SetFitType(FitQuadratic);
    EXPECT_EQ(originOnly.GetLinear(), 1.0f);
    EXPECT_EQ(originOnly.GetQuadratic(), 0.0f);
    EXPECT_EQ(originOnly.GetData(4.0f), 4.0f);
    EXPECT_EQ(originOnly.GetReverseData(4.0f), 4.0f);

    CCurveFitData twoPoints = CurveThrough({ { 4, 10 } }, FitQuadratic);
    EXPECT_EQ(twoPoints.GetLinear(), 2.5f);
    EXPECT_EQ(twoPoints.GetQuadratic(), 0.0f);
    EXPECT_EQ(twoPoints.GetData(8.0f), 20.0f);
    EXPECT_EQ(twoPoints.GetReverseData(5.0f), 2.0f);
    EXPECT_NEAR(twoPoints.GetReverseData(20.0f), 8.0f, 1e-4) << "straight on beyond the last point";
}

TEST(CurveFitData, DownwardQuadraticGoesOnBeyondItsTop)
{
    // r = 3, 2: c = -1, b = mean(3 + 1, 2 + 2) = 4; y = 4x - x^2, top at x = 2.
    CCurveFitData curve = CurveThrough({ { 1, 3 }, { 2, 4 } }, FitQuadratic);
    EXPECT_EQ(curve.GetQuadratic(), -1.0f);
    EXPECT_EQ(curve.GetLinear(), 4.0f);
    EXPECT_EQ(curve.GetData(1.5f), 3.75f);
    // Beyond the top: from the last point with the slope (Q(2) - Q(1.9)) / 0.1 = 0.1.
    EXPECT_NEAR(curve.GetData(3.0f), 4.1f, 1e-4);
    EXPECT_EQ(curve.GetReverseData(3.0f), 0.75f) << "c not positive: y / b";
    // The last point is (2, 4) and the slope there 0.1, so y = 5 lies (5 - 4) / 0.1 = 10 further
    // on, at x = 12.
    EXPECT_NEAR(curve.GetReverseData(5.0f), 12.0f, 1e-3) << "beyond the last point: straight on";

    CCurveFitData originOnly(0, 4, -1);
    // With one point there is no last segment to continue, so the plain formula holds: 4 * 3 - 9 =
    // 3.
    EXPECT_EQ(originOnly.GetDataQuadratic(3.0f), 3.0f) << "the top rule needs two points";
}

TEST(CurveFitData, RemovingPoints)
{
    CCurveFitData curve = CurveThrough({ { 10, 100 }, { 20, 150 } });
    // The rectangle is there to show that RemoveAll also clears drawn items that do not belong to
    // the points.
    curve.AddRect(CFRect(0, 1, 1, 0, 0));
    EXPECT_EQ(curve.RemoveFitPoint(3), 0);
    EXPECT_EQ(curve.RemoveFitPoint(-1), 0);
    EXPECT_EQ(curve.GetFitCount(), 3);

    // The remaining points move down one index, so point 1 is now (20, 150) and the formula slope
    // is 150 / 20 = 7.5.
    EXPECT_EQ(curve.RemoveFitPoint(0), 1) << "the origin can be removed";
    std::vector<Point> left = PointsOf(curve);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].x, 10.0f);
    EXPECT_EQ(curve.GetLineCount(), 1);
    EXPECT_EQ(curve.GetStartTime(), 10.0f);
    EXPECT_EQ(curve.GetFormulaString(), "Y = 7.5000*X") << "y/x of point 1";

    // RemoveAll does not leave the list empty: it goes back to the origin alone, as in a new
    // curve.
    curve.RemoveAll();
    EXPECT_EQ(curve.GetFitCount(), 1);
    EXPECT_EQ(curve.GetLineCount(), 0);
    EXPECT_EQ(curve.GetRectCount(), 0);
    EXPECT_EQ(curve.GetData(9.0f), 9.0f);

    // Without any point the curve is still y = x and has an empty range.
    EXPECT_EQ(curve.RemoveFitPoint(0), 1);
    EXPECT_EQ(curve.GetFitCount(), 0);
    EXPECT_EQ(curve.GetData(9.0f), 9.0f);
    EXPECT_EQ(curve.GetReverseData(9.0f), 9.0f);
    // Choosing a quadratic fit without points must still give y = x, as there is nothing to divide
    // by.
    curve.SetFitType(FitQuadratic);
    EXPECT_EQ(curve.GetData(9.0f), 9.0f);
    EXPECT_EQ(curve.GetStop(), 0);
    EXPECT_EQ(curve.AddFitPoint(5, 5), 1) << "the first point of an empty curve is taken as it is";
}

TEST(CurveFitData, HugePointsGiveClampedRange)
{
    // 3e9 does not fit an int, and converting such a float is undefined in C++, so the stop must
    // be limited first.
    CCurveFitData curve = CurveThrough({ { 3e9f, 1 } });
    EXPECT_EQ(curve.GetStart(), 0);
    EXPECT_EQ(curve.GetStop(), 2147483647);
}

TEST(CurveFitData, CopyAndComparison)
{
    CCurveFitData curve = CurveThrough({ { 1, 2 }, { 2, 6 } }, FitQuadratic);
    curve.SetSmoothWidth(3);
    CCurveFitData copy(curve);
    EXPECT_TRUE(copy == curve);
    EXPECT_EQ(copy.GetLineCount(), 2) << "the graph data part is copied";
    EXPECT_EQ(copy.GetSmoothWidth(), 3);
    EXPECT_EQ(copy.GetData(3.0f), 12.0f);

    CCurveFitData assigned;
    assigned = curve;
    EXPECT_FALSE(assigned != curve);

    CCurveFitData otherType = curve;
    otherType.SetFitType(FitLinear);
    // The type is part of the comparison, so curves over the same points differ when fitted
    // differently.
    EXPECT_TRUE(otherType != curve);

    CCurveFitData otherPoint = curve;
    // Point 2 is exchanged for (2, 7) and the old coefficients are then put back, so the curves
    // differ in that point alone.
    otherPoint.RemoveFitPoint(2);
    otherPoint.AddFitPoint(2, 7);
    otherPoint.SetData(curve.GetConstant(), curve.GetLinear(), curve.GetQuadratic());
    EXPECT_TRUE(otherPoint != curve);

    CCurveFitData otherCoefficient = curve;
    // The reverse case: same points and type, with the quadratic term changed from 1 to 2.
    otherCoefficient.SetData(0, 1, 2);
    EXPECT_TRUE(otherCoefficient != curve);

    CCurveFitData window = curve;
    window.SetWindow(1, 2, 3, 4);
    EXPECT_TRUE(window == curve) << "the graph data part is not compared";
}

} // namespace
