#pragma once
// CompoundHistoryData: the compound page's graph source. It draws no curve,
// only one bar (rectangle overlay) per history row over a time axis of 0 to
// 1000; the signal axis is the concentration in PPM.

#include "data/GraphArrayData.h"

#include <vector>

class CompoundHistoryData : public CGraphArrayData
{
public:
    CString CvtToTime(float t, int scale) override;
    CString CvtToTime(int i, int scale) override;
    CString CvtToSignal(float v, int scale) override;
    CString GetTimeUnits(int scale) override;
    CString GetSignalUnits(int scale) override;

    // One bar per concentration (ppm) in display order, none flagged; marks
    // the source modified. With fit, the view window becomes 0 to 1000 by 0
    // to a little above the highest bar.
    void SetBars(const std::vector<float>& concentrations, bool fit);
    // Flags bar index (drawn highlighted) and clears the others; -1 none.
    void HighlightBar(int index);
    int GetHighlightedBar() const;
    // The history row a time (0 to 1000) falls on, for count rows, or -1.
    static int RowAtTime(float t, int count);
};
