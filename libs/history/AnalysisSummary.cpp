/*
 * Renders an analysis as three texts for the trail: parameters, peaks and notes. Equal values give
 * equal text, because numbers go through one formatter, so the texts can be compared directly.
 */
#include "history/AnalysisSummary.h"

#include "data/Chromatogram.h"
#include "data/IntMethod.h"
#include "data/Peak.h"

#include <charconv>

namespace {

constexpr int kListedPeaks = 50;

// Without a precision, to_chars writes the shortest text that reads back as the same float, in no
// locale: 0.1f gives "0.1". 32 bytes hold any float.
std::string Number(float value)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

CAnalysisSummary CAnalysisSummary::Of(const CChromatogram& analysis)
{
    CAnalysisSummary summary;
    CIntMethod m;
    analysis.GetIntMethod(&m);
    // The filter is written one higher than stored: setting 1 reads "filter=2".
    summary.method = std::string(m.GetMode() == 1 ? "auto" : "manual")
        + " filter=" + std::to_string(m.GetFilterSetting() + 1) + " slope-up=" + Number(m.GetSlopeUp())
        + " slope-down=" + Number(m.GetSlopeDown()) + " min-height=" + Number(m.GetMinHeight())
        + " min-area=" + Number(m.GetMinArea()) + " delay=" + std::to_string(m.GetIntDelay());
    const int count = analysis.GetPeakCount();
    summary.peaks = std::to_string(count) + (count == 1 ? " peak" : " peaks");
    for (int i = 0; i < count && i < kListedPeaks; ++i) {
        CPeak peak;
        analysis.GetPeak(i, &peak);
        summary.peaks += i == 0 ? ": " : "; ";
        summary.peaks += (peak.GetName().empty() ? std::string("?") : std::string(peak.GetName())) + " "
            + Number(peak.GetRetentionTime()) + " s " + Number(peak.GetStartTime()) + "-" + Number(peak.GetEndTime())
            + " area " + Number(peak.GetArea()) + " " + Number(peak.GetConcentration()) + " ppm";
    }
    // The leading count stays the full one: 60 peaks give "60 peaks: ", 50 listed, then "; ...".
    if (count > kListedPeaks)
        summary.peaks += "; ...";
    summary.notes = analysis.GetNotes();
    return summary;
}
