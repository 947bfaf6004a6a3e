/*
 * Prints chromatogram reports in worker jobs. Print copies the chromatograms and queues a job,
 * which calls PrintReport on the copies and turns its error text into the job's failure message.
 * PrintReport draws the pages between Start and Stop of a printer it creates itself.
 */
#include "link/instrument/AnalysisPrinter.h"

#include "graph/AnalysisReportPage.h"
#include "link/instrument/InstrumentLog.h"
#include "print/PrinterDC.h"

#include <memory>

CAnalysisPrinter::CAnalysisPrinter()
    : m_jobs(lcInstrument, CWorkerJobs::StopWait::ServeEvents)
{ }

int CAnalysisPrinter::PrintReport(std::vector<CChromatogram>& analyses, CString* error)
{
    if (analyses.empty())
        return 0;
    CPrinterDC printer;
    // The error is read when the lambda is called, so it belongs to the Start or Stop that has
    // just failed.
    auto failed = [&] {
        if (error)
            *error = printer.GetError();
        return 0;
    };
    if (!printer.Start(1))
        return failed();
    CString title = "Orvane Analysis Report ";
    const CString& file = analyses.front().GetFileName();
    if (!file.empty()) {
        // The cut is at whichever separator comes last, so "runs/a.dat" and "runs\a.dat" both give
        // "a.dat".
        const size_t cut = file.find_last_of("/\\");
        title += " - " + (cut == CString::npos ? file : CString(file.substr(cut + 1)));
    }
    printer.SetTitle(title);
    for (CChromatogram& analysis : analyses)
        PrintAnalysisReportPage(printer, analysis);
    return printer.Stop() ? 1 : failed();
}

void CAnalysisPrinter::Print(const std::vector<const CChromatogram*>& analyses)
{
    if (analyses.empty())
        return;
    // Sharing the vector lets the job's closure be copied without copying chromatograms, and keeps
    // them alive as long as the job needs them.
    auto copies = std::make_shared<std::vector<CChromatogram>>();
    for (const CChromatogram* a : analyses)
        copies->push_back(*a);
    m_jobs.Run([copies](const std::atomic<bool>&) -> CString {
        CString error;
        if (PrintReport(*copies, &error) || error.IsEmpty())
            return CString();
        return "The analysis report could not be printed: " + error;
    });
}
