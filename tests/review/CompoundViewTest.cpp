// The Compound Review page driven through its widgets and operations.

#include "review/CompoundView.h"
#include "ReviewPageFixture.h"
#include "graph/GraphMessageEvent.h"
#include "review/ReviewCommands.h"
#include "review/ReviewListCtrl.h"
#include "shell/ShellCommands.h"

#include <QComboBox>
#include <QItemSelectionModel>

#include <fstream>
#include <memory>

namespace {

// Drives a real CCompoundView offscreen of any main window, with the page's timer stopped so that
// the tests decide when a tick happens. SetUp writes two gas chromatography files and one VOC
// file; a test then builds the page, selects rows in the file list, ticks until the compound list
// has been built, and chooses a compound to fill the history and its bars. Results are read back
// as the text the widgets show, from the saved log, or from the settings that a later page loads
// again.
class CompoundViewTest : public ReviewPageTest
{
protected:
    // 1.PID holds Benzene twice, so one analysis has to give two history rows. 2.PID has the later
    // date and a single Benzene peak, beside names that the compound list must leave out.
    void SetUp() override
    {
        ReviewPageTest::SetUp();
        ReviewAnalysis one;
        one.tag = "NORTH";
        one.peaks = { { "Benzene", 0.5f, 20, 4 }, { "Unknown", 1, 1, 1 }, { "Benzene", 2, 80, 9 } };
        ReviewAnalysis two;
        two.tag = "SOUTH";
        two.column = 3;
        two.time = CQuelTime(2026, 4, 1, 8, 15, 0);
        two.peaks
            = { { "Benz", 0.05f, 5, 1 }, { "UNKNOWN", 1, 1, 1 }, { "Benzene", 1.5f, 60, 7 }, { "Toluene", 3, 9, 2 } };
        ASSERT_TRUE(WriteReviewAnalysis(Data("1.PID"), one));
        ASSERT_TRUE(WriteReviewAnalysis(Data("2.PID"), two));
        ASSERT_TRUE(WriteReviewVoc(Data("3.VOC"), 4));
    }
    std::unique_ptr<CCompoundView> MakePage()
    {
        auto page = std::make_unique<CCompoundView>();
        page->Create(nullptr, QRect(0, 0, 1000, 640), 336, nullptr);
        page->OnInitialUpdate();
        page->GetTimer().stop(); // the ticks are given by hand
        page->show();
        return page;
    }
    static void SelectFiles(CCompoundView& page, std::initializer_list<int> rows)
    {
        ReviewListCtrl* list = FileList(page);
        QItemSelection selection;
        // The range spans columns 0 to 9, so cells across the row are selected, as a click on a
        // row would do.
        for (int row : rows)
            selection.select(list->model()->index(row, 0), list->model()->index(row, 9));
        // ClearAndSelect replaces the earlier selection; each call therefore states the whole set
        // of rows, not an addition to it.
        list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    // Returns 0 when nothing is pending. The limit of 20 ticks makes a page that never settles
    // fail an expectation instead of hanging the test.
    static int TicksUntilBuilt(CCompoundView& page)
    {
        int ticks = 0;
        while (page.IsSelectionPending() && ticks < 20) {
            page.OnTimer();
            ++ticks;
        }
        return ticks;
    }
    static std::vector<CString> Combo(CCompoundView& page)
    {
        std::vector<CString> items;
        for (int i = 0; i < CompoundCombo(page)->count(); ++i)
            items.push_back(CompoundCombo(page)->itemText(i).toStdString());
        return items;
    }
    // Reads in display order, so the result changes when the list is sorted.
    static std::vector<CString> Column(ReviewListCtrl* list, int column)
    {
        std::vector<CString> texts;
        for (int row = 0; row < list->GetItemCount(); ++row)
            texts.push_back(list->GetItemText(row, column));
        return texts;
    }
};

TEST_F(CompoundViewTest, HistoryShowsEveryColumnWholeBesideTheGraph)
{
    auto page = MakePage(); // at the page's own size
    SelectFiles(*page, { 0, 1 });
    TicksUntilBuilt(*page);
    page->ChooseCompound("Benzene");
    // Lets pending layout and resize events run before any widths are measured.
    QApplication::processEvents();
    ReviewListCtrl* history = HistoryList(*page);
    ASSERT_GT(history->GetItemCount(), 0);
    const int last = history->GetColumnCount() - 1;
    // Header texts can carry padding blanks, hence the trim before comparing.
    ASSERT_EQ(history->GetColumnHeader(last).TrimRight(), "Status");
    // Left edge plus width is the column's right edge; within the viewport, the last column needs
    // no horizontal scrolling.
    EXPECT_LE(history->columnViewportPosition(last) + history->columnWidth(last), history->viewport()->width());
    auto* graph = page->findChild<QWidget*>(QStringLiteral("AnalysisGraph"));
    ASSERT_NE(graph, nullptr);
    EXPECT_GE(graph->width(), 150) << "the graph keeps a useful width";
}

TEST_F(CompoundViewTest, SelectionSettlesBeforeTheCompoundsAreRead)
{
    auto page = MakePage();
    // GC files only.
    EXPECT_EQ(FileList(*page)->GetItemCount(), 2);
    EXPECT_TRUE(page->GetRows().empty());

    SelectFiles(*page, { 0 });
    EXPECT_TRUE(page->IsSelectionPending());
    page->OnTimer();
    page->OnTimer();
    // A change within the wait starts it again.
    SelectFiles(*page, { 0, 1 });
    // The two ticks already given must not count: had the wait gone on from them, this number
    // would be lower.
    EXPECT_EQ(TicksUntilBuilt(*page), CCompoundView::kSettleTicks + 1);
    // "Unknown" in any case never appears; "Benz" is hidden by "Benzene".
    EXPECT_EQ(Combo(*page), (std::vector<CString> { "Benzene", "Toluene" }));
    EXPECT_TRUE(page->GetCompound().empty());
    // Starting from -1 shows that the 0 below was set by the page.
    int enabled = -1, checked = 0;
    page->GetCommandState(ShellCommand::FileSave, &enabled, &checked);
    EXPECT_EQ(enabled, 0);
}

TEST_F(CompoundViewTest, HistoryRowsBarsSortAndSave)
{
    auto page = MakePage();
    SelectFiles(*page, { 0, 1 });
    TicksUntilBuilt(*page);
    page->ChooseCompound("Benzene");
    EXPECT_EQ(page->GetPageTitle(), "Compound history for: Benzene");
    ReviewListCtrl* history = HistoryList(*page);
    // Two peaks of one analysis give two rows of the same date and time.
    EXPECT_EQ(Column(history, 0), (std::vector<CString> { "Mar 05, 26", "Mar 05, 26", "Apr 01, 26" }));
    EXPECT_EQ(Column(history, 1), (std::vector<CString> { "14:07", "14:07", "08:15" }));
    // Concentrations below 1 appear in PPB, so 0.5 reads 500 PPB, while 2 and 1.5 stay in PPM.
    EXPECT_EQ(Column(history, 3), (std::vector<CString> { "   500 PPB", "  2.00 PPM", "  1.50 PPM" }));
    EXPECT_EQ(Column(history, 6), (std::vector<CString> { " A ", " A ", "VOC" }));

    CompoundHistoryData& bars = page->GetHistoryData();
    ASSERT_EQ(bars.GetRectCount(), 3);
    EXPECT_FLOAT_EQ(bars.GetRect(1).top, 2.0f);
    // The window leaves a tenth above the highest bar: 2.0 x 1.1 = 2.2.
    EXPECT_FLOAT_EQ(bars.GetWindow().top, 2.2f); // fitted to the highest bar

    // The text sort puts "  1.50 PPM" before "  2.00 PPM" before "   500 PPB".
    page->SortHistory(3);
    EXPECT_EQ(Column(history, 3), (std::vector<CString> { "   500 PPB", "  1.50 PPM", "  2.00 PPM" }));
    // Bars follow the rows: bar 1 was 2.0 before the sort and is 1.5 after it.
    EXPECT_FLOAT_EQ(bars.GetRect(1).top, 1.5f);

    history->SelectRow(2);
    EXPECT_EQ(bars.GetHighlightedBar(), 2);
    // A double-click in the graph at t = 400 of 1000 picks the second row.
    GraphMessageEvent doubleClick(kGraphMsgTimeDoubleClicked, kMouseKeyLeft, 400);
    // sendEvent delivers before it returns, so the selection can be checked at once. With three
    // bars, 400 lies in the middle third of 1000.
    QCoreApplication::sendEvent(page.get(), &doubleClick);
    EXPECT_EQ(history->GetSelectedRow(), 1);
    EXPECT_EQ(bars.GetHighlightedBar(), 1);

    // The name has no extension; the page adds .LOG.
    m_ui.files = { CString(Data("benzene")) };
    EXPECT_EQ(page->OnCommand(ShellCommand::FileSave), 1);
    std::ifstream in(Data("benzene.LOG"));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    // Building order, not the display order.
    ASSERT_EQ(lines.size(), 3u);
    // The date is quoted because it contains a comma. Of the peak's values 20 and 4, the last is
    // written first.
    EXPECT_EQ(lines[0], "\"Mar 05, 26\",14:07,     NORTH,   500 PPB,   4.000,    20.0, A ,PID,Sample");
    // On screen the 1.50 PPM row is now second, yet it is saved third.
    EXPECT_EQ(lines[2], "\"Apr 01, 26\",08:15,     SOUTH,  1.50 PPM,   7.000,    60.0,VOC,PID,Sample");
}

TEST_F(CompoundViewTest, AutoUpdateListsANewFileOnTheNextTick)
{
    auto page = MakePage();
    page->SetAutoUpdate(true);
    ReviewAnalysis fields;
    ASSERT_TRUE(WriteReviewAnalysis(Data("4.ECD"), fields));
    // Each poll gives one tick by hand, as the page's own timer is stopped. Three rows are the two
    // PID files and the new one; 3.VOC stays out.
    EXPECT_TRUE(WaitUntil(
        [&] {
            page->OnTimer();
            return FileList(*page)->GetItemCount() == 3;
        },
        5000));
    EXPECT_EQ(FileList(*page)->GetItemText(2, 0), "4.ECD");
}

TEST_F(CompoundViewTest, PersistedValuesUseTheirNames)
{
    {
        // The inner scope destroys this page before the store is read.
        auto page = MakePage();
        FileList(*page)->setColumnWidth(1, 123);
        HistoryList(*page)->setColumnWidth(3, 77);
        page->SetAutoUpdate(true);
    }
    CSettingsStore store;
    int width = 0, autoUpdate = 0;
    // The header's padding is part of the key, 14 blanks after "Date", and so is the spelling
    // "Colum"; changing either would lose widths already stored.
    EXPECT_EQ(
        store.ReadNumber(CCompoundView::kSettingsKey, CString("DirColumWidth-Date") + CString(14, ' '), width), 1);
    EXPECT_EQ(width, 123);
    EXPECT_EQ(store.ReadNumber(CCompoundView::kSettingsKey, "HistoryColumWidth-Conc", width), 1);
    EXPECT_EQ(width, 77);
    EXPECT_EQ(store.ReadNumber(CCompoundView::kSettingsKey, "AutoUpdateLog", autoUpdate), 1);
    EXPECT_EQ(autoUpdate, 1);
    // A second page must take up the stored values by itself.
    auto again = MakePage();
    EXPECT_EQ(HistoryList(*again)->GetColumnWidthPx(3), 77);
    EXPECT_TRUE(again->IsAutoUpdate());
}

} // namespace
