// The Log Review page driven through its widgets and operations.

#include "review/LogView.h"
#include "ReviewPageFixture.h"
#include "document/GravikDoc.h"
#include "graph/GraphWindow.h"
#include "review/ReviewCommands.h"
#include "review/ReviewListCtrl.h"
#include "review/ReviewPrintJobs.h"
#include "shell/ShellCommands.h"

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Drives the log page through its list, panes and command ids against real files, and judges it by
// its widgets, the files on disk and the stored settings. A test first writes its files, then
// makes the page, which lists the directory and selects the first row. Answers to dialogs are
// queued in the scripted UI before the step that asks for them. Choosing another row saves pending
// edits, so several tests change the row and then load the file separately. Two tests build a
// second page after the first is gone, to show which values outlive it.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LogViewTest : public ReviewPageTest
{
protected:
    // The files a test wants listed must exist before this call, because the listing is already
    // filled when it returns. A document passed in has to outlive the page, which uses it again
    // when commands run, so callers declare it before the page.
    std::unique_ptr<CLogView> MakePage(IFrameDocument* doc = nullptr)
    {
        auto page = std::make_unique<CLogView>();
        page->Create(nullptr, QRect(0, 0, 1000, 640), 335, doc);
        page->OnInitialUpdate();
        page->show();
        return page;
    }
    // Reads column 0 in display order, so one comparison covers both which files are listed and
    // how they are sorted.
    std::vector<CString> Names(CLogView& page)
    {
        std::vector<CString> names;
        for (int row = 0; row < Listing(page)->GetItemCount(); ++row)
            names.push_back(Listing(page)->GetItemText(row, 0));
        return names;
    }
    // Starting from -1 keeps a state that the page did not fill in apart from a real 0 or 1.
    int Enabled(CLogView& page, int id)
    {
        int enabled = -1, checked = -1;
        page.GetCommandState(id, &enabled, &checked);
        return enabled;
    }
    // A click on row of the list with modifiers (Ctrl adds to the selection).
    void Click(CLogView& page, int row, Qt::KeyboardModifiers modifiers)
    {
        // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
        // list widget itself. The row must be scrolled into view for the click to land on it.
        ReviewListCtrl* list = Listing(page);
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, cell.center());
    }
    // The time is changed after A is written, so only B gets January 20. With A in March and C in
    // April, the date texts sort as C, B, A, the reverse of the names, which makes a sort by date
    // easy to tell from the first order.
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

TEST_F(LogViewTest, PeaksPaneShowsTheWholeTableWithEachValueUnderItsHeading)
{
    ReviewAnalysis fields;
    // The rows differ in what they hold: a long name with digits and commas, an alarm flag, and a
    // concentration of 0, which the table leaves blank.
    fields.peaks = { { "Benzene", 0.897f, 35.9f, 7.22f },
        { "1,1,1-Trichloroethane", 12.34f, 142.5f, 23.5f, CPeak::kAlarm }, { "Unknown", 0, 30.1f, 5.994f },
        { "m-Xylene", 1.1f, 68.2f, 7.039f }, { "Toluene", 0.451f, 24.8f, 103.8f } };
    ASSERT_TRUE(WriteReviewAnalysis(Data("A.PID"), fields));
    auto page = MakePage(); // at the page's own size
    page->ChoosePane(CLogView::PanePeaks);
    // Lets pending layout events run, so that cursorRect below measures the pane at its final
    // size.
    QApplication::processEvents();
    QPlainTextEdit* pane = Pane(*page);
    const QStringList lines = pane->toPlainText().split(QLatin1Char('\n'));
    const int header = static_cast<int>(lines.indexOf(QRegularExpression(QStringLiteral("^ *# Name.*"))));
    ASSERT_GE(header, 0) << pane->toPlainText().toStdString();

    // The heading's last word is in view without scrolling.
    const QString& heading = lines[header];
    const qsizetype statusAt = heading.indexOf(QStringLiteral("Status"));
    // Line numbers of the plain text match block numbers, so the index found above also locates
    // the heading's block. Moving 6 characters past the start of "Status" puts the cursor at the
    // end of the word, the part most likely to be cut off.
    QTextCursor cursor(pane->document()->findBlockByNumber(header));
    cursor.setPosition(cursor.position() + static_cast<int>(statusAt) + 6);
    EXPECT_LE(pane->cursorRect(cursor).right(), pane->viewport()->width()) << heading.toStdString();

    // Each value (right-aligned in its field, the status left-aligned) lies
    // under its own heading, not under the next one.
    const QStringList words = { QStringLiteral("Conc"), QStringLiteral("Area"), QStringLiteral("Height"),
        QStringLiteral("R.T."), QStringLiteral("Status") };
    std::vector<qsizetype> at;
    for (const QString& word : words)
        at.push_back(heading.indexOf(word));
    int rows = 0;
    for (const QString& line : lines) {
        // Group 1 is the name in 25 characters and group 2 the concentration, which may be all
        // blanks. Groups 3 to 5 are the remaining numbers and group 6 the status word, possibly
        // empty. Lines of another form, such as the heading, do not match and are skipped.
        static const QRegularExpression row(
            QStringLiteral("^ *\\d+ (.{25})( {0,2}[ 0-9.]{6}| {7}) +([0-9.]+) +([0-9.]+) +([0-9.]+) *(\\w*)\\s*$"));
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch())
            continue;
        ++rows;
        for (int k = 0; k < 5; ++k) {
            // The name takes group 1 and is not checked, so heading k goes with group k + 2: Conc
            // (0) with group 2, Status (4) with group 6.
            const int group = k + 2;
            if (m.captured(group).trimmed().isEmpty())
                continue; // no concentration, no status
            const qsizetype end = m.capturedEnd(group);
            // A right-aligned number can begin to the left of its heading, so its last character
            // is tested; the status is tested by its first. With Area at column 40 and Height at
            // 48, a value whose end is 46 has its last character at 45 and passes, as 40 <= 45 <
            // 48. Status has no heading after it, so its limit lies past the end of the line.
            const qsizetype begin = k == 4 ? m.capturedStart(group) : end - 1;
            const qsizetype next = k + 1 < 5 ? at[static_cast<size_t>(k + 1)] : line.size() + 1;
            EXPECT_TRUE(begin >= at[static_cast<size_t>(k)] && begin < next)
                << words[k].toStdString() << " in: " << line.toStdString() << "\n under: " << heading.toStdString();
        }
    }
    // Without this count, a row format that the pattern no longer matched would pass with nothing
    // checked.
    EXPECT_EQ(rows, 5) << pane->toPlainText().toStdString();
}

TEST_F(LogViewTest, EmptyDirectoryDisablesThePanesAndTheList)
{
    auto page = MakePage();
    EXPECT_EQ(Listing(*page)->GetItemCount(), 0);
    EXPECT_FALSE(Listing(*page)->isEnabled());
    EXPECT_FALSE(Pane(*page)->isEnabled());
    EXPECT_FALSE(GraphFrame(*page)->isEnabled());
    EXPECT_TRUE(page->GetCurrentFile().empty());
    // The title is the current path in brackets, so with no file only the brackets remain.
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
    EXPECT_NE(Pane(*page)->toPlainText().indexOf(QStringLiteral("Benzene")), -1);
    EXPECT_EQ(Enabled(*page, ReviewCommand::PrintAnalysis), 1);

    // A TVOC reading becomes the current file but is not an analysis. The one shown before must be
    // cleared, so the peak count drops from 1 to 0 and printing is disabled, while the list stays
    // enabled so that the row can be left again.
    Listing(*page)->SelectRow(2);
    EXPECT_EQ(page->GetCurrentFile(), Data("C.VOC"));
    EXPECT_FALSE(Pane(*page)->isEnabled());
    EXPECT_TRUE(Listing(*page)->isEnabled());
    EXPECT_EQ(page->GetAnalysis().GetPeakCount(), 0);
    EXPECT_EQ(Enabled(*page, ReviewCommand::PrintAnalysis), 0);

    page->ChooseDisplay("TVOC");
    EXPECT_EQ(Names(*page), (std::vector<CString> { "C.VOC" }));
    EXPECT_EQ(DisplayCombo(*page)->currentText(), QStringLiteral("TVOC"));
}

TEST_F(LogViewTest, NotesAreSavedWhenAnotherRowIsChosen)
{
    WriteThree();
    auto page = MakePage();
    page->ChoosePane(CLogView::PaneNotes);
    EXPECT_FALSE(Pane(*page)->isReadOnly());
    Pane(*page)->setPlainText(QStringLiteral("Drum 4, leaking\nresampled"));
    Listing(*page)->SelectRow(1);
    EXPECT_EQ(page->GetCurrentFile(), Data("B.PID"));

    // Loading into a separate object checks what reached the disk, not what the page still holds
    // in memory.
    CChromatogram stored;
    ASSERT_EQ(stored.Load(Data("A.PID"), 0), 1);
    EXPECT_EQ(stored.GetNotes(), "Drum 4, leaking\nresampled");
    // Only viewing the second file does not rewrite it.
    Listing(*page)->SelectRow(0);
    CChromatogram second;
    ASSERT_EQ(second.Load(Data("B.PID"), 0), 1);
    EXPECT_TRUE(second.GetNotes().empty());
    EXPECT_EQ(Pane(*page)->toPlainText(), QStringLiteral("Drum 4, leaking\nresampled"));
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
    // The queued No has to leave all three rows in place.
    QTest::keyClick(Listing(*page), Qt::Key_Delete);
    EXPECT_EQ(Listing(*page)->GetItemCount(), 3);
    ASSERT_FALSE(m_ui.messages.empty());
    EXPECT_EQ(m_ui.messages.back().text, "Are you sure?");
    EXPECT_EQ(m_ui.messages.back().caption, "DELETE!");

    // After the sort, a row's number need not equal its entry's index in the listing; the item
    // data links the two. Removing an entry can shift the indexes of those behind it, so the links
    // are checked after each deletion.
    for (int left = 3; left > 0; --left) {
        // A deletion leaves no current file, so a row has to be chosen again before the next one.
        Listing(*page)->SelectRow(0);
        const CString path = page->GetCurrentFile();
        ASSERT_FALSE(path.empty());
        page->DeleteCurrent();
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
        EXPECT_EQ(Listing(*page)->GetItemCount(), left - 1);
        EXPECT_TRUE(page->GetCurrentFile().empty());
        // Item data still names the right entries.
        for (int row = 0; row < Listing(*page)->GetItemCount(); ++row)
            EXPECT_EQ(page->GetListing().At(Listing(*page)->GetItemData(row)).path,
                LogListing::JoinPath(DataDir(), Listing(*page)->GetItemText(row, 0)));
    }
    EXPECT_EQ(page->GetListing().GetCount(), 0);
}

TEST_F(LogViewTest, SaveLogWritesTheListingAndReportsAFailure)
{
    WriteThree();
    auto page = MakePage();
    // The chosen name has no extension; the page adds it, and "export" is written as "export.LOG".
    m_ui.files = { CString(Data("export")) };
    EXPECT_EQ(page->OnCommand(ShellCommand::FileSaveAs), 1);
    std::ifstream in(Data("export.LOG"));
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "\"Mar 05, 26\",14:07,     SITE1,   PX-0042, A ,PID,           BTEX,   1 ,  Sample");

    // The directory does not exist, so the file cannot be created and the page has to report it.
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
    Pane(*page)->setPlainText(QStringLiteral("checked"));
    Listing(*page)->SelectRow(1);
    // Waits 700 ms beyond one timer period, long enough for a refresh caused by the page's own
    // save to show. Such a refresh would have moved the selection from B.PID back to A.PID.
    QTest::qWait(CLogView::kTimerMs + 700);
    EXPECT_EQ(page->GetCurrentFile(), Data("B.PID"));
    ReviewAnalysis fields;
    ASSERT_TRUE(WriteReviewAnalysis(Data("D.PID"), fields));
    // Polls for up to three timer periods, so the test goes on as soon as the fourth row appears
    // and still tolerates a slow machine.
    EXPECT_TRUE(WaitUntil([&] { return Listing(*page)->GetItemCount() == 4; }, CLogView::kTimerMs * 3));
    page->SetAutoUpdate(false);
    EXPECT_FALSE(page->IsWatching());
}

TEST_F(LogViewTest, PersistedValuesRoundTrip)
{
    {
        // The inner block destroys this page before the store is read, so values written as late
        // as its destruction count too.
        auto page = MakePage();
        page->SetAutoUpdate(true);
        Listing(*page)->setColumnWidth(0, 211);
    }
    CSettingsStore store;
    CString directory;
    int autoUpdate = 0, width = 0;
    EXPECT_EQ(store.ReadString(CLogView::kSettingsKey, "CurrentDirectory", directory), 1);
    // Canonical paths are compared because the same directory can be spelled differently, for
    // instance through a symbolic link.
    EXPECT_EQ(QDir(QString::fromStdString(directory)).canonicalPath(),
        QDir(QString::fromStdString(DataDir())).canonicalPath());
    EXPECT_EQ(store.ReadNumber(CLogView::kSettingsKey, "AutoUpdateLog", autoUpdate), 1);
    EXPECT_EQ(autoUpdate, 1);
    // The value name contains the heading with its padding, 8 letters and 18 blanks. Spelling and
    // padding are part of the stored format: if the page changed either, widths saved earlier
    // would no longer be found.
    EXPECT_EQ(store.ReadNumber(CLogView::kSettingsKey, CString("ColumWidth-Filename") + CString(18, ' '), width), 1);
    EXPECT_EQ(width, 211);

    // Moving the current directory away means the second page can find the data directory only
    // through the store.
    QDir::setCurrent(QDir::rootPath());
    auto again = MakePage();
    EXPECT_EQ(again->GetCurrentDirectory(), directory);
    EXPECT_TRUE(again->IsAutoUpdate());
    EXPECT_EQ(Listing(*again)->GetColumnWidthPx(0), 211);
}

TEST_F(LogViewTest, ReintegrateReplacesThePeaksAndMarksTheAnalysis)
{
    WriteThree();
    CGravikDoc doc;
    // ECD differs from the detector of the PID file being re-integrated, so a command that
    // switched the document to the file's detector and left it there would be noticed.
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

TEST_F(LogViewTest, RowsAddedWithCtrlAreDrawnOverTheShownAnalysis)
{
    WriteThree();
    ReviewAnalysis fields;
    fields.time = CQuelTime(2026, 2, 1, 8, 15, 0);
    ASSERT_TRUE(WriteReviewAnalysis(Data("D.ECD"), fields));
    const std::string before = ReadAll(Data("A.PID"));
    auto page = MakePage();
    // The TVOC reading is listed after the analyses although its name sorts before D.ECD. That
    // puts D.ECD at row 2, where the clicks below expect it.
    ASSERT_EQ(Names(*page), (std::vector<CString> { "A.PID", "B.PID", "D.ECD", "C.VOC" }));
    // This refers to the page's own overlay, so later checks see its current contents without
    // asking again. The graph holds the address of the same object, which therefore has to stay
    // put while its traces change.
    const CGraphOverlay& drawn = page->GetGraphOverlay();
    ASSERT_EQ(page->GetActiveGraph()->Controller().GetOverlay(), &drawn);
    EXPECT_TRUE(drawn.IsEmpty()) << "one analysis: no overlay, no legend";

    // The row clicked last is shown; the others are drawn over it.
    Click(*page, 1, Qt::ControlModifier);
    // The first Ctrl click shows B and turns A into the first trace. This one shows D, and B joins
    // A as the second trace, which is why A has palette colour 0 and B colour 1.
    Click(*page, 2, Qt::ControlModifier);
    EXPECT_EQ(page->GetCurrentFile(), Data("D.ECD"));
    ASSERT_EQ(drawn.GetTraceCount(), 2);
    EXPECT_EQ(drawn.GetMainLegend(), "D.ECD  Feb 01, 26 08:15");
    EXPECT_EQ(drawn.GetTrace(0).legend, "A.PID  Mar 05, 26 14:07");
    EXPECT_EQ(drawn.GetTrace(1).legend, "B.PID  Jan 20, 26 09:00");
    EXPECT_EQ(drawn.GetTrace(0).colour, CAnalysisOverlay::kPalette[0]) << "A kept the colour it got first";
    EXPECT_EQ(drawn.GetTrace(1).colour, CAnalysisOverlay::kPalette[1]);

    // The offset shifts them apart and is a checked command; no file is edited.
    int enabled = 0, checked = 0;
    page->OnCommand(ReviewCommand::OverlayOffset);
    page->GetCommandState(ReviewCommand::OverlayOffset, &enabled, &checked);
    EXPECT_EQ(checked, 1);
    EXPECT_GT(drawn.GetTrace(0).offset, 0.0f);
    // The shift grows by one step per trace: if trace 0 is raised by 10, trace 1 is raised by 20.
    EXPECT_EQ(drawn.GetTrace(1).offset, 2 * drawn.GetTrace(0).offset);
    EXPECT_GE(page->GetActiveGraph()->GetView().top, drawn.GetTrace(1).offset) << "the view fits the shifted traces";

    // A plain click selects one row: the overlay goes.
    Click(*page, 0, Qt::NoModifier);
    EXPECT_EQ(page->GetCurrentFile(), Data("A.PID"));
    EXPECT_TRUE(drawn.IsEmpty());
    EXPECT_EQ(page->GetOverlay().GetCount(), 0);
    // Sorting and refreshing keep the pointers of the graph valid.
    Click(*page, 1, Qt::ControlModifier);
    page->SortBy(1);
    page->RefreshListing();
    EXPECT_TRUE(drawn.IsEmpty());
    // Grabbing paints the graph at once, so a pointer to a trace that is gone would be used here,
    // inside the test, and not at some later repaint.
    page->GetActiveGraph()->grab();
    EXPECT_EQ(ReadAll(Data("A.PID")), before);
    EXPECT_TRUE(m_ui.messages.empty());
}

TEST_F(LogViewTest, BadFilesGetRowsAndTheListingGoesOn)
{
    WriteThree();
    std::ofstream(Data("JUNK.PID")) << "not an analysis";
    auto page = MakePage();
    ASSERT_EQ(Listing(*page)->GetItemCount(), 4);
    // Looked up by name, so the test does not depend on where the unreadable file is sorted.
    const int row = Listing(*page)->FindItem("JUNK.PID");
    ASSERT_GE(row, 0);
    EXPECT_EQ(Listing(*page)->GetItemText(row, 9), "Bad file");
    Listing(*page)->SelectRow(row);
    EXPECT_TRUE(page->GetCurrentFile().empty());
    EXPECT_EQ(page->GetAnalysis().GetPeakCount(), 0); // not the analysis shown before
    // Column 9 holds the "Bad file" text. Sorting by it has to cope with that row and lose none of
    // the four.
    page->SortBy(9);
    EXPECT_EQ(Listing(*page)->GetItemCount(), 4);
}

// A file cut short is shown as far as it goes, and the pane says so.
TEST_F(LogViewTest, AFileCutShortSaysSoInThePane)
{
    WriteThree();
    const std::string bytes = ReadAll(Data("A.PID"));
    // The bytes were read beforehand because opening with trunc empties the file. The analysis
    // must be longer than 400 bytes: the subtraction is unsigned and would otherwise wrap, leaving
    // the file uncut.
    std::ofstream(Data("A.PID"), std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 400);
    auto page = MakePage();
    ASSERT_EQ(page->GetCurrentFile(), Data("A.PID"));
    ASSERT_TRUE(page->GetAnalysis().IsTruncated());
    EXPECT_TRUE(Pane(*page)->toPlainText().startsWith(QStringLiteral("truncated: ")))
        << Pane(*page)->toPlainText().left(80).toStdString();
    // B.PID is whole, so the notice has to go when the row changes.
    Listing(*page)->SelectRow(1);
    EXPECT_FALSE(Pane(*page)->toPlainText().contains(QStringLiteral("truncated")));
}

// A directory whose name is not UTF-8 is entered from the list, stored and
// found again at the next start, byte for byte (as the data directory is).
TEST_F(LogViewTest, ADirectoryNamedInAnotherEncodingIsKeptByteForByte)
{
    // The byte E4 announces a multi-byte sequence in UTF-8, but the "s" after it cannot continue
    // one, so the name is invalid there. The name stays in a std::string because a trip through
    // QString could replace that byte.
    const std::string name = "Stationsm\xe4ssig"; // Latin-1, not UTF-8
    const std::string odd = DataDir() + "/" + name;
    ASSERT_TRUE(std::filesystem::create_directory(odd));
    ReviewAnalysis fields;
    ASSERT_TRUE(WriteReviewAnalysis(odd + "/A.PID", fields));
    {
        auto page = MakePage();
        QListWidget* list = page->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        QListWidgetItem* item = nullptr;
        // The entry is matched by the raw bytes in its user data, since the visible text may not
        // reproduce an undecodable byte.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toByteArray() == QByteArray(name.data(), name.size()))
                item = list->item(i);
        ASSERT_NE(item, nullptr) << "the list offers the directory";
        // Emitting the signal stands in for a double click and needs no position on the screen.
        emit list->itemDoubleClicked(item);
        EXPECT_EQ(page->GetCurrentDirectory(), odd);
        EXPECT_EQ(Names(*page), (std::vector<CString> { "A.PID" }));
    }
    CSettingsStore store;
    CString stored;
    ASSERT_EQ(store.ReadString(CLogView::kSettingsKey, "CurrentDirectory", stored), 1);
    EXPECT_EQ(stored, odd);
    // With the root as current directory, the odd path can only come from the stored setting.
    QDir::setCurrent(QDir::rootPath());
    auto again = MakePage();
    EXPECT_EQ(again->GetCurrentDirectory(), odd);
}

} // namespace
