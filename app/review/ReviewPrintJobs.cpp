/*
 * Prints each review report as a job on its own thread and keeps the wait cursor in step with it.
 * The public print methods copy their data and hand Run a drawing job. Run opens the printer,
 * posts the cursor change to the window thread, calls the job and turns a printer error into the
 * job's failure text.
 */
#include "review/ReviewPrintJobs.h"

#include "graph/AnalysisReportPage.h"
#include "print/PrinterDC.h"
#include "review/ReviewLog.h"
#include "review/ReviewReports.h"
#include "services/UiServices.h"

#include <memory>

ReviewPrintJobs::ReviewPrintJobs(QObject* parent)
    : QObject(parent)
    , m_jobs(lcReview)
{
    m_jobs.SetFailureHandler([this](const CString& message) { emit JobFailed(QString::fromStdString(message)); });
}

ReviewPrintJobs::~ReviewPrintJobs()
{
    // Stopping drops the end handlers not yet run, so the wait cursors they would have ended are
    // still counted. With two reports printing, m_busyJobs is 2 and EndBusy is called twice.
    m_jobs.StopAll();
    for (; m_busyJobs > 0; --m_busyJobs)
        UiServices().EndBusy();
}

void ReviewPrintJobs::Run(const char* report, std::function<void(CPrinterDC& printer)> job)
{
    // The wait cursor shows from the moment the job is open, not over the
    // print dialog.
    auto busy = std::make_shared<bool>(false);
    // The worker may use this pointer because the destructor waits for every thread before m_jobs
    // goes.
    CWorkerJobs* jobs = &m_jobs;
    m_jobs.Run(
        [this, jobs, job = std::move(job), busy, report](const std::atomic<bool>&) {
            CPrinterDC printer;
            auto failure = [&printer, report] {
                return QuelFormat("The %s could not be printed: %s", report, printer.GetError().c_str());
            };
            // A failed start without an error text is a cancelled dialog; the empty result keeps
            // JobFailed from being emitted.
            if (!printer.Start(1))
                return printer.GetError().IsEmpty() ? CString() : failure();
            // Queued before the thread can finish and delivered to the same receiver as its end,
            // so BeginBusy comes before the matching EndBusy. The flag and the count change on the
            // window thread only.
            jobs->Post([this, busy] {
                *busy = true;
                ++m_busyJobs;
                UiServices().BeginBusy();
            });
            job(printer);
            return printer.Stop() ? CString() : failure();
        },
        [this, busy] {
            // Still false when the printer never started, so no EndBusy is sent without a
            // BeginBusy.
            if (*busy) {
                --m_busyJobs;
                UiServices().EndBusy();
            }
            emit JobFinished();
        });
}

void ReviewPrintJobs::RunAnalysis(CPrinterDC& printer, CChromatogram& analysis, CAnalysisOverlay* overlay)
{
    printer.SetTitle(ReviewReports::AnalysisTitle(analysis));
    CGraphOverlay traces;
    // An overlay without analyses prints like none at all.
    const bool overlaid = overlay && overlay->GetCount() > 0;
    if (overlaid)
        overlay->Fill(traces, analysis, analysis.GetFileName());
    PrintAnalysisReportPage(printer, analysis, overlaid ? &traces : nullptr);
}

void ReviewPrintJobs::PrintAnalysis(const CChromatogram& analysis, const CAnalysisOverlay* overlay)
{
    auto copy = std::make_shared<CChromatogram>(analysis);
    auto traces = overlay ? std::make_shared<CAnalysisOverlay>(*overlay) : nullptr;
    Run("analysis report", [copy, traces](CPrinterDC& printer) { RunAnalysis(printer, *copy, traces.get()); });
}

void ReviewPrintJobs::PrintLog(std::vector<LogListEntry> entries)
{
    // Printing takes the entries as non-const and reads the unread ones, so the job works on its
    // own vector. The shared pointer lets the job function be copied without copying the entries.
    auto copy = std::make_shared<std::vector<LogListEntry>>(std::move(entries));
    Run("log report", [copy](CPrinterDC& printer) {
        printer.SetTitle(ReviewReports::LogTitle());
        printer.StartNewPage();
        // No message boxes off the window thread: a file that cannot be read
        // prints "?" in its cells.
        ReviewReports::PrintLog(printer, *copy, false);
        printer.EndPage();
    });
}

void ReviewPrintJobs::PrintCompound(const CString& compound, std::vector<CompoundHistoryRow> rows)
{
    auto copy = std::make_shared<std::vector<CompoundHistoryRow>>(std::move(rows));
    Run("compound report", [copy, compound](CPrinterDC& printer) {
        printer.SetTitle(ReviewReports::CompoundTitle(compound));
        printer.StartNewPage();
        ReviewReports::PrintCompound(printer, *copy);
        printer.EndPage();
    });
}
