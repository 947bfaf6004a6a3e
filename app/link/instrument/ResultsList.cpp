/*
 * Turns the peaks of one or more chromatograms into plain entries and derives the cell texts,
 * icons and order from them. AddPeaks appends, so a refill needs Clear first. Sorting goes through
 * CellText, so a change to a cell's format also changes the order of its column.
 */
#include "link/instrument/ResultsList.h"

#include "data/Chromatogram.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

const std::array<const char*, CResultsList::kColumnCount>& CResultsList::Headers()
{
    // Static, so the returned reference stays valid after the call.
    static const std::array<const char*, kColumnCount> headers = { "Compound Name", "  #  ", " Detector", "R.T. (Sec)",
        "Conc (PPM)", "Area (mVS)", "Height (mV)", "Status     " };
    return headers;
}

CResultsList::Align CResultsList::ColumnAlign(int column)
{
    switch (column) {
    case 1:
    case 2:
        return AlignCentre;
    case 3:
    case 4:
    case 5:
    case 6:
        return AlignRight;
    default:
        return AlignLeft;
    }
}

void CResultsList::AddPeaks(CChromatogram& chromatogram, bool pid)
{
    for (int i = 0; i < chromatogram.GetPeakCount(); ++i) {
        const CPeak* peak = chromatogram.PeakAt(i);
        if (!peak)
            continue;
        CResultEntry e;
        // Taken from the peak index, so a skipped null peak leaves a gap and the numbers after it
        // do not shift.
        e.number = i + 1;
        e.name = peak->GetName();
        e.pid = pid;
        e.retentionTime = peak->GetRetentionTime();
        e.concentration = peak->GetConcentration();
        e.height = peak->GetHeight();
        e.area = peak->GetArea();
        e.status = peak->GetStatus();
        m_entries.push_back(std::move(e));
    }
}

CString CResultsList::FormatNumber(double v, bool blankZero)
{
    const double a = std::fabs(v);
    // The magnitude decides both blanking and decimals, so negative values follow the same steps:
    // 0.0004 is blank, 9.5 gives 9.500, -42.5 stays -42.5 and 123.4 gives 123, padded to 8
    // characters.
    if (blankZero && a < 0.001)
        return CString();
    if (a < 10)
        return QuelFormat("%8.3f", v);
    if (a < 100)
        return QuelFormat("%8.1f", v);
    return QuelFormat("%8.0f", v);
}

CString CResultsList::CellText(const CResultEntry& e, int column)
{
    switch (column) {
    case 0:
        return e.name;
    case 1:
        return QuelFormat("%2i", e.number);
    case 2:
        return e.pid ? "PID" : "ECD";
    case 3:
        return QuelFormat("%6.1f", static_cast<double>(e.retentionTime));
    case 4:
        return FormatNumber(e.concentration, true);
    case 5:
        return FormatNumber(e.area, true);
    case 6:
        return FormatNumber(e.height, true);
    case 7:
        // The first matching bit wins, so status 0x09 reads ALARM and not CAL.
        if (e.status & 0x01)
            return "ALARM";
        if (e.status & 0x02)
            return "ALARM2";
        if (e.status & 0x08)
            return "CAL";
        return CString();
    default:
        return CString();
    }
}

int CResultsList::IconOf(const CResultEntry& e)
{
    // Alarm is tested before calibration as in CellText, so status 0x09 gets icon 2 beside its
    // ALARM text.
    if (e.status & 0x01)
        return 2;
    if (e.status & 0x08)
        return 1;
    if (e.status & 0x04)
        return 0;
    return -1;
}

void CResultsList::Sort(int column)
{
    if (column < 0 || column >= kColumnCount)
        return;
    // Entries equal in both the cell text and the name keep their earlier order, because the sort
    // is stable. Texts are built anew for each comparison.
    std::stable_sort(m_entries.begin(), m_entries.end(), [column](const CResultEntry& a, const CResultEntry& b) {
        const int c = strcasecmp(CellText(a, column).c_str(), CellText(b, column).c_str());
        if (c != 0)
            return c < 0;
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
}
