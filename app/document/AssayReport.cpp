// CAssay: the assay report, per detector and column the method, the integration
// method and the library with each compound's calibration.

#include "document/Assay.h"

#include "data/Printer.h"
#include "qc/CalibrationStats.h"

#include <iterator>

namespace {

// Left margins of the column blocks and of their contents (characters).
constexpr int kColumnMargin = 5;
constexpr int kContentMargin = 8;
// Tab stops of a compound's lines: each column one wider than its widest
// value ("   100 PPM" is ten), so that no value reaches the next stop and
// pushes the rest of its line one column on, away from the headers.
int kCompoundTabs[] = { 21, 29, 41, 53, 62 };
constexpr int kCurveOffset = 10; // indent of the calibration points

// A concentration with its unit: values below 1 ppm in ppb.
CString AmountText(const char* prefix, float ppm)
{
    const char* unit = "PPM";
    double value = ppm;
    if (value < 1.0) {
        value *= 1000.0;
        unit = "PPB";
    }
    return QuelFormat(value < 100.0 ? "%s%6.2f %s" : "%s%6.0f %s", prefix, value, unit);
}

const char* VerdictText(QcVerdict verdict)
{
    return verdict == QcVerdict::Fail ? "FAIL" : verdict == QcVerdict::Pass ? "pass" : "not evaluated";
}

// One compound's lines, with the table head before the first. With limits
// (qc not null) the calibration statistics follow the points, and each level
// outside its limit is marked.
void PrintCompoundLine(CPrinter& printer, const CLibraryCompound& compound, bool first, const CQcLimits* qc)
{
    printer.AddTabs(kCompoundTabs, static_cast<int>(std::size(kCompoundTabs)));
    if (first) {
        printer.PrintLine(0, "Compound Name\tR.T.(s)\t  Cal\t  Alarm\t Window%%\tCalibration method\n");
        printer.PrintLine(0, CString(85, '_') + "\n");
    }
    CString averaging = compound.GetAveraging() ? QuelFormat("average %i runs", compound.GetAveragingRuns())
                                                : CString("no averaging");
    printer.PrintLine(0, "%s\t%6.1f\t%s\t%s\t%5.0f\t%s, %s\n", compound.GetName().c_str(),
        static_cast<double>(compound.GetRetentionTime()), AmountText("", compound.GetCalConcentration()).c_str(),
        AmountText("", compound.GetAlarmLevel()).c_str(), static_cast<double>(compound.GetWindowPercent()),
        compound.GetCalibrateOn() == kCalibrateClosest ? "Closest" : "Largest", averaging.c_str());
    if (compound.GetFitCount() > 1) {
        printer.PrintLine(0, "Curve fit:   \t%s\n", compound.GetFitType() == FitQuadratic ? "Quadratic" : "Linear");
        printer.BlankLines(0.5f);
        printer.PrintLine(kCurveOffset, "  Area(mVs)     \tConc\n");
        printer.PrintLine(kCurveOffset, CString(25, '_') + "\n");
        CCalibrationStats stats;
        if (qc)
            stats = EvaluateCalibration(compound, *qc);
        size_t level = 0;
        for (int i = 0; i < compound.GetFitCount(); ++i) {
            float area = 0;
            float conc = 0;
            compound.GetFitPoint(i, &area, &conc);
            CString areaText = QuelFormat(area > 100.0f ? "%6.1f" : "%6.4f", static_cast<double>(area));
            CString mark;
            if (qc && area > 0 && conc > 0 && level < stats.points.size()) {
                const CCalibrationPoint& p = stats.points[level++];
                mark = QuelFormat("  %+.2f %%%s", p.errorPercent, p.outside ? "  OUTSIDE" : "");
            }
            printer.PrintLine(kCurveOffset, areaText + AmountText("             \t", conc) + mark + "\n");
        }
        if (qc) {
            printer.PrintLine(kCurveOffset, "r^2 %s  r %s  RF mean %s  RF %%RSD %s: %s\n",
                stats.r2Defined ? QuelFormat("%.4f", stats.r2).c_str() : "-",
                stats.r2Defined ? QuelFormat("%.4f", stats.r).c_str() : "-",
                stats.rfDefined ? QuelFormat("%.4g", stats.rfMean).c_str() : "-",
                stats.rfDefined ? QuelFormat("%.2f %%", stats.rfRsd).c_str() : "-", VerdictText(stats.verdict));
        }
        printer.BlankLines(0.5f);
    }
    for (int tab : kCompoundTabs)
        printer.RemoveTab(tab);
}

} // namespace

CString CAssay::GetAssayReportTitle() const
{
    return QuelFormat("ASSAY REPORT: %s", m_assayName.c_str());
}

void CAssay::PrintAssayReport(CPrinter& printer, const std::function<void()>& pump) const
{
    if (!printer.IsPrinting())
        return;
    auto section = [&pump] {
        if (pump)
            pump();
    };
    for (int d = 0; d < kDetectors; ++d) {
        printer.SetLeftMargin(0);
        printer.BlankLines(2.0f);
        printer.PrintBoldLine(0, "DETECTOR: %s\n", d == kDetectorECD ? "ECD" : "PID");
        printer.BlankLines(1.0f);
        for (int c = 0; c < kColumns; ++c) {
            section();
            printer.BlankLines(0.5f);
            printer.SetLeftMargin(kColumnMargin);
            printer.BlankLines(0.5f);
            const Library& library = GetLibrary(d, c);
            if (library.empty())
                continue;
            printer.PrintBoldLine(0, "COLUMN %c:  %s\n", 'A' + c, m_columnNames[static_cast<size_t>(c)].c_str());
            printer.BlankLines(0.5f);
            printer.SetLeftMargin(kContentMargin);
            GetMethod(c).Print(printer, 3);
            printer.BlankLines(0.5f);
            GetIntMethod(d, c).Print(printer);
            printer.BlankLines(0.5f);
            printer.PrintBoldLine(0, "LIBRARY:\n");
            for (size_t i = 0; i < library.size(); ++i) {
                section();
                PrintCompoundLine(printer, library[i], i == 0, m_qcLimits.IsSet() ? &m_qcLimits : nullptr);
            }
        }
    }
    printer.SetLeftMargin(0);
}
