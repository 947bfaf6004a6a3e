#pragma once
// Statistics of a compound's calibration curve, as the program evaluates it:
// each calibration level (every point but the origin) is back-calculated
// through the curve's own forward evaluation (point to point for "Linear",
// the quadratic otherwise; no k-factor), and the fit is described by
//   r^2 = 1 - SSres / SStot over the levels' concentrations (r = sqrt r^2),
//   the response factors RF = area / concentration (mV.s per ppm), their
//   mean and %RSD = 100 x s / mean (s with n - 1),
//   each level's residual (back-calculated - nominal, ppm) and %error.
// A point-to-point curve passes through every level, so its r^2 is 1 by
// construction and says nothing; its linearity is judged by the RF %RSD
// alone. A regression (the quadratic) passes with r^2 >= the limit or RF
// %RSD <= the limit.

#include "qc/QcLimits.h"

#include <vector>

class CCurveFitData;

enum class QcVerdict { NotEvaluated, Pass, Fail };

struct CCalibrationPoint
{
    double area = 0; // mV.s
    double concentration = 0; // ppm, of the standard
    double backCalculated = 0; // ppm, the curve at area
    double residual = 0; // ppm, backCalculated - concentration
    double errorPercent = 0; // 100 x residual / concentration
    double responseFactor = 0; // mV.s per ppm
    bool outside = false; // |errorPercent| above the point limit
};

struct CCalibrationStats
{
    std::vector<CCalibrationPoint> points; // the levels, ascending area
    bool regression = false; // the quadratic; false for point to point
    bool r2Defined = false; // two levels or more with different concentrations
    double r2 = 0;
    double r = 0; // sqrt(r^2); 0 when r^2 is negative
    bool rfDefined = false; // two levels or more
    double rfMean = 0;
    double rfRsd = 0; // percent
    double topConcentration = 0; // ppm, the highest level
    QcVerdict linearity = QcVerdict::NotEvaluated;
    QcVerdict pointsVerdict = QcVerdict::NotEvaluated;
    QcVerdict verdict = QcVerdict::NotEvaluated; // Fail when either fails
};

CCalibrationStats EvaluateCalibration(const CCurveFitData& curve, const CQcLimits& limits);
