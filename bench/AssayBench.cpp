// Saving and opening a large assay: six libraries of 24 compounds with
// five-point curves, six reference libraries of 200 compounds and two
// embedded one-hour samples (about 143 KB). Targets: saving under 50 ms;
// opening under 1 ms. The opening benchmarks also time a raw read of the same
// file (open, read, close) as their anchor and report figure_us, anchor_us
// and their ratio; BM_OpenAssayLibrarySize opens assays of 25 to 800
// compounds per library (target: linear growth, 800 under 5 ms).

#include "data/TimeAxis.h"
#include "document/GravikDoc.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

// Makes 24 Gaussian peaks on a slowly rising baseline. 54000 linear samples at 15 a second are
// 3600 seconds; the time axis stores them compressed, so the loop runs over stored samples and
// takes the time of a sample from its linear index.
CChromatogram OneHourSample(int detector)
{
    CChromatogram c;
    int stored = TimeAxis::ToCompressedIndex(54000);
    std::vector<int32_t> samples(static_cast<size_t>(stored));
    for (int s = 0; s < stored; ++s) {
        double t = TimeAxis::ToLinearIndex(s) / 15.0;
        double signal = 2.0 + 0.0005 * t;
        for (int k = 0; k < 24; ++k) {
            // Apexes stand 140 seconds apart, from 60 to 3280 seconds, so the last peak still lies
            // within the hour.
            double apex = 60.0 + k * 140.0;
            signal += (50.0 + 10 * k) * std::exp(-0.5 * (t - apex) * (t - apex) / 9.0);
        }
        // Samples are integers in steps of 1/10000: the baseline of 2.0 becomes 20000, and the
        // highest peak, about 284, stays near 2.8 million, well inside 32 bits.
        samples[static_cast<size_t>(s)] = static_cast<int32_t>(signal * 10000.0);
    }
    c.SetData(stored, samples.data(), stored - 1);
    c.SetDetector(static_cast<unsigned char>(detector));
    for (int k = 0; k < 24; ++k) {
        CPeak p;
        p.SetName(k % 2 ? "Unknown" : QuelFormat("Compound %02d", k));
        // The peak table must follow the apexes used for the signal above. Start and end lie 8
        // seconds to either side, where a peak with a standard deviation of 3 seconds has fallen
        // to about 3 percent of its height.
        p.SetRetentionTime(60.0f + k * 140.0f);
        p.SetStartTime(52.0f + k * 140.0f);
        p.SetEndTime(68.0f + k * 140.0f);
        p.SetArea(123.4f * (k + 1));
        p.SetHeight(50.0f + 10 * k);
        c.AddPeak(p);
    }
    c.SetNotes("Calibration standard, 100 ppm.");
    return c;
}

// Median microseconds of reading path raw: open, read to the end, close.
double RawReadMicroseconds(const CString& path)
{
    std::vector<char> buffer(1 << 20);
    std::vector<double> rounds;
    // Seven rounds of 100 reads give seven averages; the median, the fourth after sorting, is not
    // moved by one round that was disturbed.
    for (int r = 0; r < 7; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 100; ++i) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            while (::read(fd, buffer.data(), buffer.size()) > 0) { }
            ::close(fd);
        }
        rounds.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / 100);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

// Opens path in every iteration; reports the figure, the raw-read anchor and
// their ratio.
void OpenAndReport(benchmark::State& state, const CString& path, CGravikDoc& doc)
{
    // Measured before the benchmark loop, so the raw reads do not count in the time the library
    // reports.
    const double anchor = RawReadMicroseconds(path);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int ok = doc.OpenAssay(path);
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(ok);
    }
    // The mean over all iterations, whereas the anchor is a median. An open of 600 us against a
    // raw read of 60 us would give a ratio of 10.
    const double figure = total / static_cast<double>(state.iterations());
    state.counters["figure_us"] = figure;
    state.counters["anchor_us"] = anchor;
    state.counters["ratio"] = figure / anchor;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path.c_str()));
}

void FillLargeAssay(CGravikDoc& doc)
{
    doc.SetNotes("Large assay for the benchmark.\r\nSecond line.");
    doc.SetSerialNumber("PX-0815");
    for (int det = 0; det < CGravikDoc::kDetectors; ++det) {
        for (int col = 0; col < CGravikDoc::kColumns; ++col) {
            // AddCompound and AddRefCompound take no library argument, so detector and column have
            // to be selected before the compounds are added.
            doc.SetDetector(det);
            doc.SetColumn(col);
            for (int k = 0; k < 24; ++k) {
                CLibraryCompound c;
                // 60 + 140k repeats the apex times of OneHourSample, so the library and the
                // embedded samples describe the same peaks.
                c.SetFields(QuelFormat("Compound %d-%d-%02d", det, col, k), 50.0f, 60.0f + 140.0f * k, 1, 0, 1, 100.0f,
                    3.0f, k % 2, k % 2);
                for (int p = 1; p <= 4; ++p)
                    c.AddFitPoint(100.0f * p + k, 10.0f * p + 0.5f * p * p);
                // Called once the last point is in. For k = 0 the points are (100, 10.5), (200,
                // 22), (300, 34.5) and (400, 48), a curve that bends slightly, not a straight
                // line.
                c.RecalcFit();
                doc.AddCompound(c);
            }
            for (int k = 0; k < 200; ++k) {
                CLibraryCompound c;
                c.SetFields(QuelFormat("Reference %d-%d-%03d", det, col, k), 100.0f, 20.0f + 17.5f * k, 1, 0, 1, 100.0f,
                    3.0f, 0, 0);
                doc.AddRefCompound(c);
            }
        }
    }
    doc.GetECDSample() = OneHourSample(0);
    doc.GetPIDSample() = OneHourSample(1);
}

class BenchDirectory
{
public:
    BenchDirectory()
    {
        // mkdtemp writes the directory's name over the six X's, so it needs the string's own
        // buffer, and pattern holds the real path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-bench-assay-XXXXXX").string();
        m_dir = mkdtemp(pattern.data()) ? pattern : std::filesystem::temp_directory_path().string();
    }
    ~BenchDirectory() { std::filesystem::remove_all(m_dir); }
    CString File(const char* name) const { return CString(m_dir + "/" + name); }

private:
    std::string m_dir;
};

void BM_SaveLargeAssay(benchmark::State& state)
{
    BenchDirectory dir;
    CGravikDoc doc;
    FillLargeAssay(doc);
    CString path = dir.File("LARGE.APP");
    for (auto _ : state) {
        // From the second iteration on, the save meets the file left by the one before.
        int ok = doc.SaveAssay(path);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path.c_str()));
}
BENCHMARK(BM_SaveLargeAssay)->Unit(benchmark::kMillisecond);

void BM_OpenLargeAssay(benchmark::State& state)
{
    BenchDirectory dir;
    CString path = dir.File("LARGE.APP");
    {
        // This document ends with the block, so the timed one below gets its contents from the
        // file alone.
        CGravikDoc doc;
        FillLargeAssay(doc);
        doc.SaveAssay(path);
    }
    CGravikDoc doc;
    OpenAndReport(state, path, doc);
    // Library and reference library of the first detector and column: 24 + 200 = 224 once the file
    // has been opened, a quick check that the benchmark read what was saved.
    state.counters["compounds"] = static_cast<double>(doc.GetLibrary(0, 0).size() + doc.GetRefLibrary(0, 0).size());
}
BENCHMARK(BM_OpenLargeAssay)->Unit(benchmark::kMillisecond);

// Argument: compounds per library, in every library and reference library
// (no embedded samples), so that growth with the library shows alone.
void BM_OpenAssayLibrarySize(benchmark::State& state)
{
    // With six libraries and six reference libraries, an argument of 800 puts 9600 compounds into
    // the file.
    const int count = static_cast<int>(state.range(0));
    BenchDirectory dir;
    CString path = dir.File("SIZED.APP");
    {
        CGravikDoc doc;
        for (int det = 0; det < CGravikDoc::kDetectors; ++det) {
            for (int col = 0; col < CGravikDoc::kColumns; ++col) {
                doc.SetDetector(det);
                doc.SetColumn(col);
                for (int k = 0; k < count; ++k) {
                    CLibraryCompound c;
                    c.SetFields(QuelFormat("Cmp %d-%d-%04d", det, col, k), 50.0f, 10.0f + 4.0f * k, 1, 0, 1, 100.0f,
                        3.0f, k % 2, k % 2);
                    doc.AddCompound(c);
                    doc.AddRefCompound(c);
                }
            }
        }
        doc.SaveAssay(path);
    }
    CGravikDoc doc;
    OpenAndReport(state, path, doc);
}
// The sizes double from step to step, so linear growth shows as a figure that about doubles too,
// apart from the fixed cost of a file.
BENCHMARK(BM_OpenAssayLibrarySize)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Unit(benchmark::kMillisecond);

} // namespace
