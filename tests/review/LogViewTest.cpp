// The Log Review page driven through its widgets and operations.

#include "review/LogView.h"
#include "ReviewPageFixture.h"
#include "document/GravikDoc.h"
#include "review/ReviewCommands.h"
#include "review/ReviewListCtrl.h"
#include "review/ReviewPrintJobs.h"
#include "shell/ShellCommands.h"

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QPlainTextEdit>
#include <QTest>

#include <fstream>
#include <memory>

namespace {

class LogViewTest : public ReviewPageTest
{
protected:
    std::unique_ptr<CLogView> MakePage(IFrameDocument* doc = nullptr)
    {
        auto page = std::make_unique<CLogView>();
        page->Create(nullptr, QRect(0, 0, 1000, 640), 335, doc);
        page->OnInitialUpdate();
        page->show();
        return page;
    }
    std::vector<CString> Names(CLogView& page)
    {
        std::vector<CString> names;
        for (int row = 0; row < page.GetList()->GetItemCount(); ++row)
            names.push_back(page.GetList()->GetItemText(row, 0));
        return names;
    }
    int Enabled(CLogView& page, int id)
    {
        int enabled = -1, checked = -1;
        page.GetCommandState(id, &enabled, &checked);
        return enabled;
    }
    void WriteThree()
    {
        ReviewAnalysis fields;
        fields.peaks = { { "Benzene", 1, 10, 2 } };
        ASSERT_TRUE(WriteReviewAnalysis(Data("A.PID"), fields));
        fields.time = CQuelTime(2026, 1, 20, 9, 0, 0);
        ASSERT_TRUE(WriteReviewAnalysis(Data("B.PID"), fields));
        ASSERT_TRUE(WriteReviewVoc(Data("C.VOC"), 4));
    }
};

TEST_F(LogViewTest, EmptyDirectoryDisablesThePanesAndTheList)
{
    auto page = MakePage();
    EXPECT_EQ(page->GetList()->GetItemCount(), 0);
    EXPECT_FALSE(page->GetList()->isEnabled());
    EXPECT_FALSE(page->GetPane()->isEnabled());
    EXPECT_FALSE(page->GetGraphFrame()->isEnabled());
    EXPECT_TRUE(page->GetCurrentFile().empty());
    EXPECT_EQ(page->GetPageTitle(), "()");
    EXPECT_EQ(Enabled(*page, ShellCommand::FileSave), 0);
}

TEST_F(LogViewTest, ListsSelectsTheFirstRowAndHandlesTvocRows)
{
    WriteThree();
    auto page = MakePage();
    EXPECT_EQ(Names(*page), (std::vector<CString> { "A.PID", "B.PID", "C.VOC" }));
    EXPECT_EQ(page->GetCurrentFile(), Data("A.PID"));
    EXPECT_EQ(page->IsLoaded(), 1);
    EXPECT_EQ(page->GetPageTitle(), "(" + Data("A.PID") + ")");
    EXPECT_EQ(page->GetAnalysis().GetPeakCount(), 1);
    EXPECT_NE(page->GetPane()->toPlainText().indexOf(QStringLiteral("Benzene")), -1);
    EXPECT_EQ(Enabled(*page, ReviewCommand::PrintAnalysis), 1);

    page->GetList()->SelectRow(2);
    EXPECT_EQ(page->GetCurrentFile(), Data("C.VOC"));
    EXPECT_FALSE(page->GetPane()->isEnabled());
    EXPECT_TRUE(page->GetList()->isEnabled());
    EXPECT_EQ(page->GetAnalysis().GetPeakCount(), 0);
    EXPECT_EQ(Enabled(*page, ReviewCommand::PrintAnalysis), 0);

    page->ChooseDisplay("TVOC");
    EXPECT_EQ(Names(*page), (std::vector<CString> { "C.VOC" }));
    EXPECT_EQ(page->GetDisplayCombo()->currentText(), QStringLiteral("TVOC"));
}

TEST_F(LogViewTest, NotesAreSavedWhenAnotherRowIsChosen)
{
    WriteThree();
    auto page = MakePage();
    page->ChoosePane(CLogView::PaneNotes);
    EXPECT_FALSE(page->GetPane()->isReadOnly());
    page->GetPane()->setPlainText(QStringLiteral("Drum 4, leaking\nresampled"));
    page->GetList()->SelectRow(1);
    EXPECT_EQ(page->GetCurrentFile(), Data("B.PID"));

    CChromatogram stored;
    ASSERT_EQ(stored.Load(Data("A.PID"), 0), 1);
    EXPECT_EQ(stored.GetNotes(), "Drum 4, leaking\nresampled");
    // Only viewing the second file does not rewrite it.
    page->GetList()->SelectRow(0);
    CChromatogram second;
    ASSERT_EQ(second.Load(Data("B.PID"), 0), 1);
    EXPECT_TRUE(second.GetNotes().empty());
    EXPECT_EQ(page->GetPane()->toPlainText(), QStringLiteral("Drum 4, leaking\nresampled"));
}

TEST_F(LogViewTest, SortByDateTextThenDeleteEverything)
{
    WriteThree();
    auto page = MakePage();
    // "Apr 02" (the TVOC reading), "Jan 20", "Mar 05": month names as text.
    page->SortBy(1);
    EXPECT_EQ(Names(*page), (std::vector<CString> { "C.VOC", "B.PID", "A.PID" }));

    // The Delete key reaches the page through the list.
    m_ui.answers = { IUiServices::IdNo };
    QTest::keyClick(page->GetList(), Qt::Key_Delete);
    EXPECT_EQ(page->GetList()->GetItemCount(), 3);
    ASSERT_FALSE(m_ui.messages.empty());
    EXPECT_EQ(m_ui.messages.back().text, "Are you sure?");
    EXPECT_EQ(m_ui.messages.back().caption, "DELETE!");

    for (int left = 3; left > 0; --left) {
        page->GetList()->SelectRow(0);
        const CString path = page->GetCurrentFile();
        ASSERT_FALSE(path.empty());
        page->DeleteCurrent();
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
        EXPECT_EQ(page->GetList()->GetItemCount(), left - 1);
        EXPECT_TRUE(page->GetCurrentFile().empty());
        // Item data still names the right entries.
        for (int row = 0; row < page->GetList()->GetItemCount(); ++row)
            EXPECT_EQ(page->GetListing().At(page->GetList()->GetItemData(row)).path,
                LogListing::JoinPath(DataDir(), page->GetList()->GetItemText(row, 0)));
    }
    EXPECT_EQ(page->GetListing().GetCount(), 0);
}

TEST_F(LogViewTest, SaveLogWritesTheListingAndReportsAFailure)
{
    WriteThree();
    auto page = MakePage();
    m_ui.files = { CString(Data("export")) };
    EXPECT_EQ(page->OnCommand(ShellCommand::FileSaveAs), 1);
    std::ifstream in(Data("export.LOG"));
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "\"Mar 05, 26\",14:07,     SITE1,   PX-0042, A ,PID,           BTEX,   1 ,  Sample");

    m_ui.files = { CString(Data("missing/dir/x.LOG")) };
    page->SaveLog(true);
    EXPECT_EQ(m_ui.messages.back().text, "File could not be opened/created!");
}

TEST_F(LogViewTest, AutoUpdatePicksUpANewFile)
{
    WriteThree();
    auto page = MakePage();
    page->SetAutoUpdate(true);
    EXPECT_TRUE(page->IsWatching());
    // The page's own save of edited notes does not refresh the listing
    // (a refresh would select the first row again).
    page->ChoosePane(CLogView::PaneNotes);
    page->GetPane()->setPlainText(QStringLiteral("checked"));
    page->GetList()->SelectRow(1);
    QTest::qWait(CLogView::kTimerMs + 700);
    EXPECT_EQ(page->GetCurrentFile(), Data("B.PID"));
    ReviewAnalysis fields;
    ASSERT_TRUE(WriteReviewAnalysis(Data("D.PID"), fields));
    EXPECT_TRUE(WaitUntil([&] { return page->GetList()->GetItemCount() == 4; }, CLogView::kTimerMs * 3));
    page->SetAutoUpdate(false);
    EXPECT_FALSE(page->IsWatching());
}

TEST_F(LogViewTest, PersistedValuesRoundTrip)
{
    {
        auto page = MakePage();
        page->SetAutoUpdate(true);
        page->GetList()->setColumnWidth(0, 211);
    }
    CSettingsStore store;
    CString directory;
    int autoUpdate = 0, width = 0;
    EXPECT_EQ(store.ReadString(CLogView::kSettingsKey, "CurrentDirectory", directory), 1);
    EXPECT_EQ(QDir(QString::fromStdString(directory)).canonicalPath(),
        QDir(QString::fromStdString(DataDir())).canonicalPath());
    EXPECT_EQ(store.ReadNumber(CLogView::kSettingsKey, "AutoUpdateLog", autoUpdate), 1);
    EXPECT_EQ(autoUpdate, 1);
    EXPECT_EQ(store.ReadNumber(CLogView::kSettingsKey, CString("ColumWidth-Filename") + CString(18, ' '), width), 1);
    EXPECT_EQ(width, 211);

    QDir::setCurrent(QDir::rootPath());
    auto again = MakePage();
    EXPECT_EQ(again->GetCurrentDirectory(), directory);
    EXPECT_TRUE(again->IsAutoUpdate());
    EXPECT_EQ(again->GetList()->GetColumnWidthPx(0), 211);
}

TEST_F(LogViewTest, ReintegrateReplacesThePeaksAndMarksTheAnalysis)
{
    WriteThree();
    CGravikDoc doc;
    doc.SetDetector(CGravikDoc::kDetectorECD);
    doc.SetColumn(2);
    auto page = MakePage(&doc);
    ASSERT_EQ(page->IsLoaded(), 1);
    ASSERT_EQ(page->GetAnalysis().GetPeakCount(), 1);
    page->OnCommand(ReviewCommand::Reintegrate);
    EXPECT_EQ(page->GetAnalysis().HasBeenModified(), 1);
    EXPECT_EQ(page->GetAnalysis().FindPeak("Benzene"), -1);
    // The document's selection is restored.
    EXPECT_EQ(doc.GetDetector(), CGravikDoc::kDetectorECD);
    EXPECT_EQ(doc.GetColumn(), 2);

    page->OnCommand(ReviewCommand::LabelNames);
    int enabled = 0, checked = 0;
    page->GetCommandState(ReviewCommand::LabelNames, &enabled, &checked);
    EXPECT_EQ(checked, 1);
}

TEST_F(LogViewTest, BadFilesGetRowsAndTheListingGoesOn)
{
    WriteThree();
    std::ofstream(Data("JUNK.PID")) << "not an analysis";
    auto page = MakePage();
    ASSERT_EQ(page->GetList()->GetItemCount(), 4);
    const int row = page->GetList()->FindItem("JUNK.PID");
    ASSERT_GE(row, 0);
    EXPECT_EQ(page->GetList()->GetItemText(row, 9), "Bad file");
    page->GetList()->SelectRow(row);
    EXPECT_TRUE(page->GetCurrentFile().empty());
    EXPECT_EQ(page->GetAnalysis().GetPeakCount(), 0); // not the analysis shown before
    page->SortBy(9);
    EXPECT_EQ(page->GetList()->GetItemCount(), 4);
}

} // namespace
