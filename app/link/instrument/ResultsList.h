#pragma once
// CResultsList: the results list of the instrument page: one entry per peak
// of the chromatograms shown (ECD first, then PID), its cell texts, icons and
// sorting. No widgets: the page's list control shows what this holds.

#include "quelio/CString.h"

#include <array>
#include <vector>

class CChromatogram;

struct CResultEntry
{
    int number = 0; // 1-based within its detector
    CString name;
    bool pid = true;
    float retentionTime = 0; // s
    float concentration = 0; // ppm
    float height = 0; // mV
    float area = 0; // mV.s
    unsigned char status = 0; // peak status bits
};

class CResultsList
{
public:
    static constexpr int kColumnCount = 8;
    enum Align : int { AlignLeft, AlignCentre, AlignRight };

    // Header texts exactly as shown (and as the stored width names use them).
    static const std::array<const char*, kColumnCount>& Headers();
    static Align ColumnAlign(int column);

    void Clear() { m_entries.clear(); }
    // One entry per peak of chromatogram, in peak order.
    void AddPeaks(CChromatogram& chromatogram, bool pid);
    const std::vector<CResultEntry>& Entries() const { return m_entries; }
    int GetCount() const { return static_cast<int>(m_entries.size()); }

    static CString CellText(const CResultEntry& entry, int column);
    // Image of the 30-pixel strip: 2 alarm, 1 calibration, 0 bit 2, -1 none.
    static int IconOf(const CResultEntry& entry);
    // Ascending by the column's cell text without regard to case, ties by name.
    void Sort(int column);

    // The shared number format of result cells: empty when blankZero and
    // |v| < 0.001; "%8.3f" below 10, "%8.1f" below 100, else "%8.0f".
    static CString FormatNumber(double value, bool blankZero);

private:
    std::vector<CResultEntry> m_entries;
};
