/*
 * Paints a graph through a QPainter in layers: plot frame, axes, overlay traces, the graph's own
 * trace, lines, texts, rectangles, the legend and, on screen, the title. DrawAll composes the
 * window's picture and PrintGraph fills a rectangle of another device; both run the same axis,
 * data and legend steps. Those steps measure text with the font the painter holds on entry, and
 * DrawData draws its main trace with the pen it is handed, so callers must set font and pen first.
 * Time and signal become pixels through a GraphMapping built from the layout's plot and the
 * controller's current view.
 */
#include "graph/GraphRenderer.h"

#include "graph/GraphAxes.h"
#include "graph/GraphTitle.h"
#include "graph/TracePolyline.h"
#include "qttext/QtText.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <vector>

using QtText::ToQString;

namespace {
// Cosmetic, so the line stays one pixel wide whatever transform the painter carries.
QPen SolidPen(const QColor& colour)
{
    QPen pen(colour);
    pen.setWidth(1);
    pen.setCosmetic(true);
    return pen;
}

QPen TracePen()
{
    return SolidPen(Qt::black);
}
QPen AxisPen()
{
    return SolidPen(QColor(100, 100, 100));
}
QPen GridPen()
{
    return SolidPen(QColor(220, 220, 220));
}
QPen LinePen()
{
    return SolidPen(QColor(255, 0, 0));
}
QPen MoveableLinePen()
{
    QPen pen = SolidPen(QColor(0, 0, 255));
    pen.setStyle(Qt::DotLine);
    return pen;
}
const QColor kFlaggedBar(0, 0, 255);
const QColor kPlainBar(220, 220, 220);

// The screen rectangle of a box given with exclusive right and bottom edges.
QRect Box(const PixelRect& r)
{
    return r.ToQRect();
}

// Outline of the pixels left..right-1, top..bottom-1 (a 1-pixel pen draws
// QRect(x, y, w, h) on x..x+w).
QRect Outline(const PixelRect& r)
{
    // With left 10 and right 20 the width is 9, and the pen then covers columns 10 to 19.
    return QRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
}

// Upper bound on the samples of one repaint; only a view of absurd width
// with no stop time could ask for more.
constexpr long kMaxTraceSamples = 10000000;
} // namespace

// The controller is kept by reference and must outlive the renderer; layout and fonts are copied,
// so later changes to the caller's own do not reach it.
GraphRenderer::GraphRenderer(GraphController& graph, const GraphLayout& layout, const GraphFonts& fonts)
    : m_graph(graph)
    , m_layout(layout)
    , m_fonts(fonts)
{ }

TextMetrics GraphRenderer::Metrics(const QFontMetrics& fm)
{
    TextMetrics m;
    // The metrics object is captured by value because callers pass temporaries such as
    // p.fontMetrics(), and the function is called after those are gone.
    m.width = [fm](const CString& text) { return fm.horizontalAdvance(ToQString(text)); };
    m.height = fm.height();
    return m;
}

void GraphRenderer::DrawAll(QPainter& p, const PixelRect& repaint, const QColor& background)
{
    const PixelRect& client = m_layout.client;
    const PixelRect& plot = m_layout.plot;
    // One unit more than the client each way, which matches the extra row and column that
    // paintEvent gives the back buffer.
    const QRect area(client.left, client.top, client.Width() + 1, client.Height() + 1);
    // The plot's frame and white interior below cover every pixel of the plot
    // when one unit is one pixel: the background is then filled only around
    // it, so a large window's pixels are written once, not twice.
    const QPaintDevice* device = p.device();
    // The shortcut also needs a plot of at least 2 by 2, so that the outline is not empty, and a
    // plot inside the area, since otherwise some of the four strips would get negative sizes. In
    // every other case the whole area is filled.
    if (device && device->devicePixelRatio() == 1 && p.worldTransform().isIdentity() && plot.Width() >= 2
        && plot.Height() >= 2 && area.contains(plot.ToQRect())) {
        const int right = area.left() + area.width();
        const int bottom = area.top() + area.height();
        // The top and bottom strips take the full width and the side strips only the plot's
        // height, so the corners are not filled twice.
        p.fillRect(QRect(area.left(), area.top(), area.width(), plot.top - area.top()), background);
        p.fillRect(QRect(area.left(), plot.bottom, area.width(), bottom - plot.bottom), background);
        p.fillRect(QRect(area.left(), plot.top, plot.left - area.left(), plot.Height()), background);
        p.fillRect(QRect(plot.right, plot.top, right - plot.right, plot.Height()), background);
    } else {
        p.fillRect(area, background);
    }
    p.setBackground(background);

    // The frame comes before the axes because its white fill would cover their ticks and grid
    // dots, which lie inside the plot.
    p.setPen(SolidPen(Qt::black));
    p.setBrush(Qt::white);
    p.drawRect(Outline(plot));
    p.setBrush(Qt::NoBrush);

    p.setFont(m_fonts.axis);
    DrawTimeAxis(p);
    DrawSignalAxis(p);

    // DrawData uses this pen for the graph's own trace and the label font for the texts.
    p.setPen(TracePen());
    p.setFont(m_fonts.label);
    DrawData(p, repaint);

    // DrawData leaves the label font set, and the legend takes its sizes from the current font.
    p.setFont(m_fonts.axis);
    DrawLegend(p);
    if (!m_graph.GetTitle().IsEmpty())
        DrawTitle(p, background);
}

void GraphRenderer::DrawDottedVertical(QPainter& p, int x, int top, int bottom)
{
    // Every third pixel, with the end excluded: top 10 and bottom 20 give dots at 10, 13, 16 and
    // 19. They are gathered first and drawn in a single call.
    QPolygon dots;
    for (int y = top; y < bottom; y += 3)
        dots << QPoint(x, y);
    p.drawPoints(dots);
}

void GraphRenderer::DrawDottedHorizontal(QPainter& p, int y, int left, int right)
{
    QPolygon dots;
    for (int x = left; x < right; x += 3)
        dots << QPoint(x, y);
    p.drawPoints(dots);
}

// Label places and texts come from the axis plan, which is measured in the painter's current font.
// The axis pen is left set on return.
void GraphRenderer::DrawTimeAxis(QPainter& p)
{
    CGraphData* data = m_graph.GetData();
    if (!data)
        return;
    const PixelRect& plot = m_layout.plot;
    AxisPlan plan = GraphAxes::TimeAxis(*data, m_layout, m_graph.GetView(), Metrics(p.fontMetrics()));
    // One hundredth of the plot width, so a 640 pixel plot gets 6 pixel ticks. The signal axis
    // uses the width too, which keeps the ticks of both axes equally long.
    int tick = plot.Width() / 100;
    for (size_t i = 0; i < plan.labels.size(); ++i) {
        const AxisLabel& label = plan.labels[i];
        // A label that the plan marks as not drawn loses its tick and grid line as well.
        if (!label.drawn)
            continue;
        p.setPen(SolidPen(Qt::black));
        p.drawText(Box(label.box), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, ToQString(label.text));
        // Labels 1 to 4 get a tick and a grid line; label 0 and those past 4 are text only.
        if (i >= 1 && i <= 4) {
            p.setPen(AxisPen());
            p.drawLine(label.position, plot.bottom, label.position, plot.bottom - tick);
            if (m_graph.IsGridOn()) {
                p.setPen(GridPen());
                // The grid starts one pixel inside and ends before plot.bottom - 1, so its dots do
                // not overwrite the frame.
                DrawDottedVertical(p, label.position, plot.top + 1, plot.bottom - 1);
            }
        }
    }
    p.setPen(SolidPen(Qt::black));
    p.drawText(Box(plan.unitsBox), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, ToQString(plan.units));
    p.setPen(AxisPen());
}

void GraphRenderer::DrawSignalAxis(QPainter& p)
{
    CGraphData* data = m_graph.GetData();
    if (!data)
        return;
    const PixelRect& plot = m_layout.plot;
    AxisPlan plan = GraphAxes::SignalAxis(*data, m_layout, m_graph.GetView(), Metrics(p.fontMetrics()));
    int tick = plot.Width() / 100;
    // Index of the last label, or -1 for an empty plan, in which case the loop does not run. The
    // first and last labels get no tick: with six labels, n is 5 and ticks go to 1 through 4.
    int n = static_cast<int>(plan.labels.size()) - 1;
    for (int i = 0; i <= n; ++i) {
        const AxisLabel& label = plan.labels[static_cast<size_t>(i)];
        p.setPen(SolidPen(Qt::black));
        p.drawText(Box(label.box), Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, ToQString(label.text));
        if (i > 0 && i < n) {
            p.setPen(AxisPen());
            p.drawLine(plot.left, label.position, plot.left + tick, label.position);
            if (m_graph.IsGridOn()) {
                p.setPen(GridPen());
                DrawDottedHorizontal(p, label.position, plot.left + 1, plot.right - 1);
            }
        }
    }
    p.setPen(SolidPen(Qt::black));
    p.drawText(Box(plan.unitsBox), Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, ToQString(plan.units));
    p.setPen(AxisPen());
}

void GraphRenderer::DrawData(QPainter& p, const PixelRect& repaint)
{
    CGraphData* data = m_graph.GetData();
    if (!data)
        return;
    const CFRect& view = m_graph.GetView();
    const PixelRect& plot = m_layout.plot;
    GraphMapping map(plot, view);
    double x1 = view.left;
    double x2 = view.right;
    // A view may run backwards, with x1 greater than x2. The ordered pair serves clamping and
    // clipping, while x1 stays the time at the plot's left edge.
    double lo = std::min(x1, x2);
    double hi = std::max(x1, x2);

    // Trace over the time slice of the repaint rectangle, five samples per
    // pixel column. The slice uses the true seconds per pixel; only the
    // sampling step is limited.
    double s = map.SecondsPerPixel();
    // One extra column on each side lets segments that cross the edge of the repaint area join up.
    // With x1 = 0, plot.left 50, repaint.left 150 and 0.5 seconds per pixel, the slice starts at
    // 99 * 0.5 = 49.5.
    double tStart = std::clamp(x1 + (repaint.left - plot.left - 1) * s, lo, hi);
    double tEnd = std::clamp(x1 + (repaint.right - plot.left + 1) * s, lo, hi);
    // At 2 seconds per pixel the step is 0.4. At 0.001 the lower limit applies and the step is
    // 0.002, so samples then lie two pixels apart instead of five to a pixel.
    double step = std::clamp(s, 0.01, 5000.0) * 0.2;
    float stop = data->GetStopTime();
    // Both ends count: a span of 41 with step 0.4 gives floor(102.5) + 1 = 103 samples. A span
    // that is not finite gives none.
    long count = std::isfinite(tEnd - tStart) ? static_cast<long>(std::floor((tEnd - tStart) / step)) + 1 : 0;
    count = std::clamp(count, 0L, kMaxTraceSamples);

    const float first = static_cast<float>(x1);
    // The sample times and their pixel columns are the same for every trace:
    // worked out once, in loops of their own, which run without waiting on
    // the sources.
    std::vector<float> times(static_cast<size_t>(count));
    // Each time is computed from the start, not from its predecessor, so rounding errors do not
    // add up along the trace.
    for (long k = 0; k < count; ++k)
        times[static_cast<size_t>(k)] = static_cast<float>(tStart + static_cast<double>(k) * step);
    std::vector<int> columns(static_cast<size_t>(count));
    for (long k = 0; k < count; ++k)
        columns[static_cast<size_t>(k)] = map.PixelX(times[static_cast<size_t>(k)]);
    const int firstColumn = map.PixelX(first);
    // One buffer for all traces: each run of sample overwrites the leading entries and reads back
    // only those it has just asked for.
    std::vector<float> values(static_cast<size_t>(count));

    // One trace: its points from x1 (shifted up by offset) up to its stop.
    auto sample = [&](CGraphData& source, float offset, float sourceStop) {
        QPolygon trace;
        // The trace starts at x1 even when the repaint slice begins further right. In a view
        // running left to right, the joining segment then stays left of the repaint area, where
        // paintEvent's clip hides it.
        const float firstValue = source.GetData(first) + offset;
        // The times rise, so the samples up to the stop are a prefix.
        long samples = 0;
        // Written as a negation so that a stop time of NaN cuts nothing off.
        while (samples < count && !(times[static_cast<size_t>(samples)] > sourceStop))
            ++samples;
        source.GetDataSeries(times.data(), values.data(), samples);
        trace.reserve(static_cast<qsizetype>(samples) + 1);
        trace << QPoint(firstColumn, map.PixelY(firstValue));
        for (long k = 0; k < samples; ++k)
            AppendTracePoint(
                trace, QPoint(columns[static_cast<size_t>(k)], map.PixelY(values[static_cast<size_t>(k)] + offset)));
        return trace;
    };

    // Overlay traces under the graph's own, which keeps its peaks on top.
    if (const CGraphOverlay* overlay = m_graph.GetOverlay()) {
        // The overlay traces change the pen, but the graph's own trace below must be drawn with
        // the one passed in.
        const QPen pen = p.pen();
        for (int i = 0; i < overlay->GetTraceCount(); ++i) {
            const CGraphTrace& t = overlay->GetTrace(i);
            // A trace with no source, or one that stopped before x1, is skipped without being
            // sampled.
            if (!t.source || first > t.source->GetStopTime())
                continue;
            QPolygon trace = sample(*t.source, t.offset, t.source->GetStopTime());
            // The low 24 bits are read as red, green, blue from high to low: 0xFF8000 is red 255,
            // green 128, blue 0.
            p.setPen(SolidPen(QColor::fromRgb(t.colour & 0xFFFFFFu)));
            if (trace.size() > 1)
                p.drawPolyline(trace);
        }
        p.setPen(pen);
    }

    QPolygon trace = sample(*data, 0.0f, stop);
    // A lone point at x1 makes no line, so a source that stopped before the slice leaves nothing
    // here.
    if (trace.size() > 1)
        p.drawPolyline(trace);
    // Remembers the pen of the last line drawn, or the trace pen if there is none; the rectangles
    // further down are outlined with it.
    QPen lastPen = p.pen();

    // Lines, clipped to x1..x2 by interpolating their signal.
    for (int i = 0; i < data->GetLineCount(); ++i) {
        const CLine& line = data->GetLine(i);
        double ax = line.x1, ay = line.y1, bx = line.x2, by = line.y2;
        if (std::max(ax, bx) < lo || std::min(ax, bx) > hi)
            continue;
        // A vertical line would divide by zero in the interpolation, and it needs no clipping
        // because the test above has already placed it inside the range.
        if (ax != bx) {
            auto at = [&](double x) { return line.y1 + (x - line.x1) * (line.y2 - line.y1) / (line.x2 - line.x1); };
            // Interpolation uses the line's stored end points, so clipping one end does not tilt
            // the other. A line from (0, 0) to (100, 50) with lo = 20 starts at signal 20 * 50 /
            // 100 = 10.
            if (ax < lo) {
                ay = at(lo);
                ax = lo;
            } else if (ax > hi) {
                ay = at(hi);
                ax = hi;
            }
            if (bx < lo) {
                by = at(lo);
                bx = lo;
            } else if (bx > hi) {
                by = at(hi);
                bx = hi;
            }
        }
        lastPen = line.IsMoveable() ? MoveableLinePen() : LinePen();
        p.setPen(lastPen);
        p.drawLine(map.PixelX(static_cast<float>(ax)), map.PixelY(static_cast<float>(ay)),
            map.PixelX(static_cast<float>(bx)), map.PixelY(static_cast<float>(by)));
    }

    // Texts, upright (running upward from their point), clipped to the plot.
    if (data->GetTextCount() > 0) {
        p.save();
        // An existing clip, such as the repaint area, is narrowed to the plot and not replaced by
        // it.
        p.setClipRect(Box(plot), p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        p.setPen(SolidPen(Qt::black));
        p.setBackgroundMode(Qt::TransparentMode);
        int ascent = p.fontMetrics().ascent();
        for (int i = 0; i < data->GetTextCount(); ++i) {
            const CText& text = data->GetText(i);
            // A label outside the time range would be held at the plot's
            // edge, piled on the others there: only visible ones are drawn.
            if (!(text.GetTime() >= lo && text.GetTime() <= hi))
                continue;
            // Saved for each text, since the translation and rotation would otherwise pile up from
            // one to the next.
            p.save();
            p.translate(map.PixelX(text.GetTime()), map.PixelY(text.GetSignal()));
            p.rotate(-90);
            // After the quarter turn the text's own downward direction points right on the screen,
            // so moving the baseline by the ascent puts the top of the letters at the text's time.
            p.drawText(0, ascent, ToQString(text.GetText()));
            p.restore();
        }
        p.restore();
        p.setPen(lastPen);
    }

    // Rectangles, filled with the bar brushes and outlined with the last pen.
    for (int i = 0; i < data->GetRectCount(); ++i) {
        const CFRect& r = data->GetRect(i);
        int left = map.PixelX(r.left);
        int right = map.PixelX(r.right);
        int top = map.PixelY(r.top);
        int bottom = map.PixelY(r.bottom);
        p.setBrush(r.flag ? kFlaggedBar : kPlainBar);
        // Corners are sorted because signal grows upward while pixels grow downward. A QRect made
        // from two points includes both, so columns 10 to 20 give width 11; taking one off makes
        // the outline end exactly on column 20.
        p.drawRect(QRect(
            QPoint(std::min(left, right), std::min(top, bottom)), QPoint(std::max(left, right), std::max(top, bottom)))
                       .adjusted(0, 0, -1, -1));
    }
    p.setBrush(Qt::NoBrush);
}

void GraphRenderer::DrawLegend(QPainter& p)
{
    const CGraphOverlay* overlay = m_graph.GetOverlay();
    if (!overlay || overlay->IsEmpty())
        return;
    struct Entry
    {
        QColor colour;
        QString text;
    };
    // Black matches the pen of the graph's own trace.
    std::vector<Entry> entries { { Qt::black, ToQString(overlay->GetMainLegend()) } };
    for (int i = 0; i < overlay->GetTraceCount(); ++i) {
        const CGraphTrace& t = overlay->GetTrace(i);
        entries.push_back({ QColor::fromRgb(t.colour & 0xFFFFFFu), ToQString(t.legend) });
    }
    // The note gets an invalid colour, which the drawing loop takes as a sign to leave out the
    // stroke.
    if (!overlay->GetNote().IsEmpty())
        entries.push_back({ QColor(), ToQString(overlay->GetNote()) });
    const QFontMetrics fm = p.fontMetrics();
    const int line = fm.height();
    const int stroke = 2 * line;
    const int pad = std::max(2, line / 3);
    int textWidth = 0;
    for (const Entry& e : entries)
        textWidth = std::max(textWidth, fm.horizontalAdvance(e.text));
    const PixelRect& plot = m_layout.plot;
    // With a line height of 15 the pad is 5 and the stroke 30; three entries of at most 80 pixels
    // then need a box of 5 + 30 + 5 + 80 + 5 = 125 by 5 + 45 + 5 = 55.
    const QRect box(plot.left + 2 * pad, plot.top + 2 * pad, pad + stroke + pad + textWidth + pad,
        pad + line * static_cast<int>(entries.size()) + pad);

    p.save();
    p.setClipRect(Box(plot), p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    p.setPen(AxisPen());
    p.setBrush(Qt::white);
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setBrush(Qt::NoBrush);
    for (size_t i = 0; i < entries.size(); ++i) {
        const int top = box.top() + pad + line * static_cast<int>(i);
        if (entries[i].colour.isValid()) {
            QPen pen(entries[i].colour);
            // The stroke thickens with the font: 2 pixels at a line height of 15, 4 at 24.
            pen.setWidth(std::max(2, line / 6));
            p.setPen(pen);
            const int y = top + line / 2;
            p.drawLine(box.left() + pad, y, box.left() + pad + stroke, y);
        }
        p.setPen(SolidPen(Qt::black));
        p.drawText(QRect(box.left() + pad + stroke + pad, top, textWidth + pad, line),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, entries[i].text);
    }
    p.restore();
}

void GraphRenderer::DrawTitle(QPainter& p, const QColor& background)
{
    // Both fonts are measured for the painter's own device, so the box fits at its resolution. The
    // layout then decides which of them is used for drawing.
    QFontMetrics boldMetrics(m_fonts.bold, p.device());
    QFontMetrics axisMetrics(m_fonts.axis, p.device());
    const CString& title = m_graph.GetTitle();
    GraphTitle box
        = GraphTitle::Layout(m_layout.plot, m_layout.refHeight, title, Metrics(boldMetrics), Metrics(axisMetrics));
    p.setFont(box.axisFont ? m_fonts.axis : m_fonts.bold);
    p.setPen(SolidPen(Qt::black));
    p.setBrush(background);
    p.drawRect(Outline(box.box));
    p.setBrush(Qt::NoBrush);
    p.drawText(Box(box.box), Qt::AlignCenter | Qt::TextDontClip, ToQString(title));
}

// Fonts are sized from the rectangle's height and set before the layout is computed, because the
// layout is built from their measured text. No title is drawn and no background is filled. A null
// painter or an empty rectangle does nothing.
void GraphRenderer::PrintGraph(QPainter* p, const QRect& rect, GraphController& graph)
{
    if (!p || rect.isEmpty())
        return;
    GraphFonts fonts = GraphFonts::Printer(graph.GetLabelSizeFactor(), rect.height(), graph.GetView());
    p->save();
    p->setFont(fonts.axis);
    QFontMetrics fm = p->fontMetrics();
    GraphLayout layout
        = GraphLayout::Compute(PixelRect::FromQRect(rect), fm.horizontalAdvance(kGraphReferenceText), fm.height());
    GraphRenderer renderer(graph, layout, fonts);

    p->drawRect(Outline(layout.plot));
    p->setPen(AxisPen());
    renderer.DrawTimeAxis(*p);
    renderer.DrawSignalAxis(*p);
    p->setPen(TracePen());
    p->setFont(fonts.label);
    // Passing the whole client area makes the trace cover the full time range, not a slice.
    renderer.DrawData(*p, layout.client);
    p->setFont(fonts.axis);
    renderer.DrawLegend(*p);
    p->restore();
}
