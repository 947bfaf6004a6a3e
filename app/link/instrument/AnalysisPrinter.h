#pragma once
// CAnalysisPrinter: prints the analysis report of the chromatograms shown on
// the Instrument page, on a worker thread of its own per report, from copies
// made when the report was asked for (the live run may go on meanwhile). Per
// analysis one page: the graph over the top half, then all report sections.
// Destroying it waits for reports still printing, serving the window
// thread's events meanwhile (the print dialog runs there).

#include "data/Chromatogram.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CAnalysisPrinter
{
public:
    CAnalysisPrinter() = default;
    ~CAnalysisPrinter();
    CAnalysisPrinter(const CAnalysisPrinter&) = delete;
    CAnalysisPrinter& operator=(const CAnalysisPrinter&) = delete;

    // Starts a report of copies of analyses; nothing when none is given.
    void Print(const std::vector<const CChromatogram*>& analyses);
    int GetActiveCount();
    // Told on the window thread when a report could not start or did not
    // complete: "The analysis report could not be printed: " and the reason.
    // A cancelled print dialog is no failure.
    void SetFailureHandler(std::function<void(const CString& message)> handler) { m_onFailure = std::move(handler); }

    // The report itself, on the calling thread: "Orvane Analysis Report"
    // (with " - " and the first analysis's file name after its last
    // separator). 1 when a job was printed; otherwise error (when given)
    // says why, empty when the user cancelled.
    static int PrintReport(std::vector<CChromatogram>& analyses, CString* error = nullptr);

private:
    void Reap();

    std::mutex m_mutex;
    std::vector<std::unique_ptr<QThread>> m_threads;
    std::function<void(const CString&)> m_onFailure;
    // Failures are posted to it: gone with the printer, they are dropped.
    QObject m_receiver;
};
