// Indexing 10,000 one-hour analyses into the results store against the
// anchor, the header-only listing of the same files (every file's header and
// peaks read, as the log listing reads them). Target: the index within 2x of
// the listing. Also the rescan of an indexed folder (nothing changed) and,
// when a private PostgreSQL server can run here, the index into it.
// Usage: bench_store_index [benchmark options]; the files are written to a
// temporary directory once and removed at the end.

#include "TestPostgres.h"
#include "data/Chromatogram.h"
#include "integrator/Integrate.h"
#include "integrator/SyntheticChromatogram.h"
#include "review/LogListing.h"
#include "store/StoreFileReader.h"
#include "store/StoreIndexer.h"
#include "store/StoreLocation.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 10000;

fs::path g_dir;
// Filled by Record and read by main after the runs. A benchmark that was filtered out leaves no
// entry, and main then prints no figure for it.
std::map<std::string, double> g_seconds; // mean per run, by benchmark
// Points at the server object in main, which outlives the benchmark runs; stays null when no
// server could be started.
TestPostgres* g_server = nullptr;
int g_databases = 0;

// Full analyses with samples over the whole hour and a dozen peaks, half of
// them identified, one an hour under log names.
fs::path WriteFiles(int files)
{
    const fs::path dir = fs::temp_directory_path() / ("orvane-store-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "PX-0417");
    Synthetic::Run run;
    for (int i = 0; i < 12; ++i)
        run.peaks.push_back({ 40.0 + 60.0 * i, 10.0 + i, 1.5 + 0.1 * i, 1.2 });
    run.noise = 0.02;
    const Synthetic::Samples samples = Synthetic::Generate(run);
    CChromatogram c;
    c.SetData(
        static_cast<int>(samples.stored.size()), samples.stored.data(), static_cast<int>(samples.stored.size()) - 1);
    c.SetMode(1);
    c.SetAutoMinHeight(1.0f);
    Integrate(c);
    // Peaks 0, 2, 4 and so on get a name; peak 2 becomes "Compound 2" with a concentration of 3.0.
    // The change is made on a copy and reaches c only through SetPeak.
    for (int i = 0; i < c.GetPeakCount(); i += 2) {
        CPeak p;
        c.GetPeak(i, &p);
        p.SetName(QuelFormat("Compound %d", i));
        p.SetConcentration(1.5f * i);
        c.SetPeak(i, p);
    }
    CString assay = "BTEX-FIELD";
    c.SetAssayName(assay);
    c.SetInstrument("PX-0417");
    // A month is 24 x 28 = 672 files and a year 12 x 672 = 8064. File 8700 falls on 27 January
    // 2027 at 12:00: 8700 / 672 % 12 = 0, 8700 / 24 % 28 = 26 and 8700 % 24 = 12.
    for (int i = 0; i < files; ++i) {
        // Hourly, as an instrument's log runs: a year and two months.
        c.SetTime(CQuelTime(2026 + i / 8064, 1 + i / 672 % 12, 1 + i / 24 % 28, i % 24, 0, 0));
        c.SetTag(QuelFormat("WELL-%03d", i % 97));
        c.SetDetector(i % 5 ? 1 : 0);
        c.SetResultNumber(i);
        // File 1235 becomes A0001235.ECD. The extension uses the same test as SetDetector, so the
        // two agree.
        c.Save((dir / "PX-0417" / QuelFormat("A%05d%02d.%s", i / 100, i % 100, i % 5 ? "PID" : "ECD")).string());
    }
    return dir;
}

// Turns the summed seconds of a benchmark into the mean of one run. The sums come from the
// benchmarks' own steady clock, which lets main compare them with each other.
void Record(benchmark::State& state, const char* name, double seconds)
{
    g_seconds[name] = seconds / static_cast<double>(state.iterations());
    state.counters["files"] = kFiles;
}

void BM_HeaderOnlyListing(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        LogListing listing;
        listing.Fill((g_dir / "PX-0417").string(), "GC & TVOC");
        listing.ReadAll();
        benchmark::DoNotOptimize(listing.GetCount());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Record(state, "listing", total);
}
BENCHMARK(BM_HeaderOnlyListing)->Unit(benchmark::kMillisecond)->Iterations(3);

// Times one opening and indexing of g_dir. A fresh run first deletes the SQLite database together
// with its -wal and -shm files, as a write-ahead log must not outlive its database; this happens
// before the clock starts. The store object lives until the return, so its destruction is not
// timed. A failure is printed and the time returned all the same.
double IndexOnce(const StoreLocation& where, bool fresh)
{
    if (fresh && where.kind == StoreLocation::Kind::Sqlite)
        for (const char* suffix : { "", "-wal", "-shm" })
            fs::remove(where.target + suffix);
    const auto start = std::chrono::steady_clock::now();
    std::string message;
    auto store = StoreOpen(where, true, message);
    StoreIndexReport report;
    if (!store || !CStoreIndexer(*store).Index({ g_dir.string() }, {}, report, message))
        std::fprintf(stderr, "index failed: %s\n", message.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Only a fresh run has to add every file; a rescan finds them in the store already, so its
    // count is not compared.
    if (fresh && report.added != kFiles)
        std::fprintf(stderr, "indexed %d of %d\n", report.added, kFiles);
    return seconds;
}

void BM_IndexIntoSqlite(benchmark::State& state)
{
    const StoreLocation where = StoreInDirectory((g_dir / "store").string());
    fs::create_directories(g_dir / "store");
    double total = 0;
    for (auto _ : state)
        total += IndexOnce(where, true);
    Record(state, "index", total);
}
BENCHMARK(BM_IndexIntoSqlite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The writing alone: the records read beforehand, then added in batches.
void BM_WriteOnlySqlite(benchmark::State& state)
{
    // Read once, before any timing. A file that cannot be read is left out.
    std::vector<StoredAnalysis> records;
    for (const auto& entry : fs::directory_iterator(g_dir / "PX-0417")) {
        StoredAnalysis a;
        std::string message;
        if (StoreReadAnalysisFile(entry.path().string(), a, message))
            records.push_back(std::move(a));
    }
    fs::create_directories(g_dir / "store");
    const StoreLocation where = StoreInDirectory((g_dir / "store").string());
    double total = 0;
    for (auto _ : state) {
        for (const char* suffix : { "", "-wal", "-shm" })
            fs::remove(where.target + suffix);
        const auto start = std::chrono::steady_clock::now();
        std::string message;
        auto store = StoreOpen(where, true, message);
        if (!store) {
            state.SkipWithError(message.c_str());
            break;
        }
        // A batch opens at every multiple of 1000 and is committed at its 1000th record or at the
        // last one: 2500 records make batches of 1000, 1000 and 500.
        for (size_t i = 0; i < records.size(); ++i) {
            if (i % 1000 == 0)
                store->BeginBatch();
            // Add gets a copy, so that records is the same for the next iteration whatever the
            // store does with its argument. The copying is part of the timed work.
            StoredAnalysis a = records[i];
            store->Add(a);
            if (i % 1000 == 999 || i + 1 == records.size())
                store->CommitBatch();
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Record(state, "write", total);
}
BENCHMARK(BM_WriteOnlySqlite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Needs the store that the benchmarks above left in the same directory, since nothing is deleted
// or created here; it is registered after them for that reason.
void BM_RescanUnchangedSqlite(benchmark::State& state)
{
    const StoreLocation where = StoreInDirectory((g_dir / "store").string());
    double total = 0;
    for (auto _ : state)
        total += IndexOnce(where, false);
    Record(state, "rescan", total);
}
BENCHMARK(BM_RescanUnchangedSqlite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_IndexIntoPostgres(benchmark::State& state)
{
    if (!g_server) {
        state.SkipWithError("no PostgreSQL server here");
        // After SkipWithError the loop body does not run. Returning without Record keeps
        // "postgres" out of g_seconds.
        for (auto _ : state) { }
        return;
    }
    double total = 0;
    for (auto _ : state) {
        // A new database for each run (index1, index2 and so on) makes it a fresh one, because
        // IndexOnce removes old data for SQLite only. Creating it is not timed.
        const std::string name = "index" + std::to_string(++g_databases);
        g_server->CreateDatabase(name);
        total += IndexOnce({ StoreLocation::Kind::Postgres, g_server->Conninfo(name) }, true);
    }
    Record(state, "postgres", total);
}
BENCHMARK(BM_IndexIntoPostgres)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    g_dir = WriteFiles(kFiles);
    TestPostgres server;
    if (server.Start())
        g_server = &server;
    else
        std::fprintf(stderr, "PostgreSQL index skipped: %s\n", server.Why().c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both means are needed for the ratio: 0.60 s for the index and 0.40 s for the listing print
    // 1.50. The rescan and PostgreSQL lines are added when those benchmarks ran too.
    if (g_seconds.count("listing") && g_seconds.count("index")) {
        const double listing = g_seconds["listing"];
        std::printf("\nIndex %d analyses into SQLite: %.0f ms; header-only listing (anchor): %.0f ms;"
                    " ratio %.2f (target at most 2)\n",
            kFiles, 1000 * g_seconds["index"], 1000 * listing, g_seconds["index"] / listing);
        if (g_seconds.count("rescan"))
            std::printf("Rescan, nothing changed: %.0f ms; ratio to the listing %.2f\n", 1000 * g_seconds["rescan"],
                g_seconds["rescan"] / listing);
        if (g_seconds.count("postgres"))
            std::printf("Index into PostgreSQL (private server, unix socket): %.0f ms; ratio to the listing %.2f\n",
                1000 * g_seconds["postgres"], g_seconds["postgres"] / listing);
    }
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    return 0;
}
