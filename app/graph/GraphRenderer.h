#pragma once
// GraphRenderer: draws a graph (plot frame, axes with labels, units and grid,
// the data trace and the overlays, the title box) with a QPainter, on the
// screen's back buffer or into a rectangle of any paint device.

#include "graph/GraphController.h"
#include "graph/GraphFonts.h"
#include "graph/GraphLayout.h"
#include "graph/TextMetrics.h"

#include <QColor>
#include <QFontMetrics>

class QPainter;

class GraphRenderer
{
public:
    GraphRenderer(GraphController& graph, const GraphLayout& layout, const GraphFonts& fonts);

    // The whole screen picture; the trace is sampled only over the columns of
    // repaint. background: the colour around the plot.
    void DrawAll(QPainter& p, const PixelRect& repaint, const QColor& background);
    void DrawTimeAxis(QPainter& p);
    void DrawSignalAxis(QPainter& p);
    // Overlay traces, then the trace (five samples per pixel column of
    // repaint), lines, texts, rectangles.
    void DrawData(QPainter& p, const PixelRect& repaint);
    // The overlay's legend in the plot's top left corner: a colour stroke and
    // the text of each trace, the graph's own first. Nothing without an
    // overlay or when it has no traces.
    void DrawLegend(QPainter& p);
    void DrawTitle(QPainter& p, const QColor& background);

    // Draws the graph into rect of the painter's device with fonts sized for
    // that rectangle: the plot frame in the painter's current pen and brush,
    // the axes and the data layer. The caller's painter state is kept.
    static void PrintGraph(QPainter* p, const QRect& rect, GraphController& graph);

    static TextMetrics Metrics(const QFontMetrics& fm);

private:
    void DrawDottedVertical(QPainter& p, int x, int top, int bottom);
    void DrawDottedHorizontal(QPainter& p, int y, int left, int right);

    GraphController& m_graph;
    GraphLayout m_layout;
    GraphFonts m_fonts;
};
