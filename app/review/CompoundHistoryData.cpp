/*
 * Turns concentrations into bars of equal width across 0 to 1000 and maps a time back to a bar.
 * SetBars and RowAtTime both divide 1000 by the count, so both must get the same count for a click
 * to find its row.
 */
#include "review/CompoundHistoryData.h"

#include <algorithm>
#include <cmath>

CString CompoundHistoryData::CvtToTime(float, int)
{
    return CString();
}

CString CompoundHistoryData::CvtToTime(int, int)
{
    return CString();
}

CString CompoundHistoryData::CvtToSignal(float v, int scale)
{
    return QuelFormat(scale == 1000 ? "%6.0f" : "%6.3f", v);
}

CString CompoundHistoryData::GetTimeUnits(int)
{
    return CString();
}

CString CompoundHistoryData::GetSignalUnits(int)
{
    return "PPM";
}

void CompoundHistoryData::SetBars(const std::vector<float>& concentrations, bool fit)
{
    RemoveAllRects();
    const size_t n = concentrations.size();
    float highest = 0;
    if (n) {
        const float w = 1000.0f / static_cast<float>(n);
        for (size_t i = 0; i < n; ++i) {
            const float c = concentrations[i];
            // With four bars each is 250 wide, so bar 1 spans 250 to 500.
            AddRect(CFRect(static_cast<float>(i) * w, c, static_cast<float>(i + 1) * w, 0.0f, 0));
            if (std::isfinite(c))
                highest = std::max(highest, c);
        }
    }
    SetModified(1);
    // A highest bar of 20 gives a top of 22; with no positive value the top is 1.
    if (fit)
        SetWindow(0.0f, highest > 0 ? highest * 1.1f : 1.0f, 1000.0f, 0.0f);
}

void CompoundHistoryData::HighlightBar(int index)
{
    for (int i = 0; i < GetRectCount(); ++i)
        GetRect(i).flag = i == index ? 1 : 0;
}

int CompoundHistoryData::GetHighlightedBar() const
{
    for (size_t i = 0; i < m_rects.size(); ++i)
        if (m_rects[i].flag)
            return static_cast<int>(i);
    return -1;
}

int CompoundHistoryData::RowAtTime(float t, int count)
{
    // Written as a negation so that NaN is refused too.
    if (count <= 0 || !(t >= 0))
        return -1;
    // With count 4, 600 gives row 2, while 1000 itself gives 4 and so -1.
    const int row = static_cast<int>(std::trunc(t / (1000.0f / static_cast<float>(count))));
    return row < count ? row : -1;
}
