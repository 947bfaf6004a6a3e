/*
 * Keeps a graph's view window, zoom history and display flags, and turns commands and mouse
 * positions into changes of them. Auto Range, Normalize, Previous Zoom and the zoom band all end
 * in SetView, which stores an ordered copy of the window and passes it on to the data source.
 * Pixel positions are converted through the current layout and view together, so the layout has to
 * be set before mouse input or range fitting gives useful results.
 */
#include "graph/GraphController.h"

#include "graph/GraphCommands.h"
#include "graph/GraphRange.h"

#include <algorithm>
#include <cmath>

void GraphController::SetData(CGraphData* data)
{
    m_data = data;
    ReadView();
}

void GraphController::ReadView()
{
    if (m_data)
        m_view = m_data->GetWindow();
}

void GraphController::SetView(float a, float b, float c, float d)
{
    m_view.Set(std::min(a, c), std::max(b, d), std::max(a, c), std::min(b, d), 0);
    if (m_data)
        m_data->SetWindow(a, b, c, d);
}

void GraphController::AutoRange()
{
    if (!m_data)
        return;
    // The plot width sets how densely the data is sampled. The old view is not stacked here, so
    // Previous Zoom does not return to it.
    CFRect r = GraphRange::AutoRange(*m_data, m_layout.plot.Width(), m_overlay);
    SetView(r.left, r.top, r.right, r.bottom);
    m_followsData = true;
}

void GraphController::Normalize()
{
    if (!m_data)
        return;
    // The view has to be stacked before SetView overwrites it.
    m_zoomStack.push_back(m_view);
    CFRect r = GraphRange::Normalize(*m_data, m_view, m_layout.plot.Width(), m_overlay);
    SetView(r.left, r.top, r.right, r.bottom);
    m_followsData = false;
}

int GraphController::PreviousZoom()
{
    if (m_zoomStack.empty())
        return 0;
    CFRect r = m_zoomStack.back();
    m_zoomStack.pop_back();
    SetView(r.left, r.top, r.right, r.bottom);
    // A restored view counts as the user's choice, even if it was an automatic one when it was
    // stacked.
    m_followsData = false;
    return 1;
}

void GraphController::SetLabelSizeFactor(int factor)
{
    m_labelSizeFactor = factor;
    // The label font follows the view; setting the view again rebuilds it.
    SetView(m_view.left, m_view.top, m_view.right, m_view.bottom);
}

// The result tells whether the id belongs to the graph, not whether anything changed: Previous
// Zoom with an empty stack still gives 1.
int GraphController::OnCommand(int id)
{
    switch (id) {
    case GraphCommand::PreviousZoom:
        PreviousZoom();
        return 1;
    case GraphCommand::Grid:
        m_grid = !m_grid;
        return 1;
    case GraphCommand::AutoRange:
        AutoRange();
        return 1;
    case GraphCommand::Normalize:
        Normalize();
        return 1;
    case GraphCommand::StatusBlock:
        m_statusBlockShown = !m_statusBlockShown;
        return 1;
    default:
        break;
    }
    for (const GraphCommandInfo& c : kSmoothCommands) {
        if (c.id == id) {
            if (m_data)
                m_data->SetSmoothWidth(c.value);
            // The overlay gets the same width, so that its traces stay comparable with the source.
            if (m_overlay)
                m_overlay->SetSmoothWidth(c.value);
            return 1;
        }
    }
    for (const GraphCommandInfo& c : kLabelSizeCommands) {
        if (c.id == id) {
            SetLabelSizeFactor(c.value);
            return 1;
        }
    }
    return 0;
}

int GraphController::GetCommandState(int id, int* enabled, int* checked) const
{
    int on = 1;
    int check = 0;
    bool known = true;
    switch (id) {
    case GraphCommand::PreviousZoom:
        on = m_zoomStack.empty() ? 0 : 1;
        break;
    case GraphCommand::Grid:
        check = m_grid ? 1 : 0;
        break;
    case GraphCommand::AutoRange:
    case GraphCommand::Normalize:
        break;
    case GraphCommand::StatusBlock:
        check = m_statusBlockShown ? 1 : 0;
        break;
    default:
        known = false;
        for (const GraphCommandInfo& c : kSmoothCommands) {
            if (c.id == id) {
                known = true;
                // Without a data source no smoothing entry is checked.
                check = m_data && m_data->GetSmoothWidth() == c.value ? 1 : 0;
            }
        }
        for (const GraphCommandInfo& c : kLabelSizeCommands) {
            if (c.id == id) {
                known = true;
                check = m_labelSizeFactor == c.value ? 1 : 0;
            }
        }
        break;
    }
    // For an unknown id the caller's variables stay untouched. Either pointer may be null when
    // that state is not wanted.
    if (!known)
        return 0;
    if (enabled)
        *enabled = on;
    if (checked)
        *checked = check;
    return 1;
}

int GraphController::LineHitTest(int x) const
{
    if (!m_data)
        return -1;
    float t = Mapping().TimeAt(x);
    // The tolerance scales with the zoom: a view of 1000 s catches lines up to 25 s away, a view
    // of 100 s only up to 2.5 s.
    float tolerance = 0.025f * (m_view.right - m_view.left);
    int best = -1;
    float bestDistance = 0;
    for (int i = 0; i < m_data->GetLineCount(); ++i) {
        const CLine& line = m_data->GetLine(i);
        if (!line.IsMoveable() || !(line.x1 > 0))
            continue;
        float distance = std::fabs(line.x1 - t);
        if (distance > tolerance)
            continue;
        // The strict comparison keeps the earlier line when two are equally near.
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

PixelRect GraphController::DragLine(int index, int x)
{
    if (!m_data || index < 0 || index >= m_data->GetLineCount())
        return {};
    GraphMapping map = Mapping();
    CLine& line = m_data->GetLine(index);
    float t = map.TimeAt(x);
    // The right limit is applied first, so the left one wins if the two ever cross.
    if (t > line.GetRightLimit())
        t = line.GetRightLimit();
    if (t < line.GetLeftLimit())
        t = line.GetLeftLimit();
    // The old pixel has to be taken before x1 is overwritten, or the line's former place would be
    // missing from the repaint strip.
    int oldX = map.PixelX(line.x1);
    line.x1 = t;
    line.x2 = t;
    int newX = map.PixelX(t);
    // A move from pixel 100 to 110 gives a strip from 98 to 113 over the full plot height.
    return { std::min(oldX, newX) - 2, m_layout.plot.top, std::max(oldX, newX) + 3, m_layout.plot.bottom };
}

GraphController::ZoomResult GraphController::ZoomTo(int xA, int yA, int xB, int yB)
{
    int left = std::min(xA, xB);
    int right = std::max(xA, xB);
    int top = std::min(yA, yB);
    int bottom = std::max(yA, yB);
    // Both sides must exceed 10 pixels, so that a click with a slight slip of the mouse does not
    // zoom.
    if (right - left <= 10 || bottom - top <= 10)
        return ZoomIgnored;
    GraphMapping map = Mapping();
    float x1 = map.TimeAt(left);
    float x2 = map.TimeAt(right);
    float newTop = map.SignalAt(top);
    float newBottom = map.SignalAt(bottom);
    // In a view that is already narrow, even a wide band can cover almost no time or signal.
    // Testing this before the push leaves the stack and the view as they were on refusal.
    if (std::fabs(x2 - x1) < 0.001f || std::fabs(newTop - newBottom) < 0.001f)
        return ZoomTooSmall;
    m_zoomStack.push_back(m_view);
    SetView(x1, newTop, x2, newBottom);
    m_followsData = false;
    return ZoomDone;
}

GraphController::CursorKind GraphController::CursorKindAt(int x, int y) const
{
    if (!m_layout.plot.Contains(x, y))
        return CursorArrow;
    // Only x is tested, so a line can be picked up at any height within the plot.
    if (LineHitTest(x) >= 0)
        return CursorLineDrag;
    return CursorCross;
}

CString GraphController::Readout(int x) const
{
    if (!m_data)
        return CString();
    float t = Mapping().TimeAt(x);
    float v = m_data->GetData(t);
    // The slope comes from the change over the last 0.1 s, times 10 to make it per second: a rise
    // from 5.15 to 5.20 gives 0.5.
    float slope = (v - m_data->GetData(t - 0.1f)) * 10;
    return FormatReadout(t, v, slope);
}

CString GraphController::FormatReadout(float t, float v, float slope)
{
    // Magnitudes below 10 get three decimals, larger ones a single decimal: 9.5 shows as 9.500 and
    // 12.34 as 12.3. The slope follows the same rule on its own value.
    CString signal = QuelFormat(std::fabs(v) < 10 ? "%6.3fmV" : "%6.1fmV", static_cast<double>(v));
    CString slopeText = QuelFormat(std::fabs(slope) < 10 ? "%6.3fmV/S" : "%6.1fmV/S", static_cast<double>(slope));
    return QuelFormat("%6.1fS  %s  %s", static_cast<double>(t), signal.c_str(), slopeText.c_str());
}
