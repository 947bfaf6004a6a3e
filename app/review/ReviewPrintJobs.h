#pragma once
// ReviewPrintJobs: runs the review reports, each on a worker thread of its
// own with its own copy of what it prints, so that the window stays usable
// while the printer works. The wait cursor shows while an opened job prints.

#include "data/Chromatogram.h"
#include "review/AnalysisOverlay.h"
#include "review/CompoundHistoryRow.h"
#include "review/LogListEntry.h"
#include "services/WorkerJobs.h"

#include <QObject>

#include <functional>
#include <vector>

class CPrinterDC;

class ReviewPrintJobs : public QObject
{
    Q_OBJECT
public:
    explicit ReviewPrintJobs(QObject* parent = nullptr);
    // Waits for the jobs still running.
    ~ReviewPrintJobs() override;

    // The analysis's graph over the top half of the page, then its report.
    // The analyses of overlay (when given) are drawn over it with its legend.
    void PrintAnalysis(const CChromatogram& analysis, const CAnalysisOverlay* overlay = nullptr);
    void PrintLog(std::vector<LogListEntry> entries);
    void PrintCompound(const CString& compound, std::vector<CompoundHistoryRow> rows);

    int GetRunningCount() const { return m_jobs.GetActiveCount(); }
    // Runs the event loop until every job ended or ms passed; true when all ended.
    bool WaitForAll(int ms) { return m_jobs.WaitForAll(ms); }

    // What each job does with an open printer (for the worker and for tests).
    static void RunAnalysis(CPrinterDC& printer, CChromatogram& analysis, CAnalysisOverlay* overlay = nullptr);

signals:
    void JobFinished();
    // A report that could not start or did not complete, on the window
    // thread: "The log report could not be printed: " and the reason. A
    // cancelled print dialog is no failure.
    void JobFailed(const QString& message);

private:
    // Opens a job on a worker thread and, when one was opened, runs job on
    // its printer and ends it. report names it in a failure ("log report").
    void Run(const char* report, std::function<void(CPrinterDC& printer)> job);

    CWorkerJobs m_jobs;
    int m_busyJobs = 0; // jobs the wait cursor is shown for
};
