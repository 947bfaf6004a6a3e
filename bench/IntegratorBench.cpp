// The integrator over a full-length chromatogram: 5112 stored samples (the
// whole time axis, 3656 s) with 20 peaks that widen along the run, a drifting
// baseline and noise. Reports ns_per_step (one value fed to one detector
// channel, with its state machine when it runs) at filter levels 0 to 3
// (level 3 runs all four channels). The anchor is the script a chemist writes
// instead (find_peaks, peak_widths and trapz from scipy on the same trace):
// bench/integrator_vs_scipy.py runs both and prints the ratio (target at
// level 3: at least 10x faster).
// Usage: bench_integrator [benchmark options]; bench_integrator --write-trace
// FILE writes the trace (one mV value a line) and exits.
#include "integrator/PeakIntegrator.h"
#include "integrator/SyntheticChromatogram.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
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
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        integrator->Integrate(input, peaks);
        benchmark::DoNotOptimize(peaks.data());
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    int steps = 0;
    for (int feeds : integrator->GetStatistics().feeds)
        steps += feeds;
    state.counters["peaks"] = static_cast<double>(peaks.size());
    state.counters["steps"] = steps;
    state.counters["ns_per_step"] = ns / static_cast<double>(state.iterations()) / steps;
}
// The minimum over repetitions is the figure least disturbed by other work on
// the machine; the median is the one to report.
BENCHMARK(BM_IntegrateFullLength)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-trace") == 0) {
        FILE* out = std::fopen(argv[2], "w");
        if (!out)
            return 1;
        for (float v : FullLengthSignal())
            std::fprintf(out, "%.9g\n", static_cast<double>(v));
        return std::fclose(out) == 0 ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
