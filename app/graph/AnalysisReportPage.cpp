/*
 * Prints one page by giving a temporary graph controller the analysis and its traces, then
 * printing the analysis's own text below the picture.
 */
#include "graph/AnalysisReportPage.h"

#include "data/Chromatogram.h"
#include "data/GraphOverlay.h"
#include "graph/GraphController.h"
#include "graph/GraphRenderer.h"
#include "print/PrinterDC.h"

#include <QPainter>

#include <algorithm>

void PrintAnalysisReportPage(CPrinterDC& printer, CChromatogram& analysis, CGraphOverlay* traces)
{
    printer.StartNewPage();
    GraphController graph;
    graph.SetData(&analysis);
    if (traces)
        graph.SetOverlay(traces);
    const int half = printer.GetPageHeight() / 2;
    const int top = printer.GetYPosition();
    // The height is held to at least 1, since half - top is zero or negative when printing already
    // stands at mid-page.
    if (QPainter* painter = printer.GetPainter())
        GraphRenderer::PrintGraph(painter, QRect(0, top, printer.GetPageWidth(), std::max(1, half - top)), graph);
    printer.SetYPosition(half);
    printer.BlankLines(1.5f);
    analysis.Print(&printer, 0x1F);
    printer.EndPage();
}
