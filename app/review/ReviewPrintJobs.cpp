#include "review/ReviewPrintJobs.h"

#include "graph/GraphController.h"
#include "graph/GraphRenderer.h"
#include "print/PrinterDC.h"
#include "review/ReviewReports.h"
#include "services/UiServices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <memory>

ReviewPrintJobs::ReviewPrintJobs(QObject* parent)
    : QObject(parent)
{ }

ReviewPrintJobs::~ReviewPrintJobs()
{
    for (Job& job : m_jobs) {
        job.thread->wait();
        delete job.thread;
        if (*job.busy)
            UiServices().EndBusy();
    }
}

void ReviewPrintJobs::Run(const char* report, std::function<void(CPrinterDC& printer)> job)
{
    // The wait cursor shows from the moment the job is open, not over the
    // print dialog.
    auto busy = std::make_shared<bool>(false);
    QPointer<ReviewPrintJobs> self(this);
    QThread* thread = QThread::create([job = std::move(job), busy, self, report] {
        CPrinterDC printer;
        // Told on the window thread, where the page shows it.
        auto fail = [&printer, self, report] {
            const QString message = QStringLiteral("The %1 could not be printed: %2")
                                        .arg(QString::fromLatin1(report), QString::fromStdString(printer.GetError()));
            QMetaObject::invokeMethod(
                qApp,
                [self, message] {
                    if (self)
                        emit self->JobFailed(message);
                },
                Qt::QueuedConnection);
        };
        if (!printer.Start(1)) {
            if (!printer.GetError().IsEmpty())
                fail();
            return;
        }
        QMetaObject::invokeMethod(
            qApp,
            [busy, self] {
                if (!self)
                    return;
                *busy = true;
                UiServices().BeginBusy();
            },
            Qt::QueuedConnection);
        job(printer);
        if (!printer.Stop())
            fail();
    });
    m_jobs.push_back({ thread, busy });
    connect(
        thread, &QThread::finished, this,
        [this, thread] {
            auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [thread](const Job& j) { return j.thread == thread; });
            if (it == m_jobs.end())
                return;
            const bool busy = *it->busy;
            m_jobs.erase(it);
            thread->deleteLater();
            if (busy)
                UiServices().EndBusy();
            emit JobFinished();
        },
        Qt::QueuedConnection);
    thread->start();
}

void ReviewPrintJobs::RunAnalysis(CPrinterDC& printer, CChromatogram& analysis, CAnalysisOverlay* overlay)
{
    printer.SetTitle(ReviewReports::AnalysisTitle(analysis));
    printer.StartNewPage();
    // A graph of its own on the copy: same view window as on the screen,
    // default settings (grid on, automatic label size).
    GraphController graph;
    graph.SetData(&analysis);
    CGraphOverlay traces;
    if (overlay && overlay->GetCount() > 0) {
        overlay->Fill(traces, analysis, analysis.GetFileName());
        graph.SetOverlay(&traces);
    }
    const int half = printer.GetPageHeight() / 2;
    const int top = printer.GetYPosition();
    if (QPainter* painter = printer.GetPainter())
        GraphRenderer::PrintGraph(painter, QRect(0, top, printer.GetPageWidth(), std::max(1, half - top)), graph);
    printer.SetYPosition(half);
    printer.BlankLines(1.5f);
    analysis.Print(&printer, 0x1F);
    printer.EndPage();
}

void ReviewPrintJobs::PrintAnalysis(const CChromatogram& analysis, const CAnalysisOverlay* overlay)
{
    auto copy = std::make_shared<CChromatogram>(analysis);
    auto traces = overlay ? std::make_shared<CAnalysisOverlay>(*overlay) : nullptr;
    Run("analysis report", [copy, traces](CPrinterDC& printer) { RunAnalysis(printer, *copy, traces.get()); });
}

void ReviewPrintJobs::PrintLog(std::vector<LogListEntry> entries)
{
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

bool ReviewPrintJobs::WaitForAll(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!m_jobs.empty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return m_jobs.empty();
}
