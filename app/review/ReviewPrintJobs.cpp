#include "review/ReviewPrintJobs.h"

#include "graph/GraphController.h"
#include "graph/GraphRenderer.h"
#include "print/PrinterDC.h"
#include "review/ReviewReports.h"
#include "services/UiServices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <memory>

ReviewPrintJobs::ReviewPrintJobs(QObject* parent)
    : QObject(parent)
{ }

ReviewPrintJobs::~ReviewPrintJobs()
{
    for (QThread* thread : m_threads) {
        thread->wait();
        delete thread;
        UiServices().EndBusy();
    }
}

void ReviewPrintJobs::Run(std::function<void()> job)
{
    QThread* thread = QThread::create(std::move(job));
    m_threads.push_back(thread);
    UiServices().BeginBusy();
    connect(
        thread, &QThread::finished, this,
        [this, thread] {
            auto it = std::find(m_threads.begin(), m_threads.end(), thread);
            if (it == m_threads.end())
                return;
            m_threads.erase(it);
            thread->deleteLater();
            UiServices().EndBusy();
            emit JobFinished();
        },
        Qt::QueuedConnection);
    thread->start();
}

void ReviewPrintJobs::RunAnalysis(CPrinterDC& printer, CChromatogram& analysis)
{
    printer.SetTitle(ReviewReports::AnalysisTitle(analysis));
    printer.StartNewPage();
    // A graph of its own on the copy: same view window as on the screen,
    // default settings (grid on, automatic label size).
    GraphController graph;
    graph.SetData(&analysis);
    const int half = printer.GetPageHeight() / 2;
    const int top = printer.GetYPosition();
    if (QPainter* painter = printer.GetPainter())
        GraphRenderer::PrintGraph(painter, QRect(0, top, printer.GetPageWidth(), std::max(1, half - top)), graph);
    printer.SetYPosition(half);
    printer.BlankLines(1.5f);
    analysis.Print(&printer, 0x1F);
    printer.EndPage();
}

void ReviewPrintJobs::PrintAnalysis(const CChromatogram& analysis)
{
    auto copy = std::make_shared<CChromatogram>(analysis);
    Run([copy] {
        CPrinterDC printer;
        if (!printer.Start(1))
            return;
        RunAnalysis(printer, *copy);
        printer.Stop();
    });
}

void ReviewPrintJobs::PrintLog(std::vector<LogListEntry> entries)
{
    auto copy = std::make_shared<std::vector<LogListEntry>>(std::move(entries));
    Run([copy] {
        CPrinterDC printer;
        if (!printer.Start(1))
            return;
        printer.SetTitle(ReviewReports::LogTitle());
        printer.StartNewPage();
        // No message boxes off the window thread: a file that cannot be read
        // prints "?" in its cells.
        ReviewReports::PrintLog(printer, *copy, false);
        printer.EndPage();
        printer.Stop();
    });
}

void ReviewPrintJobs::PrintCompound(const CString& compound, std::vector<CompoundHistoryRow> rows)
{
    auto copy = std::make_shared<std::vector<CompoundHistoryRow>>(std::move(rows));
    Run([copy, compound] {
        CPrinterDC printer;
        if (!printer.Start(1))
            return;
        printer.SetTitle(ReviewReports::CompoundTitle(compound));
        printer.StartNewPage();
        ReviewReports::PrintCompound(printer, *copy);
        printer.EndPage();
        printer.Stop();
    });
}

bool ReviewPrintJobs::WaitForAll(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!m_threads.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return m_threads.empty();
}
