// Calibration statistics, detection limits and RPD against values worked out
// independently (expected_statistics.py beside this file), not by the code.

#include "data/CurveFitData.h"
#include "qc/CalibrationStats.h"
#include "qc/ControlChart.h"
#include "qc/DetectionLimit.h"
#include "qc/QcEvaluation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The two vectors back and errorPercent need one entry per point, in the order of the points,
// because the test reads them with the same index.
struct CurveCase
{
    const char* name;
    FITTYPE fit;
    std::vector<std::pair<float, float>> points; // area, ppm (the origin is implicit)
    double r2, r, rfMean, rfRsd;
    std::vector<double> back; // ppm
    std::vector<double> errorPercent;
    QcVerdict linearity, levels;
};

// The response factor is area divided by ppm. For the first curve that gives 10, 12 and 10, with
// mean 10.667, standard deviation 1.155 (n - 1) and so 10.83 % RSD. The bending curve gives 10, 20
// and 30: mean 20, standard deviation 10, RSD 50 %, which fails the default limit although every
// level is met exactly.
const CurveCase kCurves[] = {
    // A point-to-point curve passes through its levels: r^2 is 1 and only the RF %RSD judges it.
    { "point to point, linear response", FitLinear, { { 100, 10 }, { 600, 50 }, { 1000, 100 } }, 1, 1, 10.6666667,
        10.8253175, { 10, 50, 100 }, { 0, 0, 0 }, QcVerdict::Pass, QcVerdict::Pass },
    { "point to point, bending response", FitLinear, { { 100, 10 }, { 1000, 50 }, { 3000, 100 } }, 1, 1, 20, 50,
        { 10, 50, 100 }, { 0, 0, 0 }, QcVerdict::Fail, QcVerdict::Pass },
    { "quadratic, slight bend", FitQuadratic, { { 100, 10 }, { 520, 50 }, { 1000, 100 } }, 0.998969096, 0.999484415,
        10.1333333, 2.27901422, { 9.89697802, 51.3392857, 98.4546703 }, { -1.03021978, 2.67857143, -1.54532967 },
        QcVerdict::Pass, QcVerdict::Pass },
    // r^2 below 0: r is given as 0; every level but none within 30 %.
    { "quadratic, scattered levels", FitQuadratic, { { 100, 10 }, { 300, 50 }, { 1000, 60 }, { 1200, 100 } },
        -2.58500611, 0, 11.1666667, 39.7138349, { 4.79365079, 20.3333333, 137.222222, 188.47619 },
        { -52.0634921, -59.3333333, 128.703704, 88.4761905 }, QcVerdict::Fail, QcVerdict::Fail },
};

TEST(CalibrationStats, MatchTheIndependentComputation)
{
    for (const CurveCase& c : kCurves) {
        SCOPED_TRACE(c.name);
        CCurveFitData curve;
        // A refused point would leave the curve with fewer levels than the table, and the
        // comparison by index would no longer fit, so the test stops at once.
        for (auto [x, y] : c.points)
            ASSERT_EQ(curve.AddFitPoint(x, y), 1);
        curve.SetFitType(c.fit);
        CCalibrationStats s = EvaluateCalibration(curve, CQcLimits());
        ASSERT_EQ(s.points.size(), c.points.size());
        EXPECT_TRUE(s.r2Defined);
        EXPECT_NEAR(s.r2, c.r2, 1e-5);
        EXPECT_NEAR(s.r, c.r, 1e-5);
        EXPECT_NEAR(s.rfMean, c.rfMean, 1e-5);
        EXPECT_NEAR(s.rfRsd, c.rfRsd, 1e-4);
        for (size_t i = 0; i < c.points.size(); ++i) {
            // The tolerance is a fraction of the expected value, so a new row needs
            // back-calculated values above zero; zero would leave no tolerance at all.
            EXPECT_NEAR(s.points[i].backCalculated, c.back[i], 1e-4 * c.back[i]);
            // The error is signed and relative to the nominal: 9.897 for a 10 ppm level is -1.03
            // %.
            EXPECT_NEAR(s.points[i].errorPercent, c.errorPercent[i], 1e-3);
            EXPECT_NEAR(s.points[i].residual, c.back[i] - c.points[i].second, 1e-4 * c.back[i]);
        }
        EXPECT_EQ(s.linearity, c.linearity);
        EXPECT_EQ(s.pointsVerdict, c.levels);
        // One failing part fails the whole. This expression turns anything but Fail into Pass,
        // which suits the table because it has no NotEvaluated rows.
        EXPECT_EQ(s.verdict,
            c.linearity == QcVerdict::Fail || c.levels == QcVerdict::Fail ? QcVerdict::Fail : QcVerdict::Pass);
        // The last point is taken as the highest, so the points of a row must be listed with
        // rising ppm.
        EXPECT_DOUBLE_EQ(s.topConcentration, c.points.back().second);
    }
}

TEST(CalibrationStats, LimitsDecideTheVerdicts)
{
    CCurveFitData bending;
    bending.AddFitPoint(100, 10);
    bending.AddFitPoint(1000, 50);
    bending.AddFitPoint(3000, 100);
    CQcLimits loose;
    loose.rfRsdMax = 50; // RF %RSD is exactly 50
    // A figure equal to its limit still passes. With the default limits the same three points fail
    // in the table above.
    EXPECT_EQ(EvaluateCalibration(bending, loose).linearity, QcVerdict::Pass);

    CCurveFitData slight;
    slight.AddFitPoint(100, 10);
    slight.AddFitPoint(520, 50);
    slight.AddFitPoint(1000, 100);
    slight.SetFitType(FitQuadratic);
    CQcLimits strict;
    strict.r2Min = 0.9995; // r^2 0.99897 fails, so only the RF %RSD of 2.28 carries it
    strict.pointErrorMax = 2.5; // the 50 ppm level is 2.68 % off
    CCalibrationStats s = EvaluateCalibration(slight, strict);
    // For the fitted curve either criterion is enough: r^2 misses 0.9995, but the RF %RSD is still
    // within its limit.
    EXPECT_EQ(s.linearity, QcVerdict::Pass);
    // 2.28 is above 2, so the second criterion falls away as well and linearity fails.
    strict.rfRsdMax = 2;
    s = EvaluateCalibration(slight, strict);
    EXPECT_EQ(s.linearity, QcVerdict::Fail);
    // The 10 ppm level is 1.03 % off and within 2.5 %; the 50 ppm level at 2.68 % is not.
    EXPECT_FALSE(s.points[0].outside);
    EXPECT_TRUE(s.points[1].outside);
    EXPECT_EQ(s.verdict, QcVerdict::Fail);
}

TEST(CalibrationStats, TooFewLevelsAreNotEvaluated)
{
    CCurveFitData origin;
    // A fresh curve has only its implicit origin, which is not counted as a level.
    CCalibrationStats none = EvaluateCalibration(origin, CQcLimits());
    EXPECT_TRUE(none.points.empty());
    EXPECT_EQ(none.verdict, QcVerdict::NotEvaluated);

    CCurveFitData single;
    single.AddFitPoint(500, 50);
    CCalibrationStats one = EvaluateCalibration(single, CQcLimits());
    ASSERT_EQ(one.points.size(), 1u);
    EXPECT_FALSE(one.r2Defined);
    EXPECT_FALSE(one.rfDefined);
    // One level gives no spread to judge. The missing linearity verdict does not hold back the
    // overall one, which then rests on the levels alone.
    EXPECT_EQ(one.linearity, QcVerdict::NotEvaluated);
    EXPECT_EQ(one.verdict, QcVerdict::Pass); // its one level back-calculates exactly
}

TEST(DetectionLimit, StudentTTable)
{
    // Between two rows of the table the lower one is used, which gives the larger t: 35 degrees of
    // freedom take the 2.457 of 30, not the 2.423 of 40, and 119 still stay short of the row for
    // 120. Zero degrees of freedom give 0.
    const std::pair<int, double> rows[] = { { 0, 0 }, { 1, 31.821 }, { 6, 3.143 }, { 7, 2.998 }, { 30, 2.457 },
        { 35, 2.457 }, { 40, 2.423 }, { 119, 2.390 }, { 120, 2.358 }, { 5000, 2.326 } };
    for (auto [df, t] : rows)
        EXPECT_DOUBLE_EQ(StudentT99(df), t) << df;
}

TEST(DetectionLimit, FromReplicates)
{
    // Seven replicates have 6 degrees of freedom, so t is 3.143 and the limit is t times the
    // standard deviation: 3.143 * 0.07937 = 0.2495.
    CDetectionLimit seven = MethodDetectionLimit({ 1.0f, 1.1f, 0.9f, 1.05f, 0.95f, 1.08f, 0.92f });
    EXPECT_TRUE(seven.valid);
    EXPECT_EQ(seven.count, 7);
    EXPECT_NEAR(seven.mean, 1.0, 1e-6);
    EXPECT_NEAR(seven.stdDev, 0.0793725393, 1e-6);
    EXPECT_DOUBLE_EQ(seven.t, 3.143);
    EXPECT_NEAR(seven.mdl, 0.249467891, 1e-6);

    CDetectionLimit eight = MethodDetectionLimit({ 2.0f, 2.4f, 1.7f, 2.2f, 1.9f, 2.1f, 2.3f, 1.8f });
    EXPECT_NEAR(eight.mdl, 0.734357025, 1e-6);
    EXPECT_DOUBLE_EQ(eight.t, 2.998);

    EXPECT_FALSE(MethodDetectionLimit({ 1, 2, 3, 4, 5, 6 }).valid); // six are not enough
    EXPECT_FALSE(MethodDetectionLimit({}).valid);
    // Equal replicates have no spread, so the product is exactly 0.
    EXPECT_EQ(MethodDetectionLimit({ 1, 1, 1, 1, 1, 1, 1 }).mdl, 0.0);
}

TEST(RelativePercentDifference, Values)
{
    // The third number of each row is the expected percentage. With one value at zero the
    // difference is twice the mean, 5 / 2.5 = 200 %; two zeros give 0 instead of a division by
    // zero.
    const double rows[][3]
        = { { 10, 12, 18.1818182 }, { 10, 13, 26.0869565 }, { 20, 9, 75.862069 }, { 5, 0, 200 }, { 0, 0, 0 } };
    for (const auto& row : rows) {
        EXPECT_NEAR(RelativePercentDifference(row[0], row[1]), row[2], 1e-6);
        // Swapping the values must not change the figure, as neither of them serves as the
        // reference.
        EXPECT_NEAR(RelativePercentDifference(row[1], row[0]), row[2], 1e-6);
    }
}

} // namespace

namespace {

TEST(ControlChart, LinesAndPointsBeyondThem)
{
    // Fifteen check-standard results, the last far off (expected_statistics.py).
    const std::vector<double> values = { 100, 102, 98, 101, 99, 100, 103, 97, 100, 101, 100, 99, 101, 100, 130 };
    CControlChart c = MakeControlChart(values);
    ASSERT_TRUE(c.defined);
    EXPECT_NEAR(c.mean, 102.066666667, 1e-9);
    // The far point is part of the mean and of s, so it widens the lines it is judged by. At
    // 102.07 + 3 * 7.87 = 125.67 the upper line still lies below 130.
    EXPECT_NEAR(c.s, 7.86916828666, 1e-9);
    EXPECT_NEAR(c.lower3, 78.4591618067, 1e-9);
    EXPECT_NEAR(c.upper3, 125.674171527, 1e-9);
    EXPECT_NEAR(c.upper2, 102.066666667 + 2 * 7.86916828666, 1e-9);
    EXPECT_EQ(c.beyond3, std::vector<size_t> { 14 });
    // The indexes count from 0, so 14 is the fifteenth value. A point beyond three s is listed in
    // both vectors.
    EXPECT_EQ(c.beyond2, std::vector<size_t> { 14 });

    // A single value has no standard deviation, hence no chart.
    EXPECT_FALSE(MakeControlChart({ 100 }).defined);
    CControlChart flat = MakeControlChart({ 5, 5, 5 });
    EXPECT_TRUE(flat.defined);
    EXPECT_TRUE(flat.beyond3.empty()); // nothing is off a flat line
}

} // namespace
