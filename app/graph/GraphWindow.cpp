/*
 * Puts a graph in a widget: paint, mouse and menu events become calls on the controller m_graph,
 * followed by a repaint. The picture is composed in m_backBuffer and copied to the screen, with
 * the zoom band drawn over the copy only. A left press in the plot starts either a line drag
 * (m_draggedLine of 0 or more) or a zoom band (m_banding), and the move and release handlers act
 * on that state. While m_zooming is set, Update leaves the view alone and an existing buffer is
 * reused. Line releases and double-clicks are posted to the owner as events.
 */
#include "graph/GraphWindow.h"

#include "graph/GraphCommands.h"
#include "graph/GraphMessageEvent.h"
#include "graph/GraphRenderer.h"
#include "graph/StatusBlock.h"
#include "qttext/QtText.h"
#include "services/UiServices.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using QtText::ToQString;

namespace {
// Combines the buttons held during the event with the modifiers, so a left double-click with Ctrl
// gives the left and control bits together.
int MouseKeyState(const QMouseEvent* event)
{
    int state = 0;
    Qt::MouseButtons buttons = event->buttons();
    Qt::KeyboardModifiers modifiers = event->modifiers();
    if (buttons & Qt::LeftButton)
        state |= kMouseKeyLeft;
    if (buttons & Qt::RightButton)
        state |= kMouseKeyRight;
    if (buttons & Qt::MiddleButton)
        state |= kMouseKeyMiddle;
    if (modifiers & Qt::ShiftModifier)
        state |= kMouseKeyShift;
    if (modifiers & Qt::ControlModifier)
        state |= kMouseKeyControl;
    return state;
}

void UpdateActions(const GraphController& graph, QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            UpdateActions(graph, action->menu());
            continue;
        }
        // Separators carry no id, so the conversion fails and they are passed over, as are ids the
        // controller does not know.
        bool ok = false;
        int id = action->data().toInt(&ok);
        int enabled = 1;
        int checked = 0;
        if (!ok || !graph.GetCommandState(id, &enabled, &checked))
            continue;
        action->setEnabled(enabled != 0);
        action->setChecked(checked != 0);
    }
}

QAction* AddCommand(QMenu* menu, const GraphCommandInfo& command, const std::function<void(int)>& route)
{
    QAction* action = menu->addAction(QString::fromLatin1(command.text));
    action->setData(command.id);
    int id = command.id;
    // The route is copied into the handler because the connection outlives this call. Using the
    // menu as context ends the connection when the menu is destroyed.
    QObject::connect(action, &QAction::triggered, menu, [route, id]() {
        if (route)
            route(id);
    });
    return action;
}
} // namespace

GraphWindow::GraphWindow(QWidget* parent)
    : QWidget(parent)
    , m_owner(parent)
{
    // ComputeLayout measures with this font, while paintEvent asks for fonts that follow the
    // current size factor and height.
    m_axisFont = GraphFonts::Screen(0, 0, m_graph.GetView()).axis;
    // Qt then does not clear the widget before painting, which would flicker; paintEvent has to
    // cover the whole exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only with a button down, and the cursor, readout and
    // tip would not follow the pointer.
    setMouseTracking(true);
    m_statusBlock = new StatusBlock(this);
    ComputeLayout();
}

GraphWindow::~GraphWindow() = default;

int GraphWindow::Create(const CString& name, QWidget* parent, const QRect& rect, int id)
{
    m_id = id;
    setParent(parent);
    // An owner given to the constructor is kept, so messages still go there after the window moves
    // to another parent.
    if (!m_owner)
        m_owner = parent;
    setObjectName(ToQString(name));
    setGeometry(rect);
    m_statusBlock->Create(width() - 10, 10, this, id);
    ComputeLayout();
    // setParent hides a widget, so it has to be shown again here.
    show();
    return 1;
}

// Must run after each change of size, since painting and mouse hit tests both use the layout
// stored in the controller.
void GraphWindow::ComputeLayout()
{
    QFontMetrics fm(m_axisFont, this);
    m_graph.SetLayout(GraphLayout::Compute(
        PixelRect { 0, 0, width(), height() }, fm.horizontalAdvance(kGraphReferenceText), fm.height()));
}

void GraphWindow::SetData(CGraphData* data)
{
    m_graph.SetData(data);
    update();
}

void GraphWindow::SetView(float x1, float top, float x2, float bottom)
{
    m_graph.SetView(x1, top, x2, bottom);
    update();
}

void GraphWindow::Update()
{
    // Rereading the view during a zoom would shift the picture under the band.
    if (m_zooming)
        return;
    m_graph.ReadView();
    update();
}

void GraphWindow::AutoRange()
{
    m_graph.AutoRange();
    update();
}

// Ranges anew only when the graph follows its data; otherwise the view is just reread, and during
// a zoom Update ignores the call.
void GraphWindow::FollowData()
{
    if (m_zooming || !m_graph.FollowsData()) {
        Update();
        return;
    }
    AutoRange();
}

void GraphWindow::Normalize()
{
    m_graph.Normalize();
    update();
}

void GraphWindow::PreviousZoom()
{
    m_graph.PreviousZoom();
    update();
}

void GraphWindow::PrintGraph(QPainter* painter, const QRect& rect)
{
    // Keeps Update and FollowData from changing the view while the graph is being printed.
    m_zooming = true;
    GraphRenderer::PrintGraph(painter, rect, m_graph);
    m_zooming = false;
    update();
}

void GraphWindow::SetTitle(const CString& title)
{
    m_graph.SetTitle(title);
    update();
}

void GraphWindow::ShowStatusBlock(bool show)
{
    m_graph.SetStatusBlockShown(show);
    m_statusBlock->setVisible(show);
}

int GraphWindow::OnCommand(int id)
{
    if (!m_graph.OnCommand(id))
        return 0;
    // Each command repaints only what it can change: the status block is a widget of its own, and
    // the grid lies entirely inside the plot.
    if (id == GraphCommand::StatusBlock)
        m_statusBlock->setVisible(m_graph.IsStatusBlockShown());
    else if (id == GraphCommand::Grid)
        update(m_graph.GetLayout().plot.ToQRect());
    else
        update();
    return 1;
}

int GraphWindow::GetCommandState(int id, int* enabled, int* checked) const
{
    return m_graph.GetCommandState(id, enabled, checked);
}

void GraphWindow::FillMenu(QMenu* menu, const std::function<void(int)>& route)
{
    // An action that is not checkable ignores setChecked, so UpdateMenu could not show its state.
    auto checkable = [](QAction* a) { a->setCheckable(true); };
    // Entries are picked by index, so a change in the order of kViewCommands must be followed
    // here.
    AddCommand(menu, kViewCommands[0], route); // Previous Zoom
    checkable(AddCommand(menu, kViewCommands[1], route)); // Grid
    AddCommand(menu, kViewCommands[2], route); // Auto Range
    AddCommand(menu, kViewCommands[3], route); // Normalize
    menu->addSeparator();
    QMenu* smooth = menu->addMenu(QString::fromLatin1(kSmoothMenuText));
    for (const GraphCommandInfo& c : kSmoothCommands)
        checkable(AddCommand(smooth, c, route));
    QMenu* sizes = menu->addMenu(QString::fromLatin1(kLabelSizeMenuText));
    for (const GraphCommandInfo& c : kLabelSizeCommands)
        checkable(AddCommand(sizes, c, route));
    menu->addSeparator();
    checkable(AddCommand(menu, kViewCommands[4], route)); // Status Block
}

void GraphWindow::UpdateMenu(QMenu* menu) const
{
    UpdateActions(m_graph, menu);
}

QMenu* GraphWindow::PopupMenu()
{
    if (!m_popup) {
        // Built on first use and then kept, with the window as its parent. The states are
        // refreshed each time it is about to show.
        m_popup = new QMenu(this);
        FillMenu(m_popup, [this](int id) { RouteCommand(id); });
        connect(m_popup, &QMenu::aboutToShow, this, [this]() { UpdateMenu(m_popup); });
    }
    return m_popup;
}

// A command target takes the place of the window's own handling; OnCommand is not called as well.
void GraphWindow::RouteCommand(int id)
{
    if (m_commandTarget)
        m_commandTarget(id);
    else
        OnCommand(id);
}

// The event is delivered from the event loop after the mouse handler has returned, and Qt deletes
// it. Without an owner or a parent nothing is sent.
void GraphWindow::Post(int message, long long first, long long second)
{
    QObject* owner = m_owner ? m_owner.data() : parent();
    if (owner)
        QCoreApplication::postEvent(owner, new GraphMessageEvent(message, first, second));
}

void GraphWindow::SetCursorKind(int kind)
{
    if (kind == m_cursorKind)
        return;
    m_cursorKind = kind;
    switch (kind) {
    case GraphController::CursorCross:
        setCursor(Qt::CrossCursor);
        break;
    case GraphController::CursorLineDrag:
        setCursor(Qt::SplitHCursor);
        break;
    default:
        setCursor(Qt::ArrowCursor);
        break;
    }
}

QRect GraphWindow::BandRect() const
{
    // Normalized because the band may be dragged in any direction from its start.
    return QRect(m_bandStart, m_bandEnd).normalized();
}

void GraphWindow::paintEvent(QPaintEvent* event)
{
    qreal ratio = devicePixelRatioF();
    // One unit larger each way, then scaled to device pixels: 800 by 600 at ratio 2 needs 1602 by
    // 1202.
    QSize needed = (size() + QSize(1, 1)) * ratio;
    bool fresh = false;
    if (m_backBuffer.size() != needed) {
        m_backBuffer = QImage(needed, QImage::Format_RGB32);
        m_backBuffer.setDevicePixelRatio(ratio);
        // Text in the buffer is measured as on the window (the layout was).
        m_backBuffer.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
        // Dots per inch become dots per metre: 96 / 0.0254 rounds to 3780.
        m_backBuffer.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
        fresh = true;
    }
    // The picture is composed off-screen, then copied in one step.
    if (fresh || !m_zooming) {
        // A new image holds no picture yet, so it is drawn in full even during a zoom; otherwise
        // only the exposed part is.
        QRect area = fresh ? QRect(0, 0, width() + 1, height() + 1) : event->rect();
        QPainter p(&m_backBuffer);
        p.setClipRect(area);
        GraphFonts fonts = GraphFonts::Screen(m_graph.GetLabelSizeFactor(), height(), m_graph.GetView());
        GraphRenderer renderer(m_graph, m_graph.GetLayout(), fonts);
        renderer.DrawAll(p, PixelRect::FromQRect(area), palette().color(QPalette::Button));
    }
    QPainter screen(this);
    QRect r = event->rect();
    // The source rectangle counts image pixels, so at ratio 2 the point (10, 20) is read from (20,
    // 40).
    screen.drawImage(r, m_backBuffer, QRectF(r.topLeft() * ratio, r.size() * ratio));
    if (m_banding) {
        QPen pen(Qt::black);
        pen.setStyle(Qt::DashLine);
        pen.setCosmetic(true);
        screen.setPen(pen);
        screen.setBrush(Qt::NoBrush);
        screen.drawRect(BandRect());
    }
}

void GraphWindow::resizeEvent(QResizeEvent*)
{
    // Dropping the buffer forces a full redraw at the next paint, even while zooming.
    m_backBuffer = QImage();
    ComputeLayout();
    m_statusBlock->Move(width() - 10, 10);
}

void GraphWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    QPoint pos = event->position().toPoint();
    if (!m_graph.GetLayout().plot.Contains(pos.x(), pos.y()))
        return;
    int line = m_graph.LineHitTest(pos.x());
    if (line >= 0) {
        // A line under the pointer takes precedence over a zoom. m_zooming stays clear, so the
        // picture is recomposed as the line moves.
        m_draggedLine = line;
        SetCursorKind(GraphController::CursorLineDrag);
        return;
    }
    m_zooming = true;
    m_banding = true;
    m_bandStart = pos;
    m_bandEnd = pos;
}

void GraphWindow::mouseMoveEvent(QMouseEvent* event)
{
    QPoint pos = event->position().toPoint();
    const PixelRect& plot = m_graph.GetLayout().plot;

    if (m_draggedLine >= 0) {
        PixelRect strip = m_graph.DragLine(m_draggedLine, pos.x());
        update(strip.ToQRect());
    } else if (m_banding) {
        // Both the old and the new band are repainted, with a margin because the outline reaches
        // one pixel past the rectangle's right and bottom edges.
        QRect old = BandRect();
        m_bandEnd
            = QPoint(std::clamp(pos.x(), plot.left, plot.right - 1), std::clamp(pos.y(), plot.top, plot.bottom - 1));
        update(old.united(BandRect()).adjusted(-1, -1, 2, 2));
    }

    if (m_draggedLine < 0)
        SetCursorKind(m_graph.CursorKindAt(pos.x(), pos.y()));

    if (m_graph.IsStatusBlockShown() && plot.Contains(pos.x(), pos.y()))
        m_statusBlock->SetText(m_graph.Readout(pos.x()));

    if (m_draggedLine < 0)
        UpdateTip(pos, event->globalPosition().toPoint());
}

void GraphWindow::UpdateTip(const QPoint& pos, const QPoint& globalPos)
{
    CGraphData* data = m_graph.GetData();
    if (!data)
        return;
    GraphMapping map = m_graph.Mapping();
    float t = map.TimeAt(pos.x());
    float v = map.SignalAt(pos.y());
    if (data->TipHitTest(t, v)) {
        if (!m_tipActive || !m_tipRect.contains(pos)) {
            // The tip stays while the pointer is within 15 pixels of where it appeared, and is
            // looked up again only outside that square.
            m_tipRect = QRect(pos - QPoint(15, 15), pos + QPoint(15, 15));
            m_tipText = data->GetTip(t, v).Left(kMaxTipLength);
            m_tipActive = true;
            QToolTip::showText(globalPos, ToQString(m_tipText), this, m_tipRect);
        }
    } else if (m_tipActive) {
        m_tipActive = false;
        QToolTip::hideText();
    }
}

void GraphWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        if (m_popupMenuId != 0)
            PopupMenu()->popup(event->globalPosition().toPoint());
        else
            AutoRange();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;

    if (m_draggedLine >= 0) {
        int line = m_draggedLine;
        // The drag state is cleared before the owner is told which line was released.
        m_draggedLine = -1;
        Post(kGraphMsgLineReleased, line, 0);
        return;
    }
    if (m_banding) {
        // Cleared first, so that repaints from here on no longer show the band, even if the zoom
        // is refused.
        m_banding = false;
        QRect band = BandRect();
        GraphController::ZoomResult result = m_graph.ZoomTo(band.left(), band.top(), band.right(), band.bottom());
        if (result == GraphController::ZoomTooSmall) {
            UiServices().Show("Zoom region too small!", "ERROR", IUiServices::Exclamation);
        }
        m_zooming = false;
        update();
    }
    // Line -1 tells the owner that the left button was released without a line being dragged.
    Post(kGraphMsgLineReleased, -1, 0);
}

void GraphWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Converting to an integer is only defined for values that fit, hence the finite test and the
    // clamp below: 12.9 gives 12, -0.5 gives 0 and NaN gives 0.
    double t = m_graph.Mapping().TimeAt(static_cast<int>(event->position().x()));
    // Whole seconds, truncated toward zero.
    long long seconds = std::isfinite(t) ? static_cast<long long>(std::clamp(t, -1e15, 1e15)) : 0;
    Post(kGraphMsgTimeDoubleClicked, MouseKeyState(event), seconds);
}
