#pragma once
// One page of an analysis report, as both the Instrument page and Log Review
// print it: the analysis's graph over the top half of the page (a graph of
// its own: the analysis's view window, default settings), with traces drawn
// over it when given, then every section of the analysis's report.

class CChromatogram;
class CGraphOverlay;
class CPrinterDC;

void PrintAnalysisReportPage(CPrinterDC& printer, CChromatogram& analysis, CGraphOverlay* traces = nullptr);
