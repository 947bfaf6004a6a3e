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

int CAnalysisPrinter::PrintReport(std::vector<CChromatogram>& analyses, CString* error)
{
    if (analyses.empty())
        return 0;
    CPrinterDC printer;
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
    return printer.Stop() ? 1 : failed();
}

void CAnalysisPrinter::Print(const std::vector<const CChromatogram*>& analyses)
{
    if (analyses.empty())
        return;
    Reap();
    auto copies = std::make_shared<std::vector<CChromatogram>>();
    for (const CChromatogram* a : analyses)
        copies->push_back(*a);
    QObject* receiver = &m_receiver;
    std::function<void(const CString&)> onFailure = m_onFailure;
    std::unique_ptr<QThread> thread(QThread::create([copies, receiver, onFailure] {
        CString error;
        if (PrintReport(*copies, &error) || error.IsEmpty() || !onFailure)
            return;
        const CString message = "The analysis report could not be printed: " + error;
        QMetaObject::invokeMethod(
            receiver, [onFailure, message] { onFailure(message); }, Qt::QueuedConnection);
    }));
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
