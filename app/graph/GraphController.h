#pragma once
// GraphController: everything a graph window knows and decides apart from
// drawing and the window itself: the data source and its view window, the
// zoom history, grid, label size, title and status block flags, the graph
// commands, and what a mouse position means (moveable line, zoom band,
// cursor, readout). Usable without a widget and on any thread.

#include "data/GraphData.h"
#include "data/GraphOverlay.h"
#include "graph/GraphLayout.h"
#include "graph/GraphMapping.h"

#include <vector>

class GraphController
{
public:
    enum CursorKind { CursorArrow = 1, CursorCross = 2, CursorLineDrag = 3 };
    enum ZoomResult { ZoomIgnored, ZoomTooSmall, ZoomDone };

    // Remembers the source (not owned; may be null) and takes its view window.
    void SetData(CGraphData* data);
    CGraphData* GetData() const { return m_data; }
    // Traces drawn over the source, with their legend (not owned; may be
    // null). Auto Range and Normalize fit them too; smoothing applies to them.
    void SetOverlay(CGraphOverlay* overlay) { m_overlay = overlay; }
    CGraphOverlay* GetOverlay() const { return m_overlay; }

    // Shows the window with top = max(b, d), bottom = min(b, d), x1 = min(a, c),
    // x2 = max(a, c); the source receives SetWindow(a, b, c, d) unchanged.
    void SetView(float a, float b, float c, float d);
    // The view window: left = x1, top, right = x2, bottom.
    const CFRect& GetView() const { return m_view; }
    // Re-reads the view window from the source.
    void ReadView();

    void SetLayout(const GraphLayout& layout) { m_layout = layout; }
    const GraphLayout& GetLayout() const { return m_layout; }
    GraphMapping Mapping() const { return GraphMapping(m_layout.plot, m_view); }

    // Fits the view to the data and follows the data again (see FollowsData).
    void AutoRange();
    // Pushes the current view, then fits the signal range to the visible data.
    void Normalize();
    // Goes back to the newest stacked view; 0 when the stack is empty.
    int PreviousZoom();
    // True until the user chooses a view of their own (a zoom band, Normalize
    // or Previous Zoom), and again after Auto Range: a graph of growing data
    // fits it anew only while this holds, so the user's zoom stays.
    bool FollowsData() const { return m_followsData; }
    int GetZoomDepth() const { return static_cast<int>(m_zoomStack.size()); }
    const std::vector<CFRect>& GetZoomStack() const { return m_zoomStack; }

    // Carries out a graph command; 1 when id is one of GraphCommand's.
    int OnCommand(int id);
    // Menu state of a graph command; 1 when id is one of GraphCommand's.
    int GetCommandState(int id, int* enabled, int* checked) const;

    bool IsGridOn() const { return m_grid; }
    void SetGrid(bool on) { m_grid = on; }
    // 0 Automatic, 1 Small, 5 Medium, 20 Large.
    int GetLabelSizeFactor() const { return m_labelSizeFactor; }
    void SetLabelSizeFactor(int factor);
    bool IsStatusBlockShown() const { return m_statusBlockShown; }
    void SetStatusBlockShown(bool shown) { m_statusBlockShown = shown; }
    void SetTitle(const CString& title) { m_title = title; }
    const CString& GetTitle() const { return m_title; }

    // Index of the moveable line nearest to the time at pixel x, among those
    // whose (positive) start time lies within 2.5 % of the visible span of it;
    // the first one on a tie; -1 when none.
    int LineHitTest(int x) const;
    // Moves line index to the time at pixel x, held within its x limits.
    // Returns the strip of the plot to repaint (old and new position, 2 pixels
    // wider on each side); empty for an index outside the list.
    PixelRect DragLine(int index, int x);
    // Rubber-band zoom between two corner pixels (any order). A band of 10
    // pixels or less either way is ignored; spans below 0.001 are refused;
    // otherwise the current view is pushed and the band becomes the view.
    ZoomResult ZoomTo(int xA, int yA, int xB, int yB);
    CursorKind CursorKindAt(int x, int y) const;
    // The status block text for the mouse at pixel column x.
    CString Readout(int x) const;
    // "%6.1fS  %s  %s" with the time, the signal and its slope per second.
    static CString FormatReadout(float t, float v, float slope);

private:
    CGraphData* m_data = nullptr; // not owned
    CGraphOverlay* m_overlay = nullptr; // not owned
    CFRect m_view { 0.0f, 100000.0f, 1000.0f, 0.0f, 0 };
    GraphLayout m_layout;
    std::vector<CFRect> m_zoomStack; // newest last
    bool m_followsData = true;
    bool m_grid = true;
    int m_labelSizeFactor = 0;
    bool m_statusBlockShown = false;
    CString m_title;
};
