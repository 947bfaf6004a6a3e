#pragma once
// GraphWindow: the graph control of every page. Shows one data source
// (CGraphData or a subclass), maps it to pixels, keeps the zoom history,
// carries out the View menu and popup menu commands, zooms with a rubber
// band, drags moveable marker lines, shows tips and the cursor readout, and
// tells its owner about double-clicks and released lines with posted
// GraphMessageEvents.

#include "graph/GraphController.h"
#include "graph/GraphFonts.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class QMenu;
class StatusBlock;

class GraphWindow : public QWidget
{
    Q_OBJECT
public:
    explicit GraphWindow(QWidget* parent = nullptr);
    ~GraphWindow() override;

    // Makes the graph a visible child of parent named name at rect (parent
    // coordinates) with the given id. Returns 1.
    int Create(const CString& name, QWidget* parent, const QRect& rect, int id);
    int GetId() const { return m_id; }

    // Remembers the source (not owned) and takes its view window.
    void SetData(CGraphData* data);
    CGraphData* GetData() const { return m_graph.GetData(); }
    void SetView(float x1, float top, float x2, float bottom);
    // The view window: left = x1, top, right = x2, bottom.
    const CFRect& GetView() const { return m_graph.GetView(); }
    // Re-reads the view window from the source and repaints, unless a rubber
    // band or printing is in progress. Call after changing the source.
    void Update();

    void AutoRange();
    // For data that grows (a running analysis): fits the view again while the
    // controller follows the data and no rubber band is drawn, else repaints
    // only, so a zoom the user chose stays until Auto Range.
    void FollowData();
    void Normalize();
    void PreviousZoom();

    // Draws the graph into rect of the painter's device (a printer page, a PDF,
    // an image). On a worker thread use GraphRenderer::PrintGraph with a
    // GraphController of its own instead.
    void PrintGraph(QPainter* painter, const QRect& rect);

    // Command routing: 1 when id is a graph command (handled / state given).
    int OnCommand(int id);
    int GetCommandState(int id, int* enabled, int* checked) const;
    // Adds the graph commands to menu (smoothing and label sizes in
    // sub-menus); each action's data() is its command id and triggering it
    // calls route with that id.
    static void FillMenu(QMenu* menu, const std::function<void(int)>& route);
    // Sets the check marks and enabled states of the graph commands in menu.
    void UpdateMenu(QMenu* menu) const;

    // Right-button menu: kGraphPopupMenu, or 0 for none (then a right click
    // runs Auto Range).
    void SetPopupMenu(int id) { m_popupMenuId = id; }
    int GetPopupMenu() const { return m_popupMenuId; }
    // The popup menu, built on first use.
    QMenu* PopupMenu();
    // Where the popup menu's commands go (the main window's command routing);
    // without one the graph carries them out itself.
    void SetCommandTarget(std::function<int(int)> target) { m_commandTarget = std::move(target); }

    // Receiver of the posted GraphMessageEvents; the parent widget by default.
    void SetOwner(QObject* owner) { m_owner = owner; }

    void SetTitle(const CString& title);
    const CString& GetTitle() const { return m_graph.GetTitle(); }
    void ShowStatusBlock(bool show);
    bool IsStatusBlockShown() const { return m_graph.IsStatusBlockShown(); }
    StatusBlock* GetStatusBlock() const { return m_statusBlock; }
    bool IsGridOn() const { return m_graph.IsGridOn(); }
    int GetLabelSizeFactor() const { return m_graph.GetLabelSizeFactor(); }

    GraphController& Controller() { return m_graph; }
    const GraphController& Controller() const { return m_graph; }
    // 1 arrow, 2 cross-hair, 3 line drag.
    int GetCursorKind() const { return m_cursorKind; }
    bool IsZooming() const { return m_zooming; }
    int GetDraggedLine() const { return m_draggedLine; }
    bool IsTipActive() const { return m_tipActive; }
    const CString& GetTipText() const { return m_tipText; }
    QRect GetTipRect() const { return m_tipRect; }

    // Longest tip text shown.
    static constexpr int kMaxTipLength = 79;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ComputeLayout();
    void RouteCommand(int id);
    void Post(int message, long long first, long long second);
    void SetCursorKind(int kind);
    void UpdateTip(const QPoint& pos, const QPoint& globalPos);
    QRect BandRect() const;

    GraphController m_graph;
    int m_id = 0;
    int m_popupMenuId = 0;
    int m_cursorKind = GraphController::CursorArrow;
    int m_draggedLine = -1;
    bool m_zooming = false; // rubber band or printing in progress: no repaint
    bool m_banding = false;
    QPoint m_bandStart;
    QPoint m_bandEnd;
    bool m_tipActive = false;
    QRect m_tipRect;
    CString m_tipText;
    QFont m_axisFont;
    QImage m_backBuffer;
    StatusBlock* m_statusBlock = nullptr;
    QMenu* m_popup = nullptr;
    std::function<int(int)> m_commandTarget;
    QPointer<QObject> m_owner;
};
