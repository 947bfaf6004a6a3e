// The Assay page with a 200-compound library, offscreen: selecting a compound
// in the tree (store, show, table, markers) and refreshing the library tree.
// Both should take well under 20 ms.

#include "document/GravikDoc.h"
#include "document/editor/AssayView.h"
#include "pictures/DemoAssay.h"
#include "services/UiServices.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kCompounds = 200;

struct Page
{
    Page()
    {
        DemoAssay::FillSample(doc.GetPIDSample());
        DemoAssay::FillLargeLibrary(doc, kCompounds);
        view.Create(nullptr, QRect(0, 0, 920, 660), 333, &doc);
        doc.SetActivePage(&view);
        view.OnInitialUpdate();
        view.show();
        QApplication::processEvents();
        tree = view.findChild<QTreeWidget*>(QStringLiteral("library"));
    }
    ~Page() { doc.SetActivePage(nullptr); }

    CGravikDoc doc;
    CAssayView view;
    QTreeWidget* tree = nullptr;
};

void BM_SelectCompound(benchmark::State& state)
{
    Page page;
    int i = 0;
    for (auto _ : state) {
        // Alternate between the two ends of the library.
        page.tree->setCurrentItem(page.tree->topLevelItem(i % 2 ? 0 : kCompounds - 1));
        QApplication::processEvents();
        ++i;
    }
    state.counters["compounds"] = page.tree->topLevelItemCount();
}
BENCHMARK(BM_SelectCompound)->Unit(benchmark::kMillisecond);

void BM_RefreshLibraryTree(benchmark::State& state)
{
    Page page;
    for (auto _ : state) {
        page.view.RefreshLibraryTree();
        QApplication::processEvents();
    }
    state.counters["compounds"] = page.tree->topLevelItemCount();
}
BENCHMARK(BM_RefreshLibraryTree)->Unit(benchmark::kMillisecond);

} // namespace
