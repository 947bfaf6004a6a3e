#pragma once
// ReviewPrintJobs: runs the review reports, each on a worker thread of its
// own with its own copy of what it prints, so that the window stays usable
// while the printer works. The wait cursor shows while a job runs.

#include "data/Chromatogram.h"
#include "review/CompoundHistoryRow.h"
#include "review/LogListEntry.h"

#include <QObject>

#include <functional>
#include <vector>

class CPrinterDC;
class QThread;

class ReviewPrintJobs : public QObject
{
    Q_OBJECT
public:
    explicit ReviewPrintJobs(QObject* parent = nullptr);
    // Waits for the jobs still running.
    ~ReviewPrintJobs() override;

    // The analysis's graph over the top half of the page, then its report.
    void PrintAnalysis(const CChromatogram& analysis);
    void PrintLog(std::vector<LogListEntry> entries);
    void PrintCompound(const CString& compound, std::vector<CompoundHistoryRow> rows);

    int GetRunningCount() const { return static_cast<int>(m_threads.size()); }
    // Runs the event loop until every job ended or ms passed; true when all ended.
    bool WaitForAll(int ms);

    // What each job does with an open printer (for the worker and for tests).
    static void RunAnalysis(CPrinterDC& printer, CChromatogram& analysis);

signals:
    void JobFinished();

private:
    void Run(std::function<void()> job);

    std::vector<QThread*> m_threads;
};
