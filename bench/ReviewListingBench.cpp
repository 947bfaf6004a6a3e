// The log listing over a data directory of 10,000 analyses: the first screen
// of rows (names enumerated, the rows on screen read), a full sort by a
// column that needs every file (warm cache), and the memory the read listing
// holds. Targets: first screen < 300 ms, full sort < 2 s, listing < 50 MB.
// Usage: bench_review_listing [benchmark options]; the files are written to a
// temporary directory once and removed at the end.

#include "ReviewBenchFiles.h"
#include "review/LogListing.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <filesystem>
#include <numeric>
#include <string>

namespace {

constexpr int kFiles = 10000;
constexpr int kScreenRows = 40;

std::filesystem::path g_dir;

void BM_ListingFirstScreen(benchmark::State& state)
{
    for (auto _ : state) {
        LogListing listing;
        listing.Fill(g_dir.string(), "GC & TVOC");
        size_t chars = 0;
        for (int row = 0; row < kScreenRows && row < listing.GetCount(); ++row)
            for (int col = 0; col < LogListEntry::kColumnCount; ++col)
                chars += listing.At(row).GetColumnText(col).size();
        benchmark::DoNotOptimize(chars);
    }
    state.counters["files"] = kFiles;
}
BENCHMARK(BM_ListingFirstScreen)->Unit(benchmark::kMillisecond);

void BM_ListingFullSortByDate(benchmark::State& state)
{
    // Warm the cache once.
    {
        LogListing warm;
        warm.Fill(g_dir.string(), "GC");
        warm.ReadAll();
    }
    for (auto _ : state) {
        LogListing listing;
        listing.Fill(g_dir.string(), "GC & TVOC");
        std::vector<int> order(static_cast<size_t>(listing.GetCount()));
        std::iota(order.begin(), order.end(), 0);
        listing.Sort(order, 1);
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_ListingFullSortByDate)->Unit(benchmark::kMillisecond);

void BM_ListingMemory(benchmark::State& state)
{
    double megabytes = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto listing = std::make_unique<LogListing>();
        listing->Fill(g_dir.string(), "GC & TVOC");
        listing->ReadAll();
        megabytes = static_cast<double>(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(listing.get());
    }
    state.counters["listing_MB"] = megabytes;
}
BENCHMARK(BM_ListingMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    g_dir = WriteReviewBenchFiles(kFiles);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
    return 0;
}
