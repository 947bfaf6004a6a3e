// Renders a synthetic chromatogram with peak labels and marker lines to PNG
// files, for looking at the picture: the screen graph (graph.png), zoomed in
// with medium labels (graph-zoom.png), in a small window (graph-small.png),
// and printed into a page-sized image (graph-print.png).
//
//   graph_render_png [output directory]

#include "SyntheticGraphSource.h"
#include "graph/GraphCommands.h"
#include "graph/GraphWindow.h"
#include "graph/StatusBlock.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv)
{
    // Keeps a platform chosen in the environment and falls back to offscreen, so the pictures can
    // be made without a display. This has to come before the QApplication constructor, which loads
    // the platform plugin.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    SyntheticGraphSource chrom(15 * 600);
    const char* names[] = { "Benzene", "Toluene", "Ethylbenzene", "m-Xylene", "o-Xylene", "Styrene", "Unknown" };
    float rts[] = { 62, 118, 181, 204, 260, 330, 455 };
    float heights[] = { 40, 85, 22, 60, 35, 12, 70 };
    // The third value grows by 0.4 per peak, from 2.0 for Benzene to 4.4 for Unknown, so no two
    // peaks share it.
    for (int i = 0; i < 7; ++i)
        chrom.AddPeak(rts[i], heights[i], 2.0f + static_cast<float>(i) * 0.4f, names[i]);
    chrom.BuildOverlays(100, 118, 136, 10, 500);

    GraphWindow graph;
    graph.resize(1200, 700);
    graph.SetData(&chrom);
    graph.AutoRange();
    graph.SetTitle("PID");
    graph.ShowStatusBlock(true);
    graph.GetStatusBlock()->SetText(graph.Controller().Readout(400));
    graph.show();
    QString screenFile = dir + QStringLiteral("/graph.png");
    if (!graph.grab().save(screenFile)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(screenFile));
        return 1;
    }

    // A failure is reported without ending the run, so the later pictures are still made. The exit
    // status depends on graph.png and graph-print.png.
    auto save = [&](const char* name) {
        QString file = dir + QLatin1Char('/') + QString::fromLatin1(name);
        if (!graph.grab().save(file))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        else
            std::printf("%s\n", qPrintable(file));
    };
    GraphController& c = graph.Controller();
    // Copied before the zoom, so that the small picture can go back to the earlier view.
    CFRect full = c.GetView();
    graph.ShowStatusBlock(false);
    graph.SetView(95, 120, 185, 0);
    graph.OnCommand(GraphCommand::LabelMedium);
    graph.SetTitle(CString(120, 'W'));
    save("graph-zoom.png");
    graph.OnCommand(GraphCommand::LabelAutomatic);
    graph.SetTitle("ECD");
    graph.SetView(full.left, full.top, full.right, full.bottom);
    graph.resize(420, 150);
    save("graph-small.png");
    graph.resize(1200, 700);
    graph.SetTitle("PID");

    QImage page(2480, 1754, QImage::Format_RGB32);
    // The pixels of a new QImage are undefined until they are filled.
    page.fill(Qt::white);
    {
        // The inner block ends the painter before the page is saved. The graph gets the full width
        // and 877 of the 1754 rows, starting at row 100.
        QPainter p(&page);
        graph.PrintGraph(&p, QRect(0, 100, 2480, 877));
    }
    QString printFile = dir + QStringLiteral("/graph-print.png");
    if (!page.save(printFile)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(printFile));
        return 1;
    }
    std::printf("%s\n%s\n", qPrintable(screenFile), qPrintable(printFile));
    return 0;
}
