#include "data/Chromatogram.h"
#include "orvtool/AnalysisFile.h"
#include "orvtool/OrvTool.h"
#include "orvtool/Report.h"
#include "print/PrinterString.h"

#include <cstdio>

int ReportAnalysis(const CString& path)
{
    CChromatogram analysis;
    if (OrvLoadAnalysis(path, analysis) != OrvOk)
        return OrvFailed;
    // The full analysis report: results, both methods, notes and peak table.
    CPrinterString printer;
    analysis.Print(&printer,
        CChromatogram::kPrintResults | CChromatogram::kPrintMethod | CChromatogram::kPrintIntMethod
            | CChromatogram::kPrintPeaks | CChromatogram::kPrintNotes);
    std::printf("File: %s\n", OrvPrintable(path).c_str());
    // Line by line, so that text from the file cannot reach the terminal as
    // control characters.
    const CString text = printer.GetPrintString();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == CString::npos)
            end = text.size();
        std::printf("%s\n", OrvPrintable(text.substr(start, end - start)).c_str());
        start = end + 1;
    }
    return OrvOk;
}
