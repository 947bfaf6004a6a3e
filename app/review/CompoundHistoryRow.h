#pragma once
// CompoundHistoryRow: one occurrence of a compound in a stored analysis (one
// row per analysis and matching peak) with the texts of the history list.

#include "data/QuelTime.h"
#include "quelio/CString.h"

class CChromatogram;
class CPeak;

struct CompoundHistoryRow
{
    static constexpr int kColumnCount = 9;
    static constexpr int kConcColumn = 3;

    CompoundHistoryRow() = default;
    CompoundHistoryRow(const CChromatogram& analysis, const CPeak& peak);

    // The text of history column 0 to 8.
    CString GetColumnText(int column) const;
    static const char* HeaderText(int column);
    // Columns 3 to 7 are right-aligned in the header.
    static bool IsHeaderRightAligned(int column) { return column >= 3 && column <= 7; }

    // Below 1 ppm in PPB, else PPM; "%6.2f" below 100, else "%6.0f".
    static CString ConcentrationText(float ppm);
    // Empty below 0.001; "%8.3f" below 10, "%8.1f" below 100, else "%8.0f".
    static CString NumberText(float value);

    CString tag;
    CQuelTime time;
    unsigned char column = 0; // 0-2 = A-C, 3 = TVOC
    unsigned char detector = 1; // 1 PID
    unsigned char status = 0; // the peak's status bits
    float concentration = 0; // ppm
    float area = 0; // mV.s
    float height = 0; // mV
};
