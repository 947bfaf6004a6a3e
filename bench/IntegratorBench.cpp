// The integrator over a full-length chromatogram: 5112 stored samples (the
// whole time axis, 3656 s) with 20 peaks that widen along the run, a drifting
// baseline and noise.
#include "integrator/PeakIntegrator.h"
#include "integrator/SyntheticChromatogram.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

std::vector<float> FullLengthSignal()
{
    Synthetic::Run run;
    run.storedCount = 5112;
    run.baseline = 5.0;
    run.baselineSlope = 0.002;
    run.noise = 0.02;
    for (int i = 0; i < 20; ++i) {
        const double rt = 15.0 + 180.0 * i;
        run.peaks.push_back({ rt, 50.0 + 25.0 * (i % 7), 0.5 + rt / 200.0, i % 3 == 0 ? 2.0 : 1.0 });
    }
    const Synthetic::Samples samples = Synthetic::Generate(run);
    return Synthetic::ToSignal(samples.stored, samples.signalScale, 3);
}

void BM_IntegrateFullLength(benchmark::State& state)
{
    const std::vector<float> signal = FullLengthSignal();
    IntegratorInput input;
    input.signal = signal;
    input.filterLevel = static_cast<int>(state.range(0));
    input.slopeUp = 0.1f;
    input.slopeDown = 0.1f;
    input.minHeight = 1.0f;
    auto integrator = std::make_unique<CPeakIntegrator>();
    std::vector<IntegratedPeak> peaks;
    for (auto _ : state) {
        integrator->Integrate(input, peaks);
        benchmark::DoNotOptimize(peaks.data());
    }
    state.counters["peaks"] = static_cast<double>(peaks.size());
}
// The minimum over repetitions is the figure least disturbed by other work on
// the machine; the median is the one to report.
BENCHMARK(BM_IntegrateFullLength)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

} // namespace
