// The Log Review page over a data directory of 10,000 analyses, offscreen:
// the first screen (the listing refreshed, the first analysis loaded and the
// rows on screen painted) and a full sort by Date, which reads every file.
// Targets: first screen < 300 ms, full sort < 2 s on a warm cache.

#include "ReviewBenchFiles.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"
#include "link/startup/SettingsStore.h"
#include "review/LogView.h"
#include "review/ReviewListCtrl.h"

#include <QApplication>
#include <QDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kFiles = 10000;
std::filesystem::path g_dir;

std::unique_ptr<CLogView> OpenPage()
{
    auto page = std::make_unique<CLogView>();
    page->Create(nullptr, QRect(0, 0, 1000, 640), 335, nullptr);
    page->OnInitialUpdate();
    page->show();
    // Painting asks for the texts of the rows on screen.
    page->findChild<ReviewListCtrl*>(QStringLiteral("listing"))->viewport()->repaint();
    QApplication::processEvents();
    return page;
}

void BM_LogPageFirstScreen(benchmark::State& state)
{
    for (auto _ : state) {
        auto page = OpenPage();
        benchmark::DoNotOptimize(page->findChild<ReviewListCtrl*>(QStringLiteral("listing"))->GetItemCount());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    state.counters["files"] = kFiles;
}
BENCHMARK(BM_LogPageFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LogPageSortByDate(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto page = OpenPage();
        state.ResumeTiming();
        page->SortBy(1);
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LogPageSortByDate)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TempDir config;
    CSettingsStore::SetConfigRoots(config.File("user"), config.File("system"));
    ScriptedUiServices ui;
    g_dir = WriteReviewBenchFiles(kFiles);
    QDir::setCurrent(QString::fromStdString(g_dir.string()));
    {
        // Warm the cache.
        LogListing warm;
        warm.Fill(g_dir.string(), "GC");
        warm.ReadAll();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir::setCurrent(QDir::tempPath());
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
    return 0;
}
