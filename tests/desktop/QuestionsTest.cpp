// Every question the program asks, on the real windows with the real message
// boxes, answered by a key press each way that matters, and what the answer
// does to the assay, the files and the instrument.

#include "FileBytes.h"
#include "ProgramOnDisplay.h"

#include "document/editor/AssayView.h"
#include "document/editor/TransferPopup.h"
#include "link/instrument/RealTimeController.h"
#include "link/startup/SettingsStore.h"
#include "quelio/QuelIOSerial.h"
#include "review/LogView.h"
#include "review/ReviewCommands.h"
#include "review/ReviewListCtrl.h"
#include "shell/GravikView.h"
#include "shell/ShellCommands.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Declared ahead because the two types need each other: the row's functions take a Questions&,
// while Questions derives from WithParamInterface<QuestionCase>.
class Questions;
struct QuestionCase;
void PrintTo(const QuestionCase& c, std::ostream* os);

// One row: the question (a part of its text), the answer, what is done
// before the program asks, the user's action that asks, and the effect.
struct QuestionCase
{
    // Serves as the test's name, the picture's label and the key OptionsFor goes by. GoogleTest
    // accepts letters, digits and underscores here, and no two rows may share a name.
    const char* name;
    const char* question;
    int key;
    // Runs before the row's own answer is queued, so a box that comes up during the arrangement
    // needs an answer queued by the arrangement itself.
    std::function<void(Questions&)> arrange;
    // Runs with the row's answer already queued. Answers to boxes that follow the question are
    // queued in here, ahead of the click or command that leads to them.
    std::function<void(Questions&)> act;
    // Runs after WaitDone has succeeded, so it looks at the state the answer left behind.
    std::function<void(Questions&)> effect;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const QuestionCase& c, std::ostream* os)
{
    *os << c.name;
}

// The helpers use ASSERT, which leaves just the helper it stands in. The test body therefore asks
// HasFatalFailure after the arrangement and after the action, or it would carry on with a
// half-prepared program.
class Questions : public ProgramOnDisplay, public ::testing::WithParamInterface<QuestionCase>
{
public:
    // The cast is unchecked: page 2 has to be the Log Review, the same index SelectLogAnalysis
    // passes to ShowTab, and page 0 the assay page.
    CLogView* LogPage() const { return static_cast<CLogView*>(Frame()->GetView()->GetPage(2)); }
    CAssayView* AssayPage() const { return static_cast<CAssayView*>(Frame()->GetView()->GetPage(0)); }
    // An analysis without peaks, of the assay open now, changed by change,
    // in the Log Review's directory.
    void LogAnalysis(const std::function<void(CChromatogram&)>& change)
    {
        // Kept in the fixture so that the DeleteLogEntry rows can look for the file after the
        // answer.
        logFile = reviewDir + "/RUN0001.PID";
        CChromatogram analysis;
        // ORVANE_EXAMPLES_DIR has to be a string literal, as the compiler joins it to the file
        // name.
        ASSERT_EQ(analysis.Load(std::string(ORVANE_EXAMPLES_DIR "/RUN0001.PID").c_str(), 1), 1);
        // With no peaks stored, a peak count above 0 later can come only from a re-integration;
        // Reintegrated and NotReintegrated rely on this.
        analysis.RemoveAllPeaks();
        // Gives the analysis the open assay's ID, so that by default the two agree on the version.
        // The change has to come after this line: the DifferentVersion rows add 1 to the ID, which
        // would otherwise be overwritten.
        analysis.SetAssayID(Doc().GetAssayID());
        if (change)
            change(analysis);
        ASSERT_EQ(analysis.Save(logFile.c_str()), 1);
    }
    // The reason dialog of a change to a stored analysis, answered.
    void GiveReason()
    {
        // This just queues the answer, so it has to be called before the action that opens the
        // dialog.
        answer.Dialog(QStringLiteral("CReasonDialog"), [](QDialog* d) {
            d->findChild<QComboBox*>(QStringLiteral("reason"))->setEditText(QStringLiteral("checked on the display"));
            d->accept();
        });
    }
    // Needs an analysis written by LogAnalysis beforehand; without a row in the list the wait runs
    // out after 5 seconds and the helper ends there.
    void SelectLogAnalysis()
    {
        ShowTab(2);
        // LogAnalysis wrote the file directly and not through the program, so the listing is
        // brought up to date before a row is expected.
        Command(ReviewCommand::UpdateListing);
        auto* list = LogPage()->findChild<ReviewListCtrl*>();
        ASSERT_TRUE(WaitUntil([&] { return list->model()->rowCount() >= 1; }, 5000));
        ClickListRow(list, 0);
        ASSERT_TRUE(LogPage()->IsLoaded());
    }
    // Serves both as the action of the StartWithFaults rows and as the first half of
    // StartedAnalysis.
    void StartFromButton()
    {
        ShowTab(1);
        Click("StartStop");
    }

    std::string logFile;
};

// These texts are looked for, letter for letter, within what the boxes showed, so a change of
// wording in the program has to be made here as well.
const char* const kDeleteCompound = "Are you sure you want to delete this compound?";
const char* const kClearReferences = "Changing the method will clear the reference library for this column!";
const char* const kStopTransfer = "Stop sending the assay?";
const char* const kOtherInstrument = "This Assay was not intended to be used with this Instrument.";
const char* const kNoEcdInInstrument = "The Assay contains information for an ECD, which the instrument does not";
const char* const kNoEcdInAssay = "This instrument has an ECD, for which the Assay contains no information!";
const char* const kOverwrite = "exits! Overwrite this file.";
// Opening another file asks with this wording; File > New and leaving the program ask with the
// next one.
const char* const kOpenModified = "Assay modified! Save changes?";
const char* const kAssayModified = "Assay has been modified! Save changes?";
const char* const kEcdSupport = "Do you want to include support for the ECD?";
// Begins like kOtherInstrument and differs from "this Instrument" on, so neither text can be found
// inside the other's box.
const char* const kAnalysisInstrument = "This Assay was not intended to be used with the Instrument used to acquire";
const char* const kNoAssayUsed = "No Assay was used with this analysis!";
const char* const kDifferentAssay = "Analysis used a different Assay! Use this Assay anyway?";
const char* const kDifferentVersion = "Analysis used a different version of Assay! Use this Assay anyway?";
const char* const kAbortWizard = "Aborting Assay Wizard now will leave co-elutions in the application.";
// The question mark right after "sure" keeps this from matching the longer questions that begin
// "Are you sure you want to".
const char* const kDeleteLog = "Are you sure?";
const char* const kStopAnalysis = "Are you sure you want to stop the analysis?";
const char* const kStartWithFaults = "Faults exists that may affect the analysis. Start anyway?";

constexpr int Yes = Qt::Key_Y;
constexpr int No = Qt::Key_N;
constexpr int Cancel = Qt::Key_Escape;

// SimReceived looks for these two texts to tell whether the answer let the command through to the
// simulated instrument.
constexpr const char* kStart = "command 0x83";
constexpr const char* kStop = "command 0x84";

// --- arrangements and actions shared by several rows ----------------------------

void Nothing(Questions&) { }

// The rows check the result with FindCompound, which gives a negative index once the name is gone
// from the library.
void DeleteToluene(Questions& t)
{
    t.ClickTreeItem("library", QStringLiteral("Toluene"));
    t.Click("delete");
}

void AssayWithReferences(Questions& t)
{
    t.OpenAssay();
    // Fills the reference library from the compounds of the opened assay. The check that follows
    // matters for the Yes row, which expects the library to be empty later and would prove nothing
    // if it had been empty from the start.
    t.Doc().CopyLibToRefLib();
    ASSERT_FALSE(t.Doc().GetRefLibrary(CGravikDoc::kDetectorPID, t.Doc().GetColumn()).empty());
}

void LongerAnalysisTime(Questions& t)
{
    // The handler is queued before the click, because the dialog opened by the click has to find
    // its answer waiting.
    t.answer.Dialog(QStringLiteral("MethodDlg"), [](QDialog* dialog) {
        auto* time = dialog->findChild<QLineEdit*>(QStringLiteral("analysisTime"));
        // The typed digits replace the old time only when it is selected; otherwise an old 300
        // could turn into 300777.
        time->selectAll();
        // The Yes row expects exactly 777 afterwards and the No row anything else, so the example
        // assay's own time must not be 777.
        QTest::keyClicks(time, QStringLiteral("777"));
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    t.Click("config");
}

// Send as a user does, once the hand-shake's commands have gone out: a send
// while the link still holds bytes is refused as a transfer in progress.
void Send(Questions& t)
{
    ASSERT_TRUE(t.WaitUntil([] { return AfxGetSendStatus() == 0; }, 20000));
    t.Click("send");
}

// True as soon as the simulator holds the header of the example assay. It shows that the transfer
// began, not that it was completed, and works only for an assay titled BTEX.APP.
bool SendStarted(Questions& t)
{
    return t.WaitUntil([&] { return t.sim->Instrument().GetAssayHeader().title == "BTEX.APP"; }, 20000);
}

// Stop on the transfer popup (a key press on its button) while the assay goes out.
void StopSending(Questions& t)
{
    Send(t);
    CTransferPopup* popup = t.AssayPage()->GetTransferPopup();
    // Checked without waiting: the stop question makes sense only while the assay is still going
    // out.
    ASSERT_TRUE(popup->IsRunning());
    QTest::keyClick(popup->findChild<QPushButton*>("stop"), Qt::Key_Space);
}

void NewAssayWithoutEcd(Questions& t)
{
    // The ECD question belongs to File > New and not to the row, so it gets its answer here,
    // before the command that asks it.
    t.answer.Key(QString::fromLatin1(kEcdSupport), No);
    t.Command(ShellCommand::FileNew);
    // Sees this answer used up before the test body queues the one for the row's own question
    // about sending.
    ASSERT_TRUE(t.answer.WaitDone());
    ASSERT_EQ(t.Doc().GetECDSupport(), 0);
}

void AnalysisOnFile(Questions& t)
{
    t.ShowTab(1);
    const std::string path = t.Example("RUN0001.PID");
    // assayPath holds the path of an analysis here, so that the rows can measure the file after
    // the save.
    t.assayPath = path;
    ASSERT_EQ(t.Frame()->OpenFile(path.c_str()), 1);
    // Cuts the file down to one byte, after the program has read it. A size of still 1 after the
    // save means the file was left alone, and anything larger means it was overwritten.
    WriteBytes(path, "x");
}

// The result of OpenFile is not checked, since the Cancel row expects the file not to be opened;
// the effects go by the name of the assay instead.
void OpenOtherAssay(Questions& t)
{
    t.Frame()->OpenFile(t.AssayCopy("OTHER.APP").c_str());
}

bool AssayIs(Questions& t, const char* file)
{
    // Compares the file name without its directory, so the rows need not know where the copies
    // lie.
    return fs::path(t.Doc().GetAssayName().c_str()).filename() == file;
}

void Reintegrate(Questions& t)
{
    t.SelectLogAnalysis();
    t.Command(ReviewCommand::Reintegrate);
}

// A re-integration the user agrees to asks why next.
void ReintegrateGivingAReason(Questions& t)
{
    // The reason is queued first because the command leads straight on to its dialog. The No rows
    // use Reintegrate alone, as a refused re-integration does not get as far as asking for a
    // reason.
    t.GiveReason();
    Reintegrate(t);
}

void Reintegrated(Questions& t)
{
    EXPECT_GT(t.LogPage()->GetAnalysis().GetPeakCount(), 0);
}

void NotReintegrated(Questions& t)
{
    EXPECT_EQ(t.LogPage()->GetAnalysis().GetPeakCount(), 0);
}

// An assay with notes whose first two compounds co-elute: opening it starts the wizard.
void WizardAssay(Questions& t)
{
    const std::string path = t.AssayCopy("NOTES.APP");
    {
        // A document of its own writes the changes to disk, so the program's document stays
        // untouched until the action opens the file.
        CGravikDoc doc;
        ASSERT_EQ(doc.OpenAssay(path.c_str()), 1);
        // The notes make the wizard begin with its notes dialog, which the action then cancels.
        doc.SetNotes("Check the co-elutions before use.");
        // The window is set wide so that neighbouring compounds count as co-eluting and the wizard
        // has something to go through.
        doc.SetWizardWindow(60);
        ASSERT_EQ(doc.SaveAssay(path.c_str()), 1);
    }
    t.assayPath = path;
}

void OpenWizardAssayAndCancelNotes(Questions& t)
{
    // Escape on the notes dialog is what brings up the question about aborting the wizard.
    t.answer.Dialog(QStringLiteral("WizardNotesDlg"), [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    t.Frame()->OpenFile(t.assayPath.c_str());
}

void StartedAnalysis(Questions& t)
{
    t.StartFromButton();
    // Starting and stopping share one button. The row's action clicks it again, and that click
    // asks about stopping only after the text has changed to "Stop".
    ASSERT_TRUE(t.WaitUntil([&] { return t.Instrument().GetStartStopText() == "Stop"; }, 15000));
}

// GoogleTest calls this while it registers the tests, before a program has been started, so the
// rows may hold only texts, keys and functions, and no windows or documents.
std::vector<QuestionCase> Cases()
{
    return {
        { "DeleteCompound_Yes", kDeleteCompound, Yes, [](Questions& t) { t.OpenAssay(); }, DeleteToluene,
            [](Questions& t) { EXPECT_LT(t.Doc().FindCompound("Toluene"), 0); } },
        { "DeleteCompound_No", kDeleteCompound, No, [](Questions& t) { t.OpenAssay(); }, DeleteToluene,
            [](Questions& t) { EXPECT_GE(t.Doc().FindCompound("Toluene"), 0); } },

        { "MethodClearsReferences_Yes", kClearReferences, Yes, AssayWithReferences, LongerAnalysisTime,
            [](Questions& t) {
                EXPECT_TRUE(t.Doc().GetRefLibrary(CGravikDoc::kDetectorPID, t.Doc().GetColumn()).empty());
                // The new time is checked as well as the emptied library: Yes has to carry out the
                // change of method, not just clear the references.
                EXPECT_EQ(t.Doc().GetMethod().GetAnalysisTime(), 777);
            } },
        { "MethodClearsReferences_No", kClearReferences, No, AssayWithReferences, LongerAnalysisTime,
            [](Questions& t) {
                EXPECT_FALSE(t.Doc().GetRefLibrary(CGravikDoc::kDetectorPID, t.Doc().GetColumn()).empty());
                // No has to keep both the references and the old time, so the edit made in the
                // dialog is dropped as a whole.
                EXPECT_NE(t.Doc().GetMethod().GetAnalysisTime(), 777);
            } },

        { "SendToOtherInstrument_Yes", kOtherInstrument, Yes,
            [](Questions& t) {
                t.OpenAssay();
                // A serial number other than the simulated instrument's brings up the question.
                t.Doc().SetSerialNumber("PGX-00001");
            },
            Send, [](Questions& t) { EXPECT_TRUE(SendStarted(t)); } },
        { "SendToOtherInstrument_No", kOtherInstrument, No,
            [](Questions& t) {
                t.OpenAssay();
                t.Doc().SetSerialNumber("PGX-00001");
            },
            Send,
            [](Questions& t) {
                // There is no event to wait for when nothing should happen, so the program runs on
                // for a fixed time, in which a transfer started by mistake would show.
                t.Run(500);
                EXPECT_FALSE(t.AssayPage()->GetTransferPopup()->IsRunning());
                EXPECT_NE(t.sim->Instrument().GetAssayHeader().title, "BTEX.APP");
            } },
        { "SendEcdAssayToInstrumentWithoutEcd_Yes", kNoEcdInInstrument, Yes, [](Questions& t) { t.OpenAssay(); }, Send,
            [](Questions& t) { EXPECT_TRUE(SendStarted(t)); } },
        { "SendEcdAssayToInstrumentWithoutEcd_No", kNoEcdInInstrument, No, [](Questions& t) { t.OpenAssay(); }, Send,
            [](Questions& t) {
                t.Run(500);
                EXPECT_FALSE(t.AssayPage()->GetTransferPopup()->IsRunning());
            } },
        { "SendAssayWithoutEcd_Yes", kNoEcdInAssay, Yes, NewAssayWithoutEcd, Send,
            [](Questions& t) { EXPECT_TRUE(t.AssayPage()->GetTransferPopup()->IsRunning()); } },
        { "SendAssayWithoutEcd_No", kNoEcdInAssay, No, NewAssayWithoutEcd, Send,
            [](Questions& t) {
                t.Run(500);
                EXPECT_FALSE(t.AssayPage()->GetTransferPopup()->IsRunning());
                EXPECT_NE(t.sim->Instrument().GetAssayHeader().title, "BTEX.APP");
            } },

        { "StopTransfer_Yes", kStopTransfer, Yes, [](Questions& t) { t.OpenAssay(); },
            [](Questions& t) {
                // After Yes the program reports the stop in a second box, which would stay open
                // without this answer.
                t.answer.Key(QStringLiteral("The assay transfer was stopped."), Qt::Key_Return);
                StopSending(t);
            },
            [](Questions& t) { EXPECT_FALSE(t.AssayPage()->GetTransferPopup()->IsRunning()); } },
        { "StopTransfer_No", kStopTransfer, No, [](Questions& t) { t.OpenAssay(); },
            [](Questions& t) { StopSending(t); },
            [](Questions& t) {
                // Looked at before SendStarted, which may wait up to 20 seconds; by then the
                // transfer could have ended by itself.
                EXPECT_TRUE(t.AssayPage()->GetTransferPopup()->IsRunning());
                EXPECT_TRUE(SendStarted(t));
            } },

        { "OverwriteAnalysis_Yes", kOverwrite, Yes, AnalysisOnFile,
            [](Questions& t) { t.Command(ShellCommand::FileSave); },
            [](Questions& t) { EXPECT_GT(fs::file_size(t.assayPath), 1u); } },
        { "OverwriteAnalysis_No", kOverwrite, No, AnalysisOnFile,
            [](Questions& t) { t.Command(ShellCommand::FileSave); },
            [](Questions& t) { EXPECT_EQ(fs::file_size(t.assayPath), 1u); } },

        { "OpenWhileModified_Yes", kOpenModified, Yes, [](Questions& t) { t.OpenModifiedAssay(); }, OpenOtherAssay,
            [](Questions& t) {
                // The text SAVED-17 marks the modified assay. Found in the old file it shows that
                // the change was saved before the other assay was opened; in the No and Cancel
                // rows it must not be there.
                EXPECT_TRUE(t.FileHolds(t.assayPath, "SAVED-17"));
                EXPECT_TRUE(AssayIs(t, "OTHER.APP"));
            } },
        { "OpenWhileModified_No", kOpenModified, No, [](Questions& t) { t.OpenModifiedAssay(); }, OpenOtherAssay,
            [](Questions& t) {
                EXPECT_FALSE(t.FileHolds(t.assayPath, "SAVED-17"));
                EXPECT_TRUE(AssayIs(t, "OTHER.APP"));
            } },
        { "OpenWhileModified_Cancel", kOpenModified, Cancel, [](Questions& t) { t.OpenModifiedAssay(); },
            OpenOtherAssay,
            [](Questions& t) {
                EXPECT_FALSE(t.FileHolds(t.assayPath, "SAVED-17"));
                EXPECT_TRUE(AssayIs(t, "BTEX.APP"));
                // Cancel gives up the opening itself: the old assay stays, unsaved and still
                // marked as modified.
                EXPECT_TRUE(t.Doc().IsModified());
            } },

        // File > New with a modified assay: the save question, then the ECD question.
        { "NewWhileModified_Yes", kAssayModified, Yes,
            [](Questions& t) {
                t.OpenModifiedAssay();
                // Queued before the row's own answer although this question comes second, after
                // the one about saving.
                t.answer.Key(QString::fromLatin1(kEcdSupport), Yes);
            },
            [](Questions& t) { t.Command(ShellCommand::FileNew); },
            [](Questions& t) {
                EXPECT_TRUE(t.FileHolds(t.assayPath, "SAVED-17"));
                EXPECT_EQ(t.Doc().GetCompoundCount(), 0);
            } },
        { "NewWhileModified_No", kAssayModified, No,
            [](Questions& t) {
                t.OpenModifiedAssay();
                t.answer.Key(QString::fromLatin1(kEcdSupport), Yes);
            },
            [](Questions& t) { t.Command(ShellCommand::FileNew); },
            [](Questions& t) {
                EXPECT_FALSE(t.FileHolds(t.assayPath, "SAVED-17"));
                EXPECT_EQ(t.Doc().GetCompoundCount(), 0);
            } },
        { "NewWhileModified_Cancel", kAssayModified, Cancel, [](Questions& t) { t.OpenModifiedAssay(); },
            [](Questions& t) { t.Command(ShellCommand::FileNew); },
            [](Questions& t) {
                // Compounds still present show that Cancel on the save question ended File > New
                // before the assay was replaced; no answer for the ECD question is queued here.
                EXPECT_GT(t.Doc().GetCompoundCount(), 0);
                EXPECT_TRUE(t.Doc().IsModified());
            } },
        { "NewEcdSupport_Yes", kEcdSupport, Yes, [](Questions& t) { t.OpenAssay(); },
            [](Questions& t) { t.Command(ShellCommand::FileNew); },
            [](Questions& t) {
                // The assay was opened and not changed, so the ECD question comes without a save
                // question before it.
                EXPECT_EQ(t.Doc().GetCompoundCount(), 0);
                EXPECT_EQ(t.Doc().GetECDSupport(), 1);
            } },
        { "NewEcdSupport_No", kEcdSupport, No, [](Questions& t) { t.OpenAssay(); },
            [](Questions& t) { t.Command(ShellCommand::FileNew); },
            [](Questions& t) {
                EXPECT_EQ(t.Doc().GetCompoundCount(), 0);
                EXPECT_EQ(t.Doc().GetECDSupport(), 0);
            } },
        { "NewEcdSupport_Cancel", kEcdSupport, Cancel, [](Questions& t) { t.OpenAssay(); },
            [](Questions& t) { t.Command(ShellCommand::FileNew); },
            [](Questions& t) { EXPECT_GT(t.Doc().GetCompoundCount(), 0); } },

        { "ExitWhileModified_Yes", kAssayModified, Yes, [](Questions& t) { t.OpenModifiedAssay(); },
            [](Questions& t) { t.Command(ShellCommand::AppExit); },
            [](Questions& t) {
                EXPECT_TRUE(t.FileHolds(t.assayPath, "SAVED-17"));
                EXPECT_FALSE(t.Frame()->isVisible());
            } },
        { "ExitWhileModified_No", kAssayModified, No, [](Questions& t) { t.OpenModifiedAssay(); },
            [](Questions& t) { t.Command(ShellCommand::AppExit); },
            [](Questions& t) {
                EXPECT_FALSE(t.FileHolds(t.assayPath, "SAVED-17"));
                // Leaving without saving still closes the window; only Cancel keeps it visible.
                EXPECT_FALSE(t.Frame()->isVisible());
            } },
        { "ExitWhileModified_Cancel", kAssayModified, Cancel, [](Questions& t) { t.OpenModifiedAssay(); },
            [](Questions& t) { t.Command(ShellCommand::AppExit); },
            [](Questions& t) {
                EXPECT_FALSE(t.FileHolds(t.assayPath, "SAVED-17"));
                EXPECT_TRUE(t.Frame()->isVisible());
            } },

        // Log Review > Reintegrate checks the analysis against the assay.
        { "ReintegrateOtherInstrument_Yes", kAnalysisInstrument, Yes,
            [](Questions& t) {
                t.OpenAssay();
                // Both sides are set by hand, PGX-10417 in the assay and PGX-99999 in the
                // analysis, so they differ whatever the example files contain.
                t.Doc().SetSerialNumber("PGX-10417");
                t.LogAnalysis([](CChromatogram& a) { a.SetInstrument("PGX-99999"); });
            },
            ReintegrateGivingAReason, Reintegrated },
        { "ReintegrateOtherInstrument_No", kAnalysisInstrument, No,
            [](Questions& t) {
                t.OpenAssay();
                t.Doc().SetSerialNumber("PGX-10417");
                t.LogAnalysis([](CChromatogram& a) { a.SetInstrument("PGX-99999"); });
            },
            Reintegrate, NotReintegrated },
        { "ReintegrateWithoutAssay_Yes", kNoAssayUsed, Yes,
            [](Questions& t) {
                t.OpenAssay();
                t.LogAnalysis([](CChromatogram& a) { a.SetAssayName(""); });
            },
            ReintegrateGivingAReason, Reintegrated },
        { "ReintegrateWithoutAssay_No", kNoAssayUsed, No,
            [](Questions& t) {
                t.OpenAssay();
                t.LogAnalysis([](CChromatogram& a) { a.SetAssayName(""); });
            },
            Reintegrate, NotReintegrated },
        { "ReintegrateDifferentAssay_Yes", kDifferentAssay, Yes,
            [](Questions& t) {
                t.OpenAssay();
                // Only the name is made to differ from the open BTEX.APP; the assay ID still
                // agrees, as LogAnalysis copied it.
                t.LogAnalysis([](CChromatogram& a) { a.SetAssayName("OTHER.APP"); });
            },
            ReintegrateGivingAReason, Reintegrated },
        { "ReintegrateDifferentAssay_No", kDifferentAssay, No,
            [](Questions& t) {
                t.OpenAssay();
                t.LogAnalysis([](CChromatogram& a) { a.SetAssayName("OTHER.APP"); });
            },
            Reintegrate, NotReintegrated },
        { "ReintegrateDifferentVersion_Yes", kDifferentVersion, Yes,
            [](Questions& t) {
                t.OpenAssay();
                // If the open assay has ID 7, LogAnalysis stores 7 and this makes it 8. The name
                // stays as it was in the example, so the question is about the version and not
                // about a different assay.
                t.LogAnalysis([](CChromatogram& a) { a.SetAssayID(a.GetAssayID() + 1); });
            },
            ReintegrateGivingAReason, Reintegrated },
        { "ReintegrateDifferentVersion_No", kDifferentVersion, No,
            [](Questions& t) {
                t.OpenAssay();
                t.LogAnalysis([](CChromatogram& a) { a.SetAssayID(a.GetAssayID() + 1); });
            },
            Reintegrate, NotReintegrated },

        { "AbortWizard_Yes", kAbortWizard, Yes, WizardAssay, OpenWizardAssayAndCancelNotes,
            [](Questions& t) { EXPECT_GE(t.Doc().FindCompound("Toluene"), 0); } },
        // No: the wizard goes on to the first co-elution; cancelling it asks again.
        { "AbortWizard_No", kAbortWizard, No, WizardAssay,
            [](Questions& t) {
                t.answer.Dialog(QStringLiteral("WizardCoElutionDlg"), [](QDialog* d) { d->reject(); });
                // The same question comes twice. The test body has queued No for the first time;
                // this Yes is for the second, after the co-elution dialog is rejected, and lets
                // the wizard end.
                t.answer.Key(QString::fromLatin1(kAbortWizard), Yes);
                OpenWizardAssayAndCancelNotes(t);
            },
            Nothing },

        { "DeleteLogEntry_Yes", kDeleteLog, Yes, [](Questions& t) { t.LogAnalysis({}); },
            [](Questions& t) {
                // A deletion the user agrees to asks for a reason too, so the Yes row queues one
                // and the No row does not.
                t.GiveReason();
                t.SelectLogAnalysis();
                QTest::keyClick(t.LogPage()->findChild<ReviewListCtrl*>(), Qt::Key_Delete);
            },
            [](Questions& t) { EXPECT_FALSE(fs::exists(t.logFile)); } },
        { "DeleteLogEntry_No", kDeleteLog, No, [](Questions& t) { t.LogAnalysis({}); },
            [](Questions& t) {
                t.SelectLogAnalysis();
                QTest::keyClick(t.LogPage()->findChild<ReviewListCtrl*>(), Qt::Key_Delete);
            },
            [](Questions& t) { EXPECT_TRUE(fs::exists(t.logFile)); } },

        { "StopAnalysis_Yes", kStopAnalysis, Yes, StartedAnalysis, [](Questions& t) { t.Click("StartStop"); },
            [](Questions& t) { EXPECT_TRUE(t.WaitUntil([&] { return t.SimReceived(kStop); }, 5000)); } },
        { "StopAnalysis_No", kStopAnalysis, No, StartedAnalysis, [](Questions& t) { t.Click("StartStop"); },
            [](Questions& t) {
                t.Run(500);
                EXPECT_FALSE(t.SimReceived(kStop));
            } },

        { "StartWithFaults_Yes", kStartWithFaults, Yes, Nothing, [](Questions& t) { t.StartFromButton(); },
            [](Questions& t) { EXPECT_TRUE(t.WaitUntil([&] { return t.SimReceived(kStart); }, 5000)); } },
        { "StartWithFaults_No", kStartWithFaults, No, Nothing, [](Questions& t) { t.StartFromButton(); },
            [](Questions& t) {
                t.Run(500);
                EXPECT_FALSE(t.SimReceived(kStart));
            } },
    };
}

// The simulator is set up by the start of the row's name. Renaming such a row without changing the
// text here would start an ordinary instrument, and the expected question would not come.
ProgramOptions OptionsFor(const std::string& name)
{
    ProgramOptions options;
    // Searching backwards from position 0 can match only at the very start, so this covers both
    // the _Yes and the _No row.
    if (name.rfind("SendEcdAssayToInstrumentWithoutEcd", 0) == 0)
        options.sim.ecdFitted = false;
    if (name.rfind("StartWithFaults", 0) == 0)
        options.sim.faults = 0x01;
    return options;
}

TEST_P(Questions, AnsweredOnTheRealBox)
{
    const QuestionCase& c = GetParam();
    Start(OptionsFor(c.name));
    if (HasFatalFailure())
        return;
    // The program learns of the faults from a status reading. Starting before that has arrived
    // would not bring up the question about faults.
    if (OptionsFor(c.name).sim.faults)
        ASSERT_TRUE(WaitUntil([&] { return Instrument().GetLastStatus(false).faults != 0; }));
    // Likewise the document must know that the instrument has no ECD before an assay is sent.
    if (!OptionsFor(c.name).sim.ecdFitted)
        ASSERT_TRUE(WaitUntil([&] { return Doc().GetInstrumentHasECD() == 0; }));
    c.arrange(*this);
    if (HasFatalFailure())
        return;
    answer.PictureNext(QString::fromLatin1(c.name));
    // Queued before the action, because the box that the action opens has to find its answer
    // ready.
    answer.Key(QString::fromLatin1(c.question), c.key);
    c.act(*this);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(answer.WaitDone()) << "not asked: " << c.question;
    // Checks that the row's own question was among the boxes seen, not merely that the queued
    // answers were used.
    EXPECT_TRUE(answer.seen.join(QLatin1Char('\n')).contains(QString::fromLatin1(c.question)));
    c.effect(*this);
    // Adds the boxes shown and the assay's name to a failure, which helps to tell a wrong question
    // from a wrong effect.
    if (HasFailure())
        ADD_FAILURE() << "asked: " << answer.seen.join(QStringLiteral(" | ")).toStdString() << "; assay "
                      << Doc().GetAssayName().c_str();
}

// The row's name becomes the end of the test's name, as in
// EveryQuestion/Questions.AnsweredOnTheRealBox/StopTransfer_No, so a single row can be picked with
// a filter.
INSTANTIATE_TEST_SUITE_P(EveryQuestion, Questions, ::testing::ValuesIn(Cases()),
    [](const ::testing::TestParamInfo<QuestionCase>& info) { return std::string(info.param.name); });

} // namespace
