#pragma once
// CGraphData: a data source the graph window draws: a curve given as a
// function of x (seconds for chromatograms, the source's own unit otherwise)
// or of index, three overlay lists (lines, texts, rectangles), a view window,
// a smoothing width and a modified flag.

#include "data/FRect.h"
#include "data/Line.h"
#include "data/Text.h"
#include "quelio/CString.h"

#include <vector>

class CGraphData
{
public:
    CGraphData() = default;
    virtual ~CGraphData() = default;
    CGraphData(const CGraphData&) = default;
    // Copies the overlay lists, smoothing width, view window and modified flag.
    CGraphData& operator=(const CGraphData&) = default;

    virtual float GetData(float x);
    virtual float GetData(int i);
    // GetData(float) of each of count points of xs into values, in order.
    // Sources that hold their curve as arrays answer without a call per point.
    virtual void GetDataSeries(const float* xs, float* values, long count);
    virtual int GetStart();
    virtual int GetStop();
    virtual float GetStartTime();
    virtual float GetStopTime();
    virtual float GetMaxTime();
    virtual void SetWindow(const CFRect& window);
    virtual void SetWindow(float left, float top, float right, float bottom);
    virtual CFRect& GetWindow();
    virtual CString CvtToTime(float t, int scale);
    virtual CString CvtToTime(int i, int scale);
    virtual CString CvtToSignal(float v, int scale);
    virtual CString GetTimeUnits(int scale);
    virtual CString GetSignalUnits(int scale);
    virtual int TipHitTest(float x, float y);
    virtual CString GetTip(float x, float y);

    // Overlays. Every change sets the modified flag, except SetLine.
    void AddLine(const CLine& line);
    void AddText(const CText& text);
    void AddRect(const CFRect& rect);
    void DelLine(int i);
    void DelText(int i);
    void DelRect(int i);
    // Remove the first element equal to the argument, if any.
    void DelLine(const CLine& line);
    void DelText(const CText& text);
    void DelRect(const CFRect& rect);
    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    int GetTextCount() const { return static_cast<int>(m_texts.size()); }
    int GetRectCount() const { return static_cast<int>(m_rects.size()); }
    CLine& GetLine(int i) { return m_lines[static_cast<size_t>(i)]; }
    CText& GetText(int i) { return m_texts[static_cast<size_t>(i)]; }
    CFRect& GetRect(int i) { return m_rects[static_cast<size_t>(i)]; }
    void SetLine(int i, const CLine& line);
    void SetText(int i, const CText& text);
    void SetRect(int i, const CFRect& rect);
    void RemoveAllLines();
    void RemoveAllText();
    void RemoveAllRects();

    void SetSmoothWidth(int width);
    int GetSmoothWidth() const { return m_smoothWidth; }
    void SetModified(int modified) { m_modified = modified; }
    int HasBeenModified() const { return m_modified; }

protected:
    std::vector<CLine> m_lines;
    std::vector<CFRect> m_rects;
    std::vector<CText> m_texts;
    int m_smoothWidth = 1; // samples averaged by smoothing sources
    CFRect m_window { 0.0f, 1000.0f, 1000.0f, 0.0f, 0 };
    int m_modified = 0;
};
