// Log Review keeps the record of what it changes: a version of the file's
// old bytes and an audit trail entry with the reason asked for.

#include "ReviewPageFixture.h"
#include "document/GravikDoc.h"
#include "history/AnalysisHistory.h"
#include "quelio/FileOps.h"
#include "review/ChangeReasons.h"
#include "review/HistoryPane.h"
#include "review/LogView.h"
#include "review/ReviewCommands.h"
#include "review/ReviewListCtrl.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cerrno>
#include <fstream>
#include <memory>

namespace {

// Checks what a change made on the log page leaves on disk. The fixture writes two analyses and
// keeps the first bytes of A.PID; the tests then work on that file through the page, where
// choosing another row is what saves an edit, and read versions and trail entries back through a
// separate history object. Reasons are queued in the scripted UI before the action that asks for
// them. Files are compared as whole binary contents, so a version or a restored file has to match
// to the last byte.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LogHistoryTest : public ReviewPageTest
{
protected:
    // The base set-up makes the data directory current, so it has to run before the files are
    // written. m_original is taken before a page exists and therefore holds the bytes from before
    // any edit. The stored user name is the one a trail entry is expected to carry.
    void SetUp() override
    {
        ReviewPageTest::SetUp();
        ReviewAnalysis fields;
        fields.peaks = { { "Benzene", 1, 10, 2 } };
        ASSERT_TRUE(WriteReviewAnalysis(Data("A.PID"), fields));
        ASSERT_TRUE(WriteReviewAnalysis(Data("B.PID"), fields));
        m_original = ReadAll(Data("A.PID"));
        CSettingsStore().WriteString(CSettingsStore::RootKey, "User", "A. Chemist");
    }
    // The file operations are global and one test replaces the write function. Putting the system
    // ones back here protects the base clean-up and later tests even if a test ends early.
    void TearDown() override
    {
        QuelFileOperations() = QuelSystemFileOperations();
        ReviewPageTest::TearDown();
    }
    // The page works on m_doc by address; the tests hold the page in a local variable, so it is
    // destroyed before the fixture's document. It is shown because isVisible() is false for the
    // children of a hidden window.
    std::unique_ptr<CLogView> MakePage()
    {
        auto page = std::make_unique<CLogView>();
        page->Create(nullptr, QRect(0, 0, 1000, 640), 335, &m_doc);
        page->OnInitialUpdate();
        page->show();
        return page;
    }
    // Uses EXPECT rather than ASSERT because a function that returns a value cannot contain
    // ASSERT. After a failed read the entries are still returned, so callers check the size before
    // indexing.
    std::vector<CAuditEntry> Trail(const std::string& name)
    {
        CAuditTrailRead read;
        EXPECT_TRUE(CAnalysisHistory(Data(name)).ReadTrail(read));
        EXPECT_TRUE(read.problems.empty());
        return read.entries;
    }

    CGravikDoc m_doc;
    std::string m_original;
};

} // namespace

TEST_F(LogHistoryTest, AReintegrationAsksWhyAndIsSavedWithAVersionAndItsReason)
{
    auto page = MakePage();
    ASSERT_EQ(page->GetCurrentFile(), Data("A.PID"));

    // Cancelling the reason cancels the re-integration.
    m_ui.reasons = { CString() };
    page->OnCommand(ReviewCommand::Reintegrate);
    EXPECT_EQ(page->GetAnalysis().HasBeenModified(), 0);
    EXPECT_EQ(page->GetAnalysis().FindPeak("Benzene"), 0);
    EXPECT_TRUE(m_ui.reasonRequired); // the default

    // Both re-integrations happen before the row is left, so they share one save: one version, and
    // one entry whose reason joins the two texts with "; ". The second prompt already offers the
    // first reason.
    m_ui.reasons = { "baseline drift", "second look" };
    page->OnCommand(ReviewCommand::Reintegrate);
    page->OnCommand(ReviewCommand::Reintegrate);
    EXPECT_EQ(m_ui.recentOffered, (std::vector<CString> { "baseline drift" }));
    Listing(*page)->SelectRow(1); // the save happens on leaving the row

    CAnalysisHistory history(Data("A.PID"));
    ASSERT_EQ(history.ListVersions().size(), 1u);
    EXPECT_EQ(ReadAll(history.ListVersions()[0].path), m_original);
    const std::vector<CAuditEntry> trail = Trail("A.PID");
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_EQ(trail[0].Get("action"), "reintegrate");
    EXPECT_EQ(trail[0].Get("reason"), "baseline drift; second look");
    EXPECT_EQ(trail[0].Get("user"), "A. Chemist");
    EXPECT_NE(trail[0].Get("peaks-before").find("Benzene"), std::string::npos);
    EXPECT_EQ(trail[0].Get("peaks-after").find("Benzene"), std::string::npos);
    EXPECT_EQ(history.Check().state, CHistoryCheck::Intact);
    // The reasons are offered again by the next page.
    EXPECT_EQ(CChangeReasons().GetRecent(), (std::vector<CString> { "second look", "baseline drift" }));
}

TEST_F(LogHistoryTest, ANotesEditIsRecordedWithoutAReasonAndADeleteKeepsTheFile)
{
    auto page = MakePage();
    page->ChoosePane(CLogView::PaneNotes);
    Pane(*page)->setPlainText(QStringLiteral("vial cracked"));
    Listing(*page)->SelectRow(1);
    EXPECT_TRUE(m_ui.reasonPrompts.empty());
    std::vector<CAuditEntry> trail = Trail("A.PID");
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_EQ(trail[0].Get("action"), "notes");
    EXPECT_EQ(trail[0].Get("notes-after"), "vial cracked");
    // These bytes, with the notes in them, are what the delete has to keep as the second version.
    const std::string edited = ReadAll(Data("A.PID"));

    Listing(*page)->SelectRow(0);
    m_ui.reasons = { "wrong sample" };
    page->DeleteCurrent();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Data("A.PID"))));
    CAnalysisHistory history(Data("A.PID"));
    // Versions are listed oldest first: entry 0 predates the notes and entry 1 predates the
    // delete. Restore takes a version number that starts at 1, so the 1 passed below means entry
    // 0.
    ASSERT_EQ(history.ListVersions().size(), 2u);
    EXPECT_EQ(ReadAll(history.ListVersions()[1].path), edited);
    EXPECT_EQ(history.Check().state, CHistoryCheck::Deleted);
    // The notes save took entries 0 and 1 of the trail, so the delete starts at entry 2.
    EXPECT_EQ(Trail("A.PID").at(2).Get("reason"), "wrong sample");

    // The original comes back byte for byte.
    ASSERT_TRUE(history.Restore(1, { "restore", "original wanted", {}, {} }));
    EXPECT_EQ(ReadAll(Data("A.PID")), m_original);
}

TEST_F(LogHistoryTest, AFullDiskRefusesTheSaveAndTheFileStaysAsItWas)
{
    auto page = MakePage();
    page->ChoosePane(CLogView::PaneNotes);
    Pane(*page)->setPlainText(QStringLiteral("lost?"));
    // Fails the way write() does on a full disk, with -1 and errno set. It is in place only while
    // the row changes, so the save meets it and the checks afterwards use the real operations.
    QuelFileOperations().write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    Listing(*page)->SelectRow(1);
    QuelFileOperations() = QuelSystemFileOperations();
    EXPECT_EQ(ReadAll(Data("A.PID")), m_original);
    EXPECT_TRUE(CAnalysisHistory(Data("A.PID")).ListVersions().empty());
    ASSERT_FALSE(m_ui.messages.empty());
    EXPECT_EQ(m_ui.messages.back().text, "Could not save file: " + Data("A.PID") + "!");
}

TEST_F(LogHistoryTest, TheHistoryPaneListsTheChangesAndRestoresAVersion)
{
    auto page = MakePage();
    m_ui.reasons = { "baseline drift" };
    page->OnCommand(ReviewCommand::Reintegrate);
    Listing(*page)->SelectRow(1);
    // Coming back to the row loads the file again, so the missing peak is read from the saved
    // result and not from what the page had in memory.
    Listing(*page)->SelectRow(0);
    ASSERT_EQ(page->GetAnalysis().FindPeak("Benzene"), -1);

    auto* button = page->findChild<QCheckBox*>(QStringLiteral("historyButton"));
    ASSERT_NE(button, nullptr);
    button->click();
    CHistoryPane* pane = HistoryPane(*page);
    ASSERT_TRUE(pane->isVisible());
    EXPECT_FALSE(Pane(*page)->isVisible());
    EXPECT_EQ(pane->GetStateLabel()->text(), QStringLiteral("Unchanged since the last recorded version"));
    QTreeWidget* tree = pane->GetTree();
    // The pane shows the change as a single row with its outcome in brackets, although a save
    // leaves two entries in the trail.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* row = tree->topLevelItem(0);
    EXPECT_EQ(row->text(2), QStringLiteral("reintegrate (done)"));
    EXPECT_EQ(row->text(3), QStringLiteral("baseline drift"));
    EXPECT_EQ(row->text(4), QStringLiteral("A.v0001.PID"));
    EXPECT_GE(row->childCount(), 4); // the method and the peaks before and after
    EXPECT_FALSE(pane->GetRestoreButton()->isEnabled());

    tree->setCurrentItem(row->child(0)); // a detail line stands for its change
    ASSERT_TRUE(pane->GetRestoreButton()->isEnabled());
    m_ui.reasons = { "original wanted" };
    // The restore asks for a reason too, so one is queued first. It is recorded as a change of its
    // own, which makes the second row, and the page reloads the file: Benzene is found at index 0
    // again.
    pane->GetRestoreButton()->click();
    EXPECT_EQ(ReadAll(Data("A.PID")), m_original);
    EXPECT_EQ(page->GetCurrentFile(), Data("A.PID"));
    EXPECT_EQ(page->GetAnalysis().FindPeak("Benzene"), 0);
    EXPECT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->text(3), QStringLiteral("original wanted"));

    // A change made behind the program's back shows.
    std::ofstream(Data("A.PID"), std::ios::app) << "edited";
    // The temporary stream closed at the end of its statement, so the added bytes are on disk when
    // the pane compares the file again.
    pane->ShowHistory(Data("A.PID"));
    EXPECT_TRUE(pane->GetStateLabel()->text().startsWith(QStringLiteral("Changed outside Orvane")));
}
