// Analysis files as the log listing reads them (header, methods, peaks and
// notes only) and as the review page reads them (with the samples), and the
// graph's sampling of a one-hour chromatogram.

#include "data/Chromatogram.h"
#include "data/TimeAxis.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// One hour of a realistic run: a drifting baseline with 20 peaks.
CChromatogram OneHourAnalysis()
{
    // 54000 samples at 15 a second make the hour. The peaks grow wider with time, from a standard
    // deviation of 2 seconds for the first to 11.5 for the last, whose apex is at 3290 seconds.
    CChromatogram c;
    int stored = TimeAxis::ToCompressedIndex(54000);
    std::vector<int32_t> samples(static_cast<size_t>(stored));
    for (int s = 0; s < stored; ++s) {
        double t = TimeAxis::ToLinearIndex(s) / 15.0;
        double signal = 2.0 + 0.0005 * t;
        for (int k = 0; k < 20; ++k) {
            double apex = 60.0 + k * 170.0;
            double width = 2.0 + k * 0.5;
            signal += (50.0 + 10 * k) * std::exp(-0.5 * (t - apex) * (t - apex) / (width * width));
        }
        samples[static_cast<size_t>(s)] = static_cast<int32_t>(signal * 10000.0);
    }
    c.SetData(stored, samples.data(), stored - 1);
    for (int k = 0; k < 20; ++k) {
        CPeak p;
        // Every third peak, from k = 0 to 18, is named: seven are Benzene and thirteen Unknown.
        p.SetName(k % 3 ? "Unknown" : "Benzene");
        p.SetRetentionTime(60.0f + k * 170.0f);
        p.SetStartTime(55.0f + k * 170.0f);
        p.SetEndTime(66.0f + k * 170.0f);
        p.SetArea(123.4f * (k + 1));
        p.SetHeight(50.0f + 10 * k);
        p.SetConcentration(0.5f * k);
        c.AddPeak(p);
    }
    c.SetAssayName("BTEX field assay");
    c.SetTag("Site 4 well 12");
    c.SetInstrument("Peregrix 0815");
    c.SetNotes("Sampled after rain.\r\nSecond line of notes.");
    return c;
}

class AnalysisFile
{
public:
    AnalysisFile()
    {
        // An array and not a pointer to the literal, because mkdtemp writes the final name into
        // it.
        char pattern[] = "/tmp/orvane-bench-XXXXXX";
        m_dir = mkdtemp(pattern) ? pattern : "/tmp";
        m_path = m_dir + "/run.PID";
        CChromatogram c = OneHourAnalysis();
        c.Save(CString(m_path));
    }
    ~AnalysisFile() { std::filesystem::remove_all(m_dir); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_dir;
    std::string m_path;
};

// The file is written at the first call and shared by both loading benchmarks. They call this
// before their loops, so making the file is not timed.
const AnalysisFile& File()
{
    static AnalysisFile file;
    return file;
}

void BM_LoadListing(benchmark::State& state)
{
    CString path(File().Path());
    CChromatogram c;
    for (auto _ : state) {
        // The second argument decides about the samples: 0 leaves them out and 1, in
        // BM_LoadWithSamples, reads them, so the two benchmarks differ by the cost of the samples.
        int ok = c.Load(path, 0);
        benchmark::DoNotOptimize(ok);
    }
    // kIsRate divides the count by the elapsed time: 500 loads in 0.25 seconds are shown as 2000.
    state.counters["loads/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadListing);

void BM_LoadWithSamples(benchmark::State& state)
{
    CString path(File().Path());
    CChromatogram c;
    for (auto _ : state) {
        int ok = c.Load(path, 1);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["samples"] = static_cast<double>(c.GetRawStop());
    state.counters["loads/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadWithSamples);

// 2000 pixels across the hour, five points per pixel.
void BM_GetDataSweep(benchmark::State& state)
{
    CChromatogram c = OneHourAnalysis();
    const int points = 2000 * 5;
    // 0.36 seconds, a little over five of the samples taken 15 times a second. The last point
    // asked for is 9999 * 0.36 = 3599.64, still within the hour.
    const float step = 3600.0f / points;
    for (auto _ : state) {
        float sum = 0;
        for (int i = 0; i < points; ++i)
            sum += c.GetData(static_cast<float>(i) * step);
        // Using the sum keeps the compiler from dropping the calls whose results nothing else
        // needs.
        benchmark::DoNotOptimize(sum);
    }
    state.counters["points"] = points;
}
BENCHMARK(BM_GetDataSweep)->Unit(benchmark::kMicrosecond);

} // namespace
