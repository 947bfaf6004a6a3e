#pragma once
// The quality-control evaluation of a run of analyses: calibration status,
// check standards, blanks, duplicates and second-column confirmations, and
// the qualifiers of every reported result. Analyses are taken in time order
// within their stream (one detector on one column): a check standard covers
// the analyses after it in its stream until the next check standard, a blank
// the analyses after it until the next blank.
//
// Results reported per compound (ppm; the sum when an analysis has two peaks
// of one name) with qualifiers:
//   U  not detected, or below the MDL; reported "< RL"
//   J  detected between the MDL and the reporting limit
//   B  detected, and the period's blank held the compound at or above its
//      reporting limit
//   E  above the highest calibration level
// and QC flags: CHK (after a failing check standard, until a passing one),
// DUP (duplicate RPD above the limit), CONF (second-column RPD above the
// limit; the lower of the two results is reported).
// Nothing here changes a stored area or concentration.

#include "qc/CalibrationStats.h"
#include "qc/ControlChart.h"
#include "qc/QcLimits.h"
#include "qc/SampleRoles.h"
#include "quelio/CString.h"

#include <map>
#include <string>
#include <vector>

class CCurveFitData;

// A compound of the assay as quality control sees it.
struct CQcCompound
{
    int detector = 1; // 0 ECD, 1 PID
    int column = 0; // 0, 1, 2
    CString name;
    const CCurveFitData* curve = nullptr; // the calibration curve, or null
    float nominal = 0; // ppm, check-standard nominal (0: none)
    float mdl = 0; // ppm (0: none)
    float reportingLimit = 0; // ppm (0: none)
};

// An analysis as quality control sees it.
struct CQcAnalysis
{
    CString fileName; // name within the folder
    long long time = 0; // s, any epoch
    CString tag;
    int detector = 1;
    int column = 0;
    std::map<CString, float> results; // ppm by compound name, named peaks only
    CSampleRole role;
};

// One compound of one check.
struct CQcCheckLine
{
    CString compound;
    float value = 0; // ppm, measured (check, blank) or first result
    float reference = 0; // ppm, nominal (check), RL (blank) or second result
    double figure = 0; // %D (check) or RPD (duplicate, confirmation), percent
    bool pass = true;
};

enum class QcCheckKind { CheckStandard, Blank, Duplicate, Confirmation };

struct CQcCheck
{
    QcCheckKind kind = QcCheckKind::CheckStandard;
    CString fileName;
    CString otherFile; // the original (duplicate) or the other column (confirmation)
    double limit = 0; // percent (check, duplicate, confirmation)
    std::vector<CQcCheckLine> lines;
    QcVerdict verdict = QcVerdict::NotEvaluated;
    CString note; // why it was not evaluated
};

struct CQcResult
{
    CString compound;
    float value = 0; // ppm as reported (the lower of a confirmation pair)
    CString reported; // the value, or "< RL" for U
    std::string qualifiers; // "U", "J", "B", "E", then QC flags, comma-separated
};

struct CQcAnalysisReport
{
    CString fileName;
    CSampleRole role;
    std::vector<CQcResult> results;
};

struct CQcCalibrationReport
{
    CQcCompound compound;
    CCalibrationStats stats;
};

// A compound's results in the evaluated check standards of its stream, in
// time order, as a control chart.
struct CQcControlChart
{
    int detector = 1;
    int column = 0;
    CString compound;
    std::vector<CString> files; // the check standards
    std::vector<double> values; // ppm, measured
    CControlChart chart;
};

struct CQcEvaluation
{
    std::vector<CQcCalibrationReport> calibration;
    std::vector<CQcCheck> checks;
    std::vector<CQcAnalysisReport> analyses; // Sample, Duplicate and Spike, in time order
    std::vector<CQcControlChart> controlCharts; // per compound with check standards
    std::map<std::string, int> qualifierCounts; // by qualifier or flag

    // A calibration or check that failed.
    bool AnyFailed() const;
};

// Relative percent difference 100 x |a - b| / ((a + b) / 2); 0 when both are 0.
double RelativePercentDifference(double a, double b);

// Evaluates the analyses (any order) against the compounds with the limits.
CQcEvaluation EvaluateQc(
    const std::vector<CQcAnalysis>& analyses, const std::vector<CQcCompound>& compounds, const CQcLimits& limits);
