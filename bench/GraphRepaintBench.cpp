// Full repaint of a one-hour chromatogram-like source (54840 time positions,
// 15 per second, 20 labelled peaks, three marker lines) in a 1920 x 1080 graph
// on the offscreen platform; alone, with the most analyses the Log Review
// draws over it (ten, shifted apart, with their legend), and alone at 3840 x
// 2160. The anchor, timed in the same benchmark, is a plain QPainter polyline
// per trace of as many points (five per pixel column) into the same image;
// figure_ms, anchor_ms and ratio are reported (target: figure under 4 ms).

#include "SyntheticGraphSource.h"
#include "data/GraphOverlay.h"
#include "graph/GraphRenderer.h"
#include "graph/GraphWindow.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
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
            o.AddTrace({ &sources[i], 0x1F77B4u + static_cast<unsigned>(i) * 0x101010u,
                10.0f * static_cast<float>(i + 1), QuelFormat("RUN%04zu.PID  Mar 10, 26 08:%02zu", i + 1, i + 1) });
        return o;
    }();
    return overlay;
}

// Milliseconds of drawing traces plain polylines of five points per pixel
// column of the source's signal into buffer, as the anchor of a repaint.
double PlainPolylineMilliseconds(QImage& buffer, SyntheticGraphSource& source, int traces)
{
    const int width = buffer.width() - 1;
    const int height = buffer.height() - 1;
    const int points = 5 * width;
    std::vector<QPolygon> lines(static_cast<size_t>(traces));
    for (int i = 0; i < traces; ++i) {
        QPolygon& line = lines[static_cast<size_t>(i)];
        line.reserve(points);
        for (int k = 0; k < points; ++k) {
            const int t = static_cast<int>(static_cast<long long>(k) * source.GetStop() / points);
            const float v = source.GetData(t) + 10.0f * static_cast<float>(i);
            line << QPoint(k / 5, height - static_cast<int>(std::lround(v / 300.0f * height)));
        }
    }
    constexpr int kRounds = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRounds; ++r) {
        QPainter p(&buffer);
        p.fillRect(buffer.rect(), QColor(239, 239, 239));
        p.setPen(QPen(Qt::black, 0));
        for (const QPolygon& line : lines)
            p.drawPolyline(line);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kRounds;
}

// The back-buffer composition and the one-step copy, without a window.
// Arguments: the number of overlaid traces (0 or 10) and the width (1920 or
// 3840, at 16:9).
void BM_RenderOffscreenImage(benchmark::State& state)
{
    SyntheticGraphSource& source = OneHour();
    GraphController graph;
    graph.SetData(&source);
    if (state.range(0) > 0)
        graph.SetOverlay(&TenOverlaid());
    const int width = static_cast<int>(state.range(1));
    const int height = width * 9 / 16;
    GraphFonts fonts = GraphFonts::Screen(0, height, graph.GetView());
    QImage buffer(width + 1, height + 1, QImage::Format_RGB32);
    QImage screen(width, height, QImage::Format_RGB32);
    {
        QPainter p(&buffer);
        p.setFont(fonts.axis);
        QFontMetrics fm = p.fontMetrics();
        graph.SetLayout(
            GraphLayout::Compute({ 0, 0, width, height }, fm.horizontalAdvance(kGraphReferenceText), fm.height()));
    }
    graph.AutoRange();
    const double anchor = PlainPolylineMilliseconds(buffer, source, 1 + static_cast<int>(state.range(0)));
    PixelRect all { 0, 0, width + 1, height + 1 };
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            QPainter p(&buffer);
            GraphRenderer(graph, graph.GetLayout(), fonts).DrawAll(p, all, QColor(239, 239, 239));
        }
        QPainter s(&screen);
        s.drawImage(0, 0, buffer);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double figure = total / static_cast<double>(state.iterations());
    state.counters["figure_ms"] = figure;
    state.counters["anchor_ms"] = anchor;
    state.counters["ratio"] = figure / anchor;
}
BENCHMARK(BM_RenderOffscreenImage)
    ->Args({ 0, 1920 })
    ->Args({ 10, 1920 })
    ->Args({ 0, 3840 })
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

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
