/*
 * Judges one calibration curve by sending its own points back through it. The first loop turns the
 * usable levels into residuals, errors and response factors; the rest derives r^2, the RF spread
 * and the verdicts from them. With no usable level the result keeps its NotEvaluated verdicts.
 */
#include "qc/CalibrationStats.h"

#include "data/CurveFitData.h"

#include <cmath>

CCalibrationStats EvaluateCalibration(const CCurveFitData& curve, const CQcLimits& limits)
{
    CCalibrationStats s;
    s.regression = curve.GetFitType() != FitLinear;
    for (int i = 0; i < curve.GetFitCount(); ++i) {
        float x = 0, y = 0;
        curve.GetFitPoint(i, &x, &y);
        // Written as !(x > 0) so that NaN is dropped too; the divisions by concentration below
        // rely on this.
        if (!(x > 0) || !(y > 0))
            continue; // the origin
        CCalibrationPoint p;
        p.area = x;
        p.concentration = y;
        // The same evaluation as a library compound's concentration.
        p.backCalculated = s.regression ? curve.GetDataQuadratic(x) : curve.GetDataLinear(x);
        p.residual = p.backCalculated - p.concentration;
        // A 10 ppm level read back as 10.5 ppm has residual 0.5 and error 5 %.
        p.errorPercent = 100.0 * p.residual / p.concentration;
        p.responseFactor = p.area / p.concentration;
        p.outside = std::fabs(p.errorPercent) > limits.pointErrorMax;
        s.points.push_back(p);
        if (p.concentration > s.topConcentration)
            s.topConcentration = p.concentration;
    }
    const size_t n = s.points.size();
    if (n == 0)
        return s;

    s.pointsVerdict = QcVerdict::Pass;
    for (const CCalibrationPoint& p : s.points)
        if (p.outside)
            s.pointsVerdict = QcVerdict::Fail;

    if (n >= 2) {
        double meanY = 0, meanRf = 0;
        for (const CCalibrationPoint& p : s.points) {
            meanY += p.concentration;
            meanRf += p.responseFactor;
        }
        meanY /= static_cast<double>(n);
        meanRf /= static_cast<double>(n);
        double ssTot = 0, ssRes = 0, ssRf = 0;
        for (const CCalibrationPoint& p : s.points) {
            ssTot += (p.concentration - meanY) * (p.concentration - meanY);
            ssRes += p.residual * p.residual;
            ssRf += (p.responseFactor - meanRf) * (p.responseFactor - meanRf);
        }
        if (ssTot > 0) {
            s.r2Defined = true;
            // Negative when the curve fits worse than the plain mean would.
            s.r2 = 1.0 - ssRes / ssTot;
            s.r = s.r2 > 0 ? std::sqrt(s.r2) : 0.0;
        }
        s.rfDefined = true;
        s.rfMean = meanRf;
        // Response factors 38, 40 and 42 have mean 40 and s 2, so 5 %.
        s.rfRsd = meanRf > 0 ? 100.0 * std::sqrt(ssRf / static_cast<double>(n - 1)) / meanRf : 0.0;

        bool r2Passes = s.regression && s.r2Defined && s.r2 >= limits.r2Min;
        bool rfPasses = s.rfRsd <= limits.rfRsdMax;
        s.linearity = r2Passes || rfPasses ? QcVerdict::Pass : QcVerdict::Fail;
    }
    // A single level leaves linearity NotEvaluated, which does not count as a failure.
    s.verdict
        = s.linearity == QcVerdict::Fail || s.pointsVerdict == QcVerdict::Fail ? QcVerdict::Fail : QcVerdict::Pass;
    return s;
}
