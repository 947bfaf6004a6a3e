// One compound's history from the results store over 1,000,000 analyses, on
// SQLite and on PostgreSQL (a private server the benchmark starts): the whole
// history of Benzene (every instrument, every year) and the one-year,
// one-instrument scope, each as the trend a graph draws (CompoundTrend) and
// as the full rows of a list (CompoundHistory). Target: under 100 ms, both
// back-ends; the row counts are printed. Also the first screen of a
// listing (the 40 latest analyses) at 1,000,000 analyses against the same at
// 1,000 (target: within 2x).
//
// The store is filled by set-based statements of the benchmark: five
// instruments, hourly, PID and ECD by turns; a PID analysis identifies five
// of twenty PID compounds, an ECD analysis three of ten (Benzene is in a
// quarter of the PID analyses).
// Usage: bench_compound_history [benchmark options]

#include "TempDir.h"
#include "TestPostgres.h"
#include "store/StoreLocation.h"
#include "store/StoreTime.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>

namespace {

constexpr int64_t kAnalyses = 1000000;
constexpr int64_t kSmall = 1000;

// Result of one benchmark for the summary: mean seconds per iteration, and the rows the last
// iteration returned.
struct Figures
{
    double seconds = 0;
    size_t rows = 0;
};
// Filled while the benchmarks run and read by main afterwards. The keys are put together from text
// in both places, such as "sqlite trend whole", so a changed name must be changed in both.
std::map<std::string, Figures> g_figures;
// A null entry stands for a store that could not be opened or filled. The PostgreSQL keys are
// absent altogether if the server did not start; the benchmarks treat both cases alike.
std::map<std::string, std::unique_ptr<CResultsStore>> g_stores; // by back-end and size

// The time from which the hours of the generated analyses are counted, in seconds.
int64_t Start()
{
    int64_t at = 0;
    StoreParseIso("2004-01-01T00:00:00", false, at);
    return at;
}

// Appends the statements that fill a store and returns the back-end's name. Every value follows
// from the row number i, so both back-ends get the same data on every run. i / 5 is the hour and i
// % 5 the instrument: i = 12 falls in hour 2 at PX-0103, 2 * 3600 + 2 * 420 = 8040 seconds after
// the start. Even hours are PID with five compounds, odd hours ECD with three.
std::string FillStatements(bool postgres, int64_t count, std::vector<std::string>& out)
{
    const std::string n = std::to_string(count);
    const std::string start = std::to_string(Start());
    if (!postgres) {
        // Counts from 1 to count and serves both inserts as their source of row numbers; the last
        // step is taken from count - 1, so count itself is included.
        const std::string series
            = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") ";
        // The casts store names as bytes, as convert_to does for PostgreSQL. SQLite never finds a
        // text equal to a blob, so leaving out a cast would change which rows a comparison
        // matches.
        out.push_back(series
            + "INSERT INTO analysis (id, serial, file_name, sha256, path, file_size, file_mtime, file_state, run_at, "
              "tag,"
              " column_no, detector, assay_name, assay_id, status, analysis_time, result_number, peak_count,"
              " compound_count) SELECT i, CAST('PX-010' || (1 + i % 5) AS BLOB), CAST(printf('A%07d.PID', i) AS BLOB),"
              " CAST(printf('%032d', i) AS BLOB), CAST(printf('/data/PX-010%d/A%07d.PID', 1 + i % 5, i) AS BLOB),"
              " 20000, 0, 0, "
            + start
            + " + (i / 5) * 3600 + (i % 5) * 420, CAST('Well MW-' || (i % 7) AS BLOB), 0, 1 - (i / 5) % 2,"
              " CAST('BTEX.APP' AS BLOB), 1, 0, 420.0, i, 0, CASE WHEN (i / 5) % 2 = 0 THEN 5 ELSE 3 END FROM n");
        // j numbers the compounds of an analysis, and the final condition cuts ECD hours to j < 3.
        // Steps of 4 modulo 20 give five different names: i = 12 yields PID-12, PID-16, Benzene,
        // PID-04 and PID-08. Among the PID analyses Benzene falls on i % 20 = 0, 4 and 12, which
        // makes 150,000 rows in a million. Serial and time repeat the formulas of the first insert
        // and must stay equal to them.
        out.push_back(series
            + ", k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < 4)"
              " INSERT INTO compound (name, run_at, analysis_id, serial, concentration, peaks, status)"
              " SELECT CAST(CASE WHEN (i / 5) % 2 = 1 THEN printf('ECD-%02d', (i + 3 * j) % 10)"
              " WHEN (i + 4 * j) % 20 = 0 THEN 'Benzene' ELSE printf('PID-%02d', (i + 4 * j) % 20) END AS BLOB), "
            + start + " + (i / 5) * 3600 + (i % 5) * 420, i, CAST('PX-010' || (1 + i % 5) AS BLOB),"
            + " 0.5 + (i * 7 + j) % 100 * 0.1, 1, 0" + " FROM n, k WHERE (i / 5) % 2 = 0 OR j < 3");
        // Gathers the statistics SQLite's planner chooses indexes by, so it has to come after the
        // inserts.
        out.push_back("ANALYZE");
        return "sqlite";
    }
    // The same rows in PostgreSQL's terms. lpad also shortens: from 10,000,000 analyses on, an
    // eight-digit number would be cut to seven and file names would repeat, where SQLite's printf
    // would grow wider.
    out.push_back(
        "INSERT INTO analysis (id, serial, file_name, sha256, path, file_size, file_mtime, file_state, run_at,"
        " tag, column_no, detector, assay_name, assay_id, status, analysis_time, result_number, peak_count,"
        " compound_count) SELECT i, convert_to('PX-010' || (1 + i % 5), 'UTF8'),"
        " convert_to('A' || lpad(i::text, 7, '0') || '.PID', 'UTF8'), convert_to(lpad(i::text, 32, '0'), 'UTF8'),"
        " convert_to('/data/PX-010' || (1 + i % 5) || '/A' || lpad(i::text, 7, '0') || '.PID', 'UTF8'),"
        " 20000, 0, 0, "
        + start
        + " + (i / 5) * 3600 + (i % 5) * 420, convert_to('Well MW-' || (i % 7), 'UTF8'), 0, 1 - (i / 5) % 2,"
          " convert_to('BTEX.APP', 'UTF8'), 1, 0, 420.0, i, 0, CASE WHEN (i / 5) % 2 = 0 THEN 5 ELSE 3 END"
          " FROM generate_series(1::bigint, "
        + n + ") AS i");
    out.push_back("INSERT INTO compound (name, run_at, analysis_id, serial, concentration, peaks, status)"
                  " SELECT convert_to(CASE WHEN (i / 5) % 2 = 1 THEN 'ECD-' || lpad(((i + 3 * j) % 10)::text, 2, '0')"
                  " WHEN (i + 4 * j) % 20 = 0 THEN 'Benzene' ELSE 'PID-' || lpad(((i + 4 * j) % 20)::text, 2, '0') END,"
                  " 'UTF8'), "
        + start
        + " + (i / 5) * 3600 + (i % 5) * 420, i, convert_to('PX-010' || (1 + i % 5), 'UTF8'),"
          " 0.5 + (i * 7 + j) % 100 * 0.1, 1, 0 FROM generate_series(1::bigint, "
        + n + ") AS i CROSS JOIN generate_series(0, 4) AS j WHERE (i / 5) % 2 = 0 OR j < 3");
    // What autovacuum does soon after a bulk insert: the visibility map that
    // lets the trend be read from its index alone.
    out.push_back("VACUUM ANALYZE");
    return "postgres";
}

// Opens a store and fills it with count analyses. If the opening or a statement fails, the message
// goes to stderr and the result is null, which later makes the benchmarks of that store skip.
std::unique_ptr<CResultsStore> Filled(const StoreLocation& where, int64_t count)
{
    std::string message;
    auto store = StoreOpen(where, true, message);
    if (!store) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return nullptr;
    }
    std::vector<std::string> statements;
    FillStatements(where.kind == StoreLocation::Kind::Postgres, count, statements);
    const auto start = std::chrono::steady_clock::now();
    // PostgreSQL refuses VACUUM inside a transaction block, so this loop must not be wrapped in
    // one.
    for (const std::string& sql : statements)
        if (!store->Database().Execute(sql)) {
            std::fprintf(stderr, "fill: %s\n", store->Error().c_str());
            return nullptr;
        }
    std::fprintf(stderr, "filled %lld analyses in %.1f s\n", static_cast<long long>(count),
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return store;
}

StoreFilter WholeHistory()
{
    StoreFilter f;
    f.compound = "Benzene";
    return f;
}

// The instrument has to be one that measures Benzene: with the formulas above these are PX-0101,
// PX-0103 and PX-0105. PX-0103 finds it once in 20 analyses, that is every four hours, so the year
// yields roughly 2,190 rows.
StoreFilter OneYearOneInstrument()
{
    StoreFilter f;
    f.compound = "Benzene";
    f.instruments = { "PX-0103" };
    StoreParseIso("2020-03-01", false, f.from);
    StoreParseIso("2021-02-28", true, f.to);
    return f;
}

// Times one reading method of the store. Point is deduced from the member pointer, so the same
// code serves the short points of CompoundTrend and the full rows of CompoundHistory.
template<class Point>
void Series(benchmark::State& state, const std::string& store, const std::string& name, StoreFilter filter,
    bool (CResultsStore::*read)(const StoreFilter&, std::vector<Point>&))
{
    // Looks with count first, because operator[] would add an empty entry for a missing store.
    CResultsStore* s = g_stores.count(store) ? g_stores[store].get() : nullptr;
    if (!s) {
        state.SkipWithError("no store");
        for (auto _ : state) { }
        return;
    }
    Figures f;
    for (auto _ : state) {
        // The clock covers building the vector but not freeing it, as the time is taken before
        // points goes out of scope.
        const auto start = std::chrono::steady_clock::now();
        std::vector<Point> points;
        if (!(s->*read)(filter, points))
            state.SkipWithError(s->Error().c_str());
        f.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        f.rows = points.size();
    }
    f.seconds /= static_cast<double>(state.iterations());
    g_figures[name] = f;
    state.counters["rows"] = static_cast<double>(f.rows);
}

// Reads the 40 latest analyses. The same code runs on the large and the small store, so the two
// figures main divides differ by the number of analyses alone.
void FirstScreen(benchmark::State& state, const std::string& store, const std::string& name)
{
    CResultsStore* s = g_stores.count(store) ? g_stores[store].get() : nullptr;
    if (!s) {
        state.SkipWithError("no store");
        for (auto _ : state) { }
        return;
    }
    StoreFilter f;
    f.newestFirst = true;
    f.limit = 40;
    Figures figures;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<StoredAnalysis> rows;
        s->Analyses(f, rows);
        figures.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        figures.rows = rows.size();
    }
    figures.seconds /= static_cast<double>(state.iterations());
    g_figures[name] = figures;
}

} // namespace

int main(int argc, char** argv)
{
    // Takes the library's own options out of the arguments before the slow filling starts. The
    // stores are filled whatever benchmarks a filter selects.
    benchmark::Initialize(&argc, argv);
    TempDir dir;
    g_stores["sqlite"] = Filled({ StoreLocation::Kind::Sqlite, dir.File("million.db") }, kAnalyses);
    g_stores["sqlite-small"] = Filled({ StoreLocation::Kind::Sqlite, dir.File("thousand.db") }, kSmall);
    TestPostgres server;
    // The chain stops at the first step that fails. The PostgreSQL benchmarks are registered all
    // the same and then report "no store".
    if (server.Start() && server.CreateDatabase("million") && server.CreateDatabase("thousand")) {
        g_stores["postgres"] = Filled({ StoreLocation::Kind::Postgres, server.Conninfo("million") }, kAnalyses);
        g_stores["postgres-small"] = Filled({ StoreLocation::Kind::Postgres, server.Conninfo("thousand") }, kSmall);
    } else {
        std::fprintf(stderr, "PostgreSQL skipped: %s\n", server.Why().c_str());
    }
    for (const char* backend : { "sqlite", "postgres" }) {
        // The lambdas below capture this string by value: they run in RunSpecifiedBenchmarks, long
        // after this pass of the loop has ended.
        const std::string b = backend;
        benchmark::RegisterBenchmark(("BM_Trend_All_" + b).c_str(),
            [b](benchmark::State& s) {
                Series(s, b, b + " trend whole", WholeHistory(), &CResultsStore::CompoundTrend);
            })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark(("BM_Trend_OneYearOneInstrument_" + b).c_str(),
            [b](benchmark::State& s) {
                Series(s, b, b + " trend year", OneYearOneInstrument(), &CResultsStore::CompoundTrend);
            })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20);
        benchmark::RegisterBenchmark(("BM_History_All_" + b).c_str(),
            [b](benchmark::State& s) { Series(s, b, b + " whole", WholeHistory(), &CResultsStore::CompoundHistory); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark(("BM_History_OneYearOneInstrument_" + b).c_str(),
            [b](benchmark::State& s) {
                Series(s, b, b + " year", OneYearOneInstrument(), &CResultsStore::CompoundHistory);
            })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20);
        benchmark::RegisterBenchmark(
            ("BM_FirstScreen_1000000_" + b).c_str(), [b](benchmark::State& s) { FirstScreen(s, b, b + " screen"); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(50);
        benchmark::RegisterBenchmark(("BM_FirstScreen_1000_" + b).c_str(),
            [b](benchmark::State& s) { FirstScreen(s, b + "-small", b + " screen small"); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(50);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
    for (const char* backend : { "sqlite", "postgres" }) {
        const std::string b = backend;
        // The key is missing if the back-end had no store or a filter left the benchmark out; its
        // part of the summary is then passed over.
        if (!g_figures.count(b + " whole"))
            continue;
        for (const char* kind : { "trend", "rows" }) {
            // The full rows have no word of their own in the key: "trend" looks up "sqlite trend
            // whole", "rows" looks up "sqlite whole". The std::string makes this compare
            // characters and not addresses.
            const std::string k = kind == std::string("trend") ? " trend" : "";
            const Figures& whole = g_figures[b + k + " whole"];
            const Figures& year = g_figures[b + k + " year"];
            std::printf(
                "%-8s Benzene %-5s whole history over %lld analyses: %7.1f ms, %zu rows (target under 100 ms)\n",
                backend, kind, static_cast<long long>(kAnalyses), 1000 * whole.seconds, whole.rows);
            std::printf("%-8s Benzene %-5s one year at one instrument:      %7.2f ms, %zu rows\n", backend, kind,
                1000 * year.seconds, year.rows);
        }
        // Both sizes are needed for the ratio: 0.12 ms against 0.10 ms would print 1.20.
        if (g_figures.count(b + " screen") && g_figures.count(b + " screen small"))
            std::printf("%-8s first screen (40 latest): %.3f ms at 1,000,000, anchor %.3f ms at 1,000, ratio %.2f"
                        " (target at most 2)\n",
                backend, 1000 * g_figures[b + " screen"].seconds, 1000 * g_figures[b + " screen small"].seconds,
                g_figures[b + " screen"].seconds / g_figures[b + " screen small"].seconds);
    }
    // The stores are global and would outlive the server and the temporary directory, both local
    // to main, so they are closed here while these still exist.
    g_stores.clear();
    return 0;
}
