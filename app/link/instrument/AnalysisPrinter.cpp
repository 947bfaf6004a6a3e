#include "link/instrument/AnalysisPrinter.h"

#include "graph/GraphController.h"
#include "graph/GraphRenderer.h"
#include "print/PrinterDC.h"

#include <QCoreApplication>

CAnalysisPrinter::~CAnalysisPrinter()
{
    std::vector<std::unique_ptr<QThread>> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        threads.swap(m_threads);
    }
    for (auto& t : threads)
        while (!t->wait(10))
            QCoreApplication::processEvents();
}

int CAnalysisPrinter::PrintReport(std::vector<CChromatogram>& analyses)
{
    if (analyses.empty())
        return 0;
    CPrinterDC printer;
    if (!printer.Start(1))
        return 0;
    CString title = "Orvane Analysis Report ";
    const CString& file = analyses.front().GetFileName();
    if (!file.empty()) {
        const size_t cut = file.find_last_of("/\\");
        title += " - " + (cut == CString::npos ? file : CString(file.substr(cut + 1)));
    }
    printer.SetTitle(title);
    for (CChromatogram& analysis : analyses) {
        printer.StartNewPage();
        // A graph of its own, as the screen shows the analysis.
        GraphController graph;
        graph.SetData(&analysis);
        const int top = printer.GetYPosition();
        const QRect rect(0, top, printer.GetPageWidth(), printer.GetPageHeight() / 2 - top);
        GraphRenderer::PrintGraph(printer.GetPainter(), rect, graph);
        printer.SetYPosition(printer.GetPageHeight() / 2);
        printer.BlankLines(1.5f);
        analysis.Print(&printer, 0x1F);
        printer.EndPage();
    }
    return printer.Stop();
}

void CAnalysisPrinter::Print(const std::vector<const CChromatogram*>& analyses)
{
    if (analyses.empty())
        return;
    Reap();
    auto copies = std::make_shared<std::vector<CChromatogram>>();
    for (const CChromatogram* a : analyses)
        copies->push_back(*a);
    std::unique_ptr<QThread> thread(QThread::create([copies] { PrintReport(*copies); }));
    thread->start();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threads.push_back(std::move(thread));
}

void CAnalysisPrinter::Reap()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_threads, [](const std::unique_ptr<QThread>& t) { return t->isFinished(); });
}

int CAnalysisPrinter::GetActiveCount()
{
    Reap();
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_threads.size());
}
