/*
 * Copies what the history list shows out of an analysis and one of its peaks, then formats it per
 * column on request. The row keeps no link to either, so it outlives the loaded file. The texts
 * also serve as sort keys and as the fields of the saved file, so a change of format alters both.
 */
#include "review/CompoundHistoryRow.h"

#include "data/Chromatogram.h"
#include "review/LogListEntry.h"

#include <cmath>

namespace {

// CCompoundView builds its stored width names from these texts, padding included: a changed header
// loses its stored width.
constexpr const char* kHeaders[CompoundHistoryRow::kColumnCount] = {
    "Date          ",
    "Time       ",
    "TAG          ",
    "Conc",
    "Height     ",
    "Area       ",
    "Column",
    "Detector",
    "Status     ",
};

} // namespace

CompoundHistoryRow::CompoundHistoryRow(const CChromatogram& analysis, const CPeak& peak)
    : tag(analysis.GetTag())
    , time(analysis.GetTime())
    , column(analysis.GetColumn())
    , detector(analysis.GetDetector())
    , status(peak.GetStatus())
    , concentration(peak.GetConcentration())
    , area(peak.GetArea())
    , height(peak.GetHeight())
{ }

const char* CompoundHistoryRow::HeaderText(int col)
{
    return col >= 0 && col < kColumnCount ? kHeaders[col] : "";
}

CString CompoundHistoryRow::ConcentrationText(float ppm)
{
    float value = ppm;
    const char* unit = "PPM";
    // 0.05 ppm becomes 50.00 PPB, and 0.5 becomes 500 PPB without decimals.
    if (value < 1.0f) {
        value *= 1000.0f;
        unit = "PPB";
    }
    return QuelFormat(value < 100.0f ? "%s%6.2f %s" : "%s%6.0f %s", "", value, unit);
}

CString CompoundHistoryRow::NumberText(float v)
{
    // The magnitude picks the format, so -5 prints as -5.000.
    const float a = std::fabs(v);
    if (a < 0.001f)
        return CString();
    if (a < 10.0f)
        return QuelFormat("%8.3f", v);
    if (a < 100.0f)
        return QuelFormat("%8.1f", v);
    return QuelFormat("%8.0f", v);
}

CString CompoundHistoryRow::GetColumnText(int col) const
{
    switch (col) {
    case 0:
        return ReviewDateText(time);
    case 1:
        return ReviewTimeText(time);
    case 2:
        return QuelFormat("%10s", tag.c_str());
    case 3:
        return ConcentrationText(concentration);
    case 4:
        return NumberText(height);
    case 5:
        return NumberText(area);
    case 6:
        return column == 3 ? CString("VOC") : QuelFormat(" %c ", 'A' + column);
    case 7:
        return detector == 1 ? "PID" : "ECD";
    case 8:
        // These bits are tested first, so a peak that also has an alarm bit still reads Cal.
        if (status & (0x04 | CPeak::kCalibration))
            return "Cal";
        if (status & (CPeak::kAlarm | CPeak::kAlarm2))
            return "ALARM";
        return "Sample";
    }
    return CString();
}
