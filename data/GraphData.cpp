/*
 * Supplies the default behaviour of a graph source, which derived classes replace in part. Reads
 * by float x fall through to reads by index, which give 0.0, and series reads go through the
 * virtual float form point by point. The time range likewise rests on the integer start and stop,
 * so overriding those alone moves the whole range. The overlay edits share small helpers that
 * ignore an index outside the list.
 */
#include "data/GraphData.h"

#include <algorithm>

float CGraphData::GetData(float x)
{
    // Truncates toward zero, so 2.9 reads index 2 and -0.5 reads index 0.
    return GetData(static_cast<int>(x));
}

void CGraphData::GetDataSeries(const float* xs, float* values, long count)
{
    for (long i = 0; i < count; ++i)
        values[i] = GetData(xs[i]);
}

float CGraphData::GetData(int)
{
    return 0.0f;
}

int CGraphData::GetStart()
{
    return 0;
}

int CGraphData::GetStop()
{
    return 0;
}

float CGraphData::GetStartTime()
{
    return static_cast<float>(GetStart());
}

float CGraphData::GetStopTime()
{
    return static_cast<float>(GetStop());
}

float CGraphData::GetMaxTime()
{
    return GetStopTime();
}

void CGraphData::SetWindow(const CFRect& window)
{
    m_window = window;
    m_modified = 1;
}

void CGraphData::SetWindow(float left, float top, float right, float bottom)
{
    // Resets the window's flag byte to 0, while the CFRect overload takes the flag from its
    // argument.
    m_window.Set(left, top, right, bottom, 0);
    m_modified = 1;
}

CFRect& CGraphData::GetWindow()
{
    // Hands out the member itself, so a change made through the reference does not set the
    // modified flag.
    return m_window;
}

CString CGraphData::CvtToTime(float t, int)
{
    return QuelFormat("%5.0f", t);
}

CString CGraphData::CvtToTime(int i, int)
{
    return QuelFormat("%5i", i);
}

CString CGraphData::CvtToSignal(float v, int)
{
    return QuelFormat("%6.0f", v);
}

CString CGraphData::GetTimeUnits(int)
{
    return CString();
}

CString CGraphData::GetSignalUnits(int)
{
    return CString();
}

int CGraphData::TipHitTest(float, float)
{
    return 0;
}

CString CGraphData::GetTip(float, float)
{
    return "ERROR";
}

namespace {
template<typename T> void EraseAt(std::vector<T>& list, int i)
{
    // The sign is tested before the cast, since a negative int becomes a huge size_t.
    if (i >= 0 && static_cast<size_t>(i) < list.size())
        list.erase(list.begin() + i);
}

template<typename T> void EraseFirstEqual(std::vector<T>& list, const T& value)
{
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end())
        list.erase(it);
}

template<typename T> void Overwrite(std::vector<T>& list, int i, const T& value)
{
    if (i >= 0 && static_cast<size_t>(i) < list.size())
        list[static_cast<size_t>(i)] = value;
}
} // namespace

void CGraphData::AddLine(const CLine& line)
{
    m_lines.push_back(line);
    m_modified = 1;
}

void CGraphData::AddText(const CText& text)
{
    m_texts.push_back(text);
    m_modified = 1;
}

void CGraphData::AddRect(const CFRect& rect)
{
    m_rects.push_back(rect);
    m_modified = 1;
}

void CGraphData::DelLine(int i)
{
    EraseAt(m_lines, i);
    // Set even when the index was out of range and nothing was erased.
    m_modified = 1;
}

void CGraphData::DelText(int i)
{
    EraseAt(m_texts, i);
    m_modified = 1;
}

void CGraphData::DelRect(int i)
{
    EraseAt(m_rects, i);
    m_modified = 1;
}

void CGraphData::DelLine(const CLine& line)
{
    EraseFirstEqual(m_lines, line);
    m_modified = 1;
}

void CGraphData::DelText(const CText& text)
{
    EraseFirstEqual(m_texts, text);
    m_modified = 1;
}

void CGraphData::DelRect(const CFRect& rect)
{
    // CFRect equality leaves out the flag byte, so this can remove a rectangle whose flag differs
    // from the argument's.
    EraseFirstEqual(m_rects, rect);
    m_modified = 1;
}

void CGraphData::SetLine(int i, const CLine& line)
{
    Overwrite(m_lines, i, line);
}

void CGraphData::SetText(int i, const CText& text)
{
    Overwrite(m_texts, i, text);
    m_modified = 1;
}

void CGraphData::SetRect(int i, const CFRect& rect)
{
    Overwrite(m_rects, i, rect);
    m_modified = 1;
}

void CGraphData::RemoveAllLines()
{
    m_lines.clear();
    m_modified = 1;
}

void CGraphData::RemoveAllText()
{
    m_texts.clear();
    m_modified = 1;
}

void CGraphData::RemoveAllRects()
{
    m_rects.clear();
    m_modified = 1;
}

void CGraphData::SetSmoothWidth(int width)
{
    // Stored unchecked; CGraphArrayData halves it and takes a negative half as 0.
    m_smoothWidth = width;
    m_modified = 1;
}
