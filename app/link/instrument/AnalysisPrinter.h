#pragma once
// CAnalysisPrinter: prints the analysis report of the chromatograms shown on
// the Instrument page, on a worker thread of its own per report, from copies
// made when the report was asked for (the live run may go on meanwhile). Per
// analysis one page: the graph over the top half, then all report sections.
// Destroying it waits for reports still printing, serving the window
// thread's events meanwhile (the print dialog runs there).

#include "data/Chromatogram.h"
#include "services/WorkerJobs.h"

#include <functional>
#include <vector>

class CAnalysisPrinter
{
public:
    CAnalysisPrinter();
    CAnalysisPrinter(const CAnalysisPrinter&) = delete;
    CAnalysisPrinter& operator=(const CAnalysisPrinter&) = delete;

    // Starts a report of copies of analyses; nothing when none is given.
    void Print(const std::vector<const CChromatogram*>& analyses);
    // Reports still printing (their end not yet seen on the window thread).
    int GetActiveCount() const { return m_jobs.GetActiveCount(); }
    // Told on the window thread when a report could not start or did not
    // complete: "The analysis report could not be printed: " and the reason.
    // A cancelled print dialog is no failure. Without it the failure is logged.
    void SetFailureHandler(std::function<void(const CString& message)> handler)
    {
        m_jobs.SetFailureHandler(std::move(handler));
    }

    // The report itself, on the calling thread: "Orvane Analysis Report"
    // (with " - " and the first analysis's file name after its last
    // separator). 1 when a job was printed; otherwise error (when given)
    // says why, empty when the user cancelled.
    static int PrintReport(std::vector<CChromatogram>& analyses, CString* error = nullptr);

private:
    CWorkerJobs m_jobs;
};
