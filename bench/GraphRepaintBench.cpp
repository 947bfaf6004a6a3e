// Full repaint of a one-hour chromatogram-like source (54840 time positions,
// 15 per second, 20 labelled peaks, three marker lines) in a 1920 x 1080 graph
// on the offscreen platform; alone, and with the most analyses the Log Review
// draws over it (ten, shifted apart, with their legend).

#include "data/GraphOverlay.h"
#include "graph/GraphRenderer.h"
#include "graph/GraphWindow.h"
#include "SyntheticGraphSource.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

SyntheticGraphSource& OneHour()
{
    static SyntheticGraphSource source = [] {
        SyntheticGraphSource s(54840);
        for (int i = 0; i < 20; ++i) {
            float rt = 120.0f + static_cast<float>(i) * 170.0f;
            s.AddPeak(rt, 20.0f + static_cast<float>((i * 37) % 80), 3.0f + static_cast<float>(i % 5),
                QuelFormat("Compound %02d", i + 1));
        }
        s.BuildOverlays(400, 460, 520, 0, 3656);
        s.SetSmoothWidth(3);
        return s;
    }();
    return source;
}

// Ten more one-hour traces, each 10 mV above the one before.
CGraphOverlay& TenOverlaid()
{
    static std::vector<SyntheticGraphSource> sources(10, OneHour());
    static CGraphOverlay overlay = [] {
        CGraphOverlay o;
        o.SetMainLegend("RUN0000.PID  Mar 10, 26 08:00");
        for (size_t i = 0; i < sources.size(); ++i)
            o.AddTrace({ &sources[i], 0x1F77B4u + static_cast<unsigned>(i) * 0x101010u, 10.0f * static_cast<float>(i + 1),
                QuelFormat("RUN%04zu.PID  Mar 10, 26 08:%02zu", i + 1, i + 1) });
        return o;
    }();
    return overlay;
}

// The back-buffer composition and the one-step copy, without a window.
// Argument: the number of overlaid traces (0 or 10).
void BM_RenderOffscreenImage(benchmark::State& state)
{
    SyntheticGraphSource& source = OneHour();
    GraphController graph;
    graph.SetData(&source);
    if (state.range(0) > 0)
        graph.SetOverlay(&TenOverlaid());
    GraphFonts fonts = GraphFonts::Screen(0, 1080, graph.GetView());
    QImage buffer(1921, 1081, QImage::Format_RGB32);
    QImage screen(1920, 1080, QImage::Format_RGB32);
    {
        QPainter p(&buffer);
        p.setFont(fonts.axis);
        QFontMetrics fm = p.fontMetrics();
        graph.SetLayout(
            GraphLayout::Compute({ 0, 0, 1920, 1080 }, fm.horizontalAdvance(kGraphReferenceText), fm.height()));
    }
    graph.AutoRange();
    PixelRect all { 0, 0, 1921, 1081 };
    for (auto _ : state) {
        {
            QPainter p(&buffer);
            GraphRenderer(graph, graph.GetLayout(), fonts).DrawAll(p, all, QColor(239, 239, 239));
        }
        QPainter s(&screen);
        s.drawImage(0, 0, buffer);
    }
}
BENCHMARK(BM_RenderOffscreenImage)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A full repaint of a shown GraphWindow (paint event, back buffer, copy to
// the window's backing store).
void BM_GraphWindowRepaint(benchmark::State& state)
{
    SyntheticGraphSource& source = OneHour();
    GraphWindow window;
    window.resize(1920, 1080);
    window.SetData(&source);
    window.AutoRange();
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
    for (auto _ : state)
        window.repaint();
}
BENCHMARK(BM_GraphWindowRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
