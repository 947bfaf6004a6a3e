// The Instrument page during a one-hour run: handling one live sample record
// (the whole record as it has grown, copied into the chromatogram), and that
// plus the repaint of the growing trace in a 1200 x 700 graph window on the
// offscreen platform. Target: under 5 ms each.

#include "data/Chromatogram.h"
#include "document/GravikDoc.h"
#include "graph/GraphWindow.h"
#include "link/instrument/RealTimeController.h"
#include "link/instrument/SilentInstrumentLink.h"
#include "pictures/InstrumentDemo.h"
#include "quelio/InstrumentLink.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// The record after range(0) seconds of a one-hour run; each handling delivers
// its last batch (about one second of samples).
void BM_LiveSampleRecord(benchmark::State& state)
{
    CGravikDoc doc;
    CSilentInstrumentLink link;
    CRealTimeController controller(doc, link);
    const double done = static_cast<double>(state.range(0));
    const std::vector<uint8_t> record = InstrumentDemo::LiveSampleRecord(3600, done, false);
    const std::vector<uint8_t> before = InstrumentDemo::LiveSampleRecord(3600, done - 1, false);
    controller.InjectRecord(QUEL_TYPE_LIVE_SAMPLES, 0, record.data(), before.size(), 0, true);
    const size_t batch = record.size() - before.size();
    for (auto _ : state)
        controller.InjectRecord(QUEL_TYPE_LIVE_SAMPLES, 0, record.data() + before.size(), batch, before.size(), true);
    state.counters["samples"] = static_cast<double>((record.size() - 38) / 2);
}
BENCHMARK(BM_LiveSampleRecord)->Arg(600)->Arg(1800)->Arg(3599)->Unit(benchmark::kMicrosecond);

void BM_LiveSampleRecordAndRepaint(benchmark::State& state)
{
    CGravikDoc doc;
    CSilentInstrumentLink link;
    CRealTimeController controller(doc, link);
    GraphWindow graph;
    graph.resize(1200, 700);
    graph.SetData(&doc.GetPIDAnalysis());
    graph.show();
    const double done = static_cast<double>(state.range(0));
    const std::vector<uint8_t> record = InstrumentDemo::LiveSampleRecord(3600, done, false);
    const std::vector<uint8_t> before = InstrumentDemo::LiveSampleRecord(3600, done - 1, false);
    controller.InjectRecord(QUEL_TYPE_LIVE_SAMPLES, 0, record.data(), before.size(), 0, true);
    graph.Update();
    graph.AutoRange();
    QCoreApplication::processEvents();
    const size_t batch = record.size() - before.size();
    for (auto _ : state) {
        controller.InjectRecord(QUEL_TYPE_LIVE_SAMPLES, 0, record.data() + before.size(), batch, before.size(), true);
        graph.Update();
        graph.AutoRange();
        graph.repaint();
    }
}
BENCHMARK(BM_LiveSampleRecordAndRepaint)->Arg(600)->Arg(3599)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
