// The Assay page driven through its real widgets on a document with the demo
// assay: selection and its refusal, markers, peak selection, the compound
// and assay commands, the report and the file commands that depend on the
// page.

#include "EditorTestSupport.h"
#include "QtTestSupport.h"
#include "TempDir.h"

#include "data/Peak.h"
#include "document/AssayLinkRecorder.h"
#include "document/editor/AssayCommands.h"
#include "document/editor/TransferPopup.h"
#include "graph/GraphCommands.h"
#include "graph/GraphMessageEvent.h"
#include "graph/GraphWindow.h"
#include "print/PrinterDC.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <fstream>
#include <iterator>

namespace {

// Works the Assay page through its real widgets and checks the document, the page and the scripted
// messages after each action. Edited fields reach the library when the page stores them, which
// happens on a change of selection or through CommitPage, and a refused store holds the selection
// back. Dialogs are filled by handlers that must be registered before the action that opens them.
// Graph events arrive as posted messages instead of mouse input. Most tests begin with LoadDemo
// and rely on its compounds, peaks and reference library.
const char* const kAlarmMessage = "Alarm concentration must be between 0.01 PPM and 10000 PPM!";
const char* const kCalMessage = "Calibration concentration must be between 0.01 PPM and 10000 PPM!";

// Reads in binary mode so that two versions of a file can be compared byte for byte. A file that
// cannot be opened gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The posted event belongs to Qt's queue, which deletes it, so it must be created with new.
// Processing the events at once means the page has handled the message when this returns.
void Post(QObject* page, int message, long long first, long long second)
{
    QCoreApplication::postEvent(page, new GraphMessageEvent(message, first, second));
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(AssayPage, ListOffersEcdEntriesOnlyWithEcdSupportAndKeepsTheSelection)
{
    doc.SetECDSupport(0);
    page->RefreshPage();
    ASSERT_EQ(List()->count(), 3);
    EXPECT_EQ(List()->itemText(2), "C - PID");
    // Choosing a list entry sets both the column and the detector in the document, and the library
    // group's title follows.
    List()->setCurrentIndex(1);
    EXPECT_EQ(doc.GetColumn(), 1);
    EXPECT_EQ(doc.GetDetector(), CGravikDoc::kDetectorPID);
    EXPECT_EQ(Child<QGroupBox>("libraryGroup")->title(), "Library: B - PID");

    ui.answers = { IUiServices::IdYes }; // include ECD support
    doc.OnFileNew();
    ASSERT_EQ(List()->count(), 6);
    EXPECT_EQ(List()->itemText(5), "C - ECD");
    // The list grew from three to six entries, but the chosen one stays selected.
    EXPECT_EQ(List()->currentText(), "B - PID");
    // The ECD entries follow the three PID ones, so index 4 is B - ECD.
    List()->setCurrentIndex(4);
    EXPECT_EQ(doc.GetDetector(), CGravikDoc::kDetectorECD);
    EXPECT_EQ(doc.GetColumn(), 1);
    // Compares addresses: the page shows the document's own ECD sample, not a copy.
    EXPECT_EQ(page->GetShownSample(), &doc.GetECDSample());
}

TEST_F(AssayPage, RefusedStoreKeepsSelectionFocusesTheFieldAndStillStoresTheValue)
{
    LoadDemo();
    ASSERT_EQ(TreeSelection(), "Benzene");
    // 0 lies below the lower limit of 0.01, so the store started by the list change below is
    // refused.
    Edit("alarm")->setText("0");
    List()->setCurrentIndex(1);
    EXPECT_EQ(ui.Texts(), std::vector<CString>({ kAlarmMessage }));
    // The list has already moved when the store is refused, so the page has to set it back to the
    // old entry.
    EXPECT_EQ(List()->currentText(), "A - PID");
    EXPECT_EQ(doc.GetColumn(), 0);
    EXPECT_EQ(page->focusWidget(), Edit("alarm"));
    // The refused text is selected, so typing replaces it.
    EXPECT_EQ(Edit("alarm")->selectedText(), "0");
    // The refusal blocks the move, not the value: the 0 is in the page's compound and in the
    // library all the same.
    EXPECT_EQ(page->GetPageCompound().GetAlarmLevel(), 0.0f);
    EXPECT_EQ(LibraryEntry("Benzene").GetAlarmLevel(), 0.0f);

    // The tree refuses as well; both failing: two messages, the calibration field focused.
    ui.messages.clear();
    // The alarm level is still 0, so now both fields fail. Each gives its own message, and the
    // focus ends on the later one.
    Edit("calConc")->setText("20000");
    SelectInTree("Toluene");
    EXPECT_EQ(ui.Texts(), std::vector<CString>({ kAlarmMessage, kCalMessage }));
    EXPECT_EQ(TreeSelection(), "Benzene");
    EXPECT_EQ(page->focusWidget(), Edit("calConc"));
    EXPECT_EQ(page->CommitPage(), 0);

    // Corrected values are taken and the selection moves.
    ui.messages.clear();
    // 0.01 and 10000 are the limits themselves, and both are accepted.
    Edit("alarm")->setText("0.01");
    Edit("calConc")->setText("10000");
    Edit("window")->setText("7");
    SelectInTree("Toluene");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(TreeSelection(), "Toluene");
    EXPECT_EQ(LibraryEntry("Benzene").GetWindowPercent(), 7.0f);
    EXPECT_EQ(LibraryEntry("Benzene").GetCalConcentration(), 10000.0f);
    EXPECT_EQ(Child<QGroupBox>("compoundGroup")->title(), "Toluene");
}

TEST_F(AssayPage, MarkerReleaseSetsRetentionTimeAndWindow)
{
    // Marker 0 is the low edge, 1 the retention time and 2 the high edge. A dragged edge sets the
    // window in percent of the retention time: 106 against 100 gives 6, 95 gives 5. Dragging the
    // middle marker sets the time alone.
    struct Case
    {
        int marker;
        float m0, m1, m2;
        const char* retention;
        const char* window;
    };
    const Case cases[] = {
        { 2, 97, 100, 106, "100", "6" }, // high marker dragged from 103 to 106
        { 0, 95, 100, 103, "100", "5" }, { 1, 97, 110, 103, "110", "3" }, // the window stays
        { 1, 0, 0, 3, "1", "3" }, // a retention time of 0 becomes 1
    };
    LoadDemo();
    for (const Case& c : cases) {
        // Each case starts again from time 100 and window 3, because the case before has changed
        // the fields.
        Edit("retentionTime")->setText("100");
        Edit("window")->setText("3");
        CChromatogram* sample = page->GetShownSample();
        // Puts the lines where a drag would have left them; the message that follows carries just
        // the marker's number.
        const float x[] = { c.m0, c.m1, c.m2 };
        for (int i = 0; i < 3; ++i)
            sample->SetLine(i, CLine(x[i], 0.0f, 100000.0f));
        Post(page.get(), kGraphMsgLineReleased, c.marker, 0);
        EXPECT_EQ(Edit("retentionTime")->text(), c.retention) << c.marker;
        EXPECT_EQ(Edit("window")->text(), c.window) << c.marker;
    }
    // The values reach the library at the next store; the markers follow them.
    EXPECT_EQ(page->CommitPage(), 1);
    EXPECT_EQ(LibraryEntry("Benzene").GetRetentionTime(), 1.0f);
    // The last case left time 1 and window 3 %, so the high marker stands at 1 * 1.03.
    EXPECT_FLOAT_EQ(page->GetShownSample()->GetLine(2).x1, 1.03f);

    // Moved behind Toluene, Benzene follows it in the tree, still selected.
    Edit("retentionTime")->setText("150");
    // Selecting another compound stores Benzene first, and its new time changes the tree order.
    // The selection must still end on the compound asked for, not on whatever now stands in its
    // old row.
    SelectInTree("Ethylbenzene");
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), "Toluene");
    EXPECT_EQ(Tree()->topLevelItem(1)->text(0), "Benzene");
    EXPECT_EQ(TreeSelection(), "Ethylbenzene");
    EXPECT_EQ(page->GetPageCompoundName(), "Ethylbenzene");
    SelectInTree("Benzene");
    EXPECT_EQ(Edit("retentionTime")->text(), "150");
}

TEST_F(AssayPage, WindowEditIsClampedAsTyped)
{
    LoadDemo();
    QLineEdit* window = Edit("window");
    window->setFocus();
    window->selectAll();
    // The keys arrive one at a time, and the text is clamped after each: 150 is accepted, the last
    // 0 makes 1500 and turns it into 1000.
    QTest::keyClicks(window, "1500");
    EXPECT_EQ(window->text(), "1000");
    window->selectAll();
    // A lone minus sign must not open the way to a negative value: after the 5 the field reads 0.
    QTest::keyClicks(window, "-");
    QTest::keyClicks(window, "5");
    EXPECT_EQ(window->text(), "0");
}

TEST_F(AssayPage, EmptyLibraryDisablesCompoundControlsAndHidesMarkers)
{
    // The demo assay is not loaded yet, so the selected library is empty.
    page->RefreshPage();
    for (QWidget* control : page->CompoundControls())
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(Child<QPushButton>("add")->isEnabled());
    // A position of -1 keeps a marker off the graph.
    for (int i = 0; i < CChromatogram::kMarkerLines; ++i)
        EXPECT_EQ(page->GetShownSample()->GetLine(i).x1, -1.0f);
    // Commands on an assay without sample or compounds do nothing harmful.
    EXPECT_EQ(page->OnCommand(AssayCommand::Reintegrate), 1);
    EXPECT_EQ(page->GetShownSample()->GetPeakCount(), 0);
    Post(page.get(), kGraphMsgTimeDoubleClicked, kMouseKeyLeft, 100);
    Post(page.get(), kGraphMsgLineReleased, 1, 0);
    // With no compound selected, the released marker has not changed the field.
    EXPECT_EQ(Edit("retentionTime")->text(), "0");
    EXPECT_EQ(page->CommitPage(), 1);

    LoadDemo();
    for (QWidget* control : page->CompoundControls())
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    const float r = LibraryEntry("Benzene").GetRetentionTime();
    EXPECT_FLOAT_EQ(page->GetShownSample()->GetLine(1).x1, r);
    // The low marker stands at the retention time less the 3 % window of the demo compound.
    EXPECT_FLOAT_EQ(page->GetShownSample()->GetLine(0).x1, r * 0.97f);
    // The low marker may be dragged up to 1 below the retention time, so it cannot cross the
    // middle one.
    EXPECT_FLOAT_EQ(page->GetShownSample()->GetLine(0).GetRightLimit(), r - 1.0f);
}

TEST_F(AssayPage, DoubleClickOnLibraryPeakOpensUpdateForThatCompound)
{
    LoadDemo();
    QString title;
    QString peak;
    // The dialog is rejected once its title and peak number have been read, so the selection
    // checked below comes from the double click itself and not from an accepted update.
    OnNextDialog([&](QDialog* dialog) {
        title = dialog->windowTitle();
        peak = dialog->findChild<QLineEdit*>("peakNumber")->text();
        dialog->reject();
    });
    // 118 lies on the peak of Toluene, which is in the library, so the page opens Update instead
    // of Add.
    Post(page.get(), kGraphMsgTimeDoubleClicked, kMouseKeyLeft, 118);
    EXPECT_EQ(title, "Update Compound  Toluene ");
    EXPECT_EQ(peak, "2");
    EXPECT_EQ(TreeSelection(), "Toluene");
    EXPECT_EQ(page->GetPageCompoundName(), "Toluene");
}

TEST_F(AssayPage, DoubleClickWithoutPeakWarnsAndOnUnknownPeakOffersReferenceCandidates)
{
    LoadDemo();
    // No peak lies at 560, so a warning appears and no dialog handler is needed.
    Post(page.get(), kGraphMsgTimeDoubleClicked, kMouseKeyLeft, 560);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Warning, No peak exists at selected retention time.");
    EXPECT_EQ(ui.messages[0].caption, "ERROR");

    QStringList candidates;
    QString peak;
    OnNextDialog([&](QDialog* dialog) {
        auto* name = dialog->findChild<QComboBox*>("compoundName");
        // The list offers reference compounds that fit the clicked peak, not the whole reference
        // library.
        for (int i = 0; i < name->count(); ++i)
            candidates << name->itemText(i);
        peak = dialog->findChild<QLineEdit*>("peakNumber")->text();
        name->setEditText("Styrene");
        SetText(dialog, "concentration", "50");
        dialog->accept();
    });
    Post(page.get(), kGraphMsgTimeDoubleClicked, kMouseKeyLeft, 330);
    EXPECT_EQ(candidates, QStringList { "Styrene" }); // Cumene's peak is elsewhere
    EXPECT_EQ(peak, "6");
    const CLibraryCompound& styrene = LibraryEntry("Styrene");
    // The retention time is taken from the peak itself, which is why a tolerance is needed around
    // 330.
    EXPECT_NEAR(styrene.GetRetentionTime(), 330.0f, 1.0f);
    EXPECT_EQ(styrene.GetCalConcentration(), 50.0f);
    // The origin and the 50 ppm point: adding a compound from a peak also calibrates it.
    EXPECT_EQ(styrene.GetFitCount(), 2);
    EXPECT_EQ(TreeSelection(), "Styrene");
}

TEST_F(AssayPage, AddWithMissingPeakWarnsAndAddsNothing)
{
    LoadDemo();
    const int before = doc.GetCompoundCount();
    OnNextDialog([&](QDialog* dialog) {
        dialog->findChild<QComboBox*>("compoundName")->setEditText("Cumene");
        // The sample has no peak 50. The dialog closes normally, and the page warns and leaves the
        // library as it was.
        SetText(dialog, "peakNumber", "50");
        dialog->accept();
    });
    Child<QPushButton>("add")->click();
    EXPECT_EQ(ui.Texts(), std::vector<CString>({ "Warning, peak not found." }));
    EXPECT_EQ(doc.GetCompoundCount(), before);
}

TEST_F(AssayPage, UpdateCalibratesOnTheChosenPeakAndPeakZeroDoesNothing)
{
    LoadDemo();
    SelectInTree("Toluene");
    const float kBefore = page->GetPageCompound().GetKFactor();
    OnNextDialog([&](QDialog* dialog) {
        // Peak number 0 means no calibration: the dialog is accepted, yet the concentration of 5
        // is dropped and the K factor stays.
        SetText(dialog, "peakNumber", "0");
        SetText(dialog, "concentration", "5");
        dialog->accept();
    });
    Child<QPushButton>("update")->click();
    EXPECT_EQ(page->GetPageCompound().GetCalConcentration(), 100.0f);
    EXPECT_EQ(page->GetPageCompound().GetKFactor(), kBefore);

    OnNextDialog([&](QDialog* dialog) {
        // An unknown peak number other than 0 gives a message, but the concentration typed with it
        // is still taken over.
        SetText(dialog, "peakNumber", "60");
        SetText(dialog, "concentration", "200");
        dialog->accept();
    });
    Child<QPushButton>("update")->click();
    EXPECT_EQ(ui.Texts(), std::vector<CString>({ "Peak does not exist!" }));
    EXPECT_EQ(Edit("calConc")->text(), "200");

    // A compound whose window holds no peak.
    ui.messages.clear();
    Edit("retentionTime")->setText("560");
    // Update looks for a peak around the time just typed, without a separate store of the field
    // before.
    Child<QPushButton>("update")->click();
    EXPECT_EQ(ui.Texts(), std::vector<CString>({ "No peak found within window of compound." }));
}

TEST_F(AssayPage, StoreAddsACalibrationPointAndEraseKeepsTheOrigin)
{
    LoadDemo();
    SelectInTree("Toluene");
    auto* table = Child<QTableWidget>("calibration");
    // The origin and the point from the demo calibration.
    ASSERT_EQ(table->rowCount(), 2);
    QString preset;
    OnNextDialog([&](QDialog* dialog) {
        preset = dialog->findChild<QLineEdit*>("peakNumber")->text();
        SetText(dialog, "concentration", "250");
        dialog->accept();
    });
    Child<QPushButton>("store")->click();
    EXPECT_EQ(preset, "2"); // the peak named Toluene
    ASSERT_EQ(table->rowCount(), 3);
    // The new point may stand before or after the old one, so both rows are accepted. Cell texts
    // are padded to eight characters.
    EXPECT_TRUE(table->item(1, 1)->text() == "     250" || table->item(2, 1)->text() == "     250");

    // Five rows: erasing the third and fourth (and the origin) leaves rows 1, 2, 5.
    CLibraryCompound c = LibraryEntry("Toluene");
    // RemoveAll keeps the origin, so the four points added next give the five rows expected below.
    c.RemoveAll();
    for (int i = 1; i <= 4; ++i)
        c.AddFitPoint(10.0f * static_cast<float>(i), 1.5f * static_cast<float>(i));
    doc.UpdateCompound(doc.FindCompound("Toluene"), c);
    // The document was changed directly, so the page has to be told to show the compound again.
    page->ShowCompound("Toluene");
    ASSERT_EQ(table->rowCount(), 5);
    EXPECT_EQ(table->item(1, 0)->text(), "    10.0");
    EXPECT_EQ(table->item(1, 1)->text(), "   1.500");
    // Row 0 is the origin, which stays even when selected. Rows 2 and 3, areas 20 and 30, are
    // removed, leaving the areas 10 and 40.
    for (int row : { 0, 2, 3 })
        table->selectionModel()->select(
            table->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Child<QPushButton>("erase")->click();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 0)->text(), "   0.000");
    EXPECT_EQ(table->item(1, 0)->text(), "    10.0");
    EXPECT_EQ(table->item(2, 0)->text(), "    40.0");
}

TEST_F(AssayPage, DeleteAsksAndRemovesTheCompound)
{
    LoadDemo();
    SelectInTree("Toluene");
    // The first click is answered No and must leave the compound in place; the second is answered
    // Yes.
    ui.answers = { IUiServices::IdNo, IUiServices::IdYes };
    Child<QPushButton>("delete")->click();
    EXPECT_GE(doc.FindCompound("Toluene"), 0);
    Child<QPushButton>("delete")->click();
    EXPECT_EQ(ui.messages.back().text, "Are you sure you want to delete this compound?");
    EXPECT_LT(doc.FindCompound("Toluene"), 0);
    // The selected compound is gone, so the selection goes to the first one in the tree.
    EXPECT_EQ(TreeSelection(), "Benzene");
}

TEST_F(AssayPage, MethodChangeWarnsBeforeClearingTheColumnsReferenceLibraries)
{
    LoadDemo();
    // The warning is about reference compounds, so the test needs some to lose.
    ASSERT_EQ(doc.GetRefCompoundCount(), 2);
    auto change = [](QDialog* dialog) {
        SetText(dialog, "analysisTime", "90");
        dialog->accept();
    };
    // With No, the method from the accepted dialog is thrown away and the analysis time stays at
    // 60.
    ui.answers = { IUiServices::IdNo };
    OnNextDialog(change);
    Child<QPushButton>("config")->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Changing the method will clear the reference library for this column!");
    EXPECT_EQ(ui.messages[0].caption, "WARNING");
    EXPECT_EQ(doc.GetMethod().GetAnalysisTime(), 60.0f);

    ui.answers = { IUiServices::IdYes };
    OnNextDialog(change);
    Child<QPushButton>("config")->click();
    EXPECT_EQ(doc.GetMethod().GetAnalysisTime(), 90.0f);
    // The dialog changed the analysis time alone; the other fields keep their values.
    EXPECT_EQ(doc.GetMethod().GetSampleRate(), 60.0f);
    EXPECT_EQ(doc.GetRefCompoundCount(), 0);
    EXPECT_EQ(Child<QLabel>("analysisTime")->text(), "    90 sec");
    EXPECT_EQ(Child<QLabel>("injectionType")->text(), "Loop");
}

TEST_F(AssayPage, PropertiesAreWrittenOnOkAndMarkTheAssayModified)
{
    LoadDemo();
    ASSERT_FALSE(doc.IsModified());
    OnNextDialog([](QDialog* dialog) {
        SetText(dialog, "notes", "Use the long column.");
        SetText(dialog, "serialNumber", "PGX-0042");
        SetText(dialog, "wizardWindow", "2.5");
        // The copy adds the library's compounds to the two reference compounds already there
        // instead of replacing them, hence the sum checked below.
        dialog->findChild<QPushButton*>("copyLibToRefLib")->click();
        dialog->accept();
    });
    ASSERT_EQ(page->OnCommand(AssayCommand::Properties), 1);
    EXPECT_EQ(doc.GetNotes(), "Use the long column.");
    EXPECT_EQ(doc.GetSerialNumber(), "PGX-0042");
    EXPECT_EQ(doc.GetWizardWindow(), 2.5f);
    EXPECT_EQ(doc.GetRefCompoundCount(), 2 + doc.GetCompoundCount());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_NE(page->GetPageTitle().find(" *"), CString::npos);

    OnNextDialog([](QDialog* dialog) {
        SetText(dialog, "notes", "changed");
        // A cancelled dialog must leave the notes of the earlier one in place.
        dialog->reject();
    });
    page->OnCommand(AssayCommand::Properties);
    EXPECT_EQ(doc.GetNotes(), "Use the long column.");
}

TEST_F(AssayPage, PathAndTitleFollowTheAssayAndTheSample)
{
    LoadDemo();
    EXPECT_EQ(page->GetPagePath(), "BTEX.APP");
    // The assay's name comes first, then the sample's in parentheses.
    EXPECT_EQ(page->GetPageTitle(), "BTEX.APP(BTEX-RUN1.PID)");
    // Typing marks the assay modified before anything is stored.
    QTest::keyClicks(Edit("alarm"), "5");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(page->GetPageTitle(), "BTEX.APP(BTEX-RUN1.PID) *");
    EXPECT_EQ(doc.GetTitle(), "BTEX.APP(BTEX-RUN1.PID) *");
    // A save clears the mark in the document's title too.
    TempDir dir;
    ui.files = { dir.File("BTEX.APP").c_str() };
    doc.OnFileSaveAs();
    // The document's title follows the save a little later through the event loop, so the test
    // waits for the star to go.
    EXPECT_TRUE(WaitFor([&] { return doc.GetTitle().find(" *") == CString::npos; }, 3000));
    doc.SetSampleFileName(CGravikDoc::kDetectorPID, "C:\\RUNS\\DAY2.PID");
    // The assay appears with its full path, the sample by its file name without the folder.
    EXPECT_EQ(page->GetPageTitle(), dir.File("BTEX.APP") + "(DAY2.PID)");
}

TEST_F(AssayPage, LabelCommandsSetTheSamplesModeAndCheckIt)
{
    LoadDemo();
    ASSERT_EQ(page->OnCommand(AssayCommand::LabelNames), 1);
    EXPECT_EQ(page->GetShownSample()->GetPeakLabelMode(), kLabelName);
    int enabled = 0;
    int checked = 0;
    ASSERT_EQ(page->GetCommandState(AssayCommand::LabelNames, &enabled, &checked), 1);
    EXPECT_EQ(checked, 1);
    // The label modes exclude each other, so choosing names leaves this one unchecked.
    page->GetCommandState(AssayCommand::LabelNone, &enabled, &checked);
    EXPECT_EQ(checked, 0);
}

TEST_F(AssayPage, FileNewAnsweredNoThenSaveAsksForAName)
{
    TempDir dir;
    LoadDemo();
    const std::string path = dir.File("BTEX.APP");
    ASSERT_EQ(doc.SaveAssay(path), 1);
    // The bytes of the first save are kept to show that the new, unnamed assay does not overwrite
    // the old file.
    const std::string saved = ReadFile(path);
    ui.answers = { IUiServices::IdNo }; // no ECD support
    doc.OnFileNew();
    EXPECT_EQ(page->GetPagePath(), "");
    // ui.files is empty, which the scripted dialog reports as a cancel.
    doc.OnFileSave(); // the save dialog is cancelled
    EXPECT_EQ(ui.dialogTitles, std::vector<CString>({ "Save As" }));
    EXPECT_EQ(ReadFile(path), saved);
}

TEST_F(AssayPage, ReportIsPrintedToPdfWithEmptyEcdLibraries)
{
    TempDir dir;
    const std::string pdf = dir.File("assay.pdf");
    // With this variable set, the printer writes to the given PDF file.
    qputenv(CPrinterDC::PdfVariable, QByteArray::fromStdString(pdf));
    LoadDemo();
    // Selects B, which the report has to restore after going through every detector and column.
    List()->setCurrentIndex(1);
    // The wait cursor stays until the report is complete.
    struct CursorWatch : ScriptedUiServices
    {
        std::string pdf;
        int shown = 0;
        bool completeWhenGone = false;
        void BeginBusy() override
        {
            ScriptedUiServices::BeginBusy();
            // The base class has already raised busyDepth, so nested calls are not counted and one
            // report should give 1.
            shown += busyDepth == 1;
        }
        void EndBusy() override
        {
            ScriptedUiServices::EndBusy();
            // The check runs when the outermost busy period ends, the moment the user gets the
            // normal cursor back.
            if (busyDepth == 0)
                completeWhenGone = std::filesystem::exists(pdf);
        }
    } cursor;
    cursor.pdf = pdf;
    ASSERT_EQ(page->OnCommand(AssayCommand::Print), 1);
    // The variable belongs to the whole process and would redirect the printing of later tests.
    qunsetenv(CPrinterDC::PdfVariable);
    EXPECT_EQ(doc.GetColumn(), 1); // the selection is back
    EXPECT_EQ(cursor.shown, 1);
    EXPECT_TRUE(cursor.completeWhenGone);
    EXPECT_EQ(cursor.busyDepth, 0);
    EXPECT_TRUE(cursor.messages.empty());

    QProcess text;
    // Needs the pdftotext program on the machine; the final "-" sends the text to standard output.
    // If it cannot be started, the wait below fails.
    text.start("pdftotext", { "-layout", QString::fromStdString(pdf), "-" });
    ASSERT_TRUE(text.waitForFinished(30000));
    const std::string report = text.readAllStandardOutput().toStdString();
    const size_t ecd = report.find("DETECTOR: ECD");
    const size_t pid = report.find("DETECTOR: PID");
    ASSERT_NE(ecd, std::string::npos) << report;
    ASSERT_NE(pid, std::string::npos) << report;
    EXPECT_LT(ecd, pid);
    // The ECD part runs up to the PID heading and must hold no column, as its libraries are empty.
    EXPECT_EQ(report.substr(ecd, pid - ecd).find("COLUMN"), std::string::npos);
    EXPECT_NE(report.find("ASSAY REPORT: BTEX.APP"), std::string::npos);
    EXPECT_NE(report.find("COLUMN A:", pid), std::string::npos) << report;
    EXPECT_NE(report.find("DB-624", pid), std::string::npos);
    EXPECT_NE(report.find("Toluene", pid), std::string::npos);
    EXPECT_EQ(report.find("COLUMN B:"), std::string::npos); // empty libraries print no column
}

TEST_F(AssayPage, AReportThatCannotBePrintedSaysWhy)
{
    TempDir dir;
    // The folder "missing" does not exist, so the PDF file cannot be created.
    const std::string pdf = dir.File("missing/assay.pdf");
    qputenv(CPrinterDC::PdfVariable, QByteArray::fromStdString(pdf));
    LoadDemo();
    QStringList said;
    QObject::connect(page.get(), &CQuelFormView::StatusMessage, [&](const QString& text) { said << text; });
    ASSERT_EQ(page->OnCommand(AssayCommand::Print), 1);
    qunsetenv(CPrinterDC::PdfVariable);
    ASSERT_EQ(ui.Texts(), std::vector<CString>({ "The assay report could not be printed." }));
    // The message stays general and the detail carries the reason; the status line below gives
    // both in one sentence.
    EXPECT_NE(ui.messages[0].detail.find("cannot write " + pdf), std::string::npos) << ui.messages[0].detail;
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("The assay report could not be printed: cannot write ")))
        << said[0].toStdString();
    // The busy cursor must be released on the failure path as well.
    EXPECT_EQ(ui.busyDepth, 0);
}

TEST_F(AssayPage, ReintegrateIdentifiesTheSampleWithTheLibrary)
{
    LoadDemo();
    CChromatogram* sample = page->GetShownSample();
    // Overwrites every peak name, so that a name found afterwards must come from the
    // reintegration.
    for (int i = 0; i < sample->GetPeakCount(); ++i) {
        CPeak peak = *sample->PeakAt(i);
        peak.SetName("Unknown");
        sample->SetPeak(i, peak);
    }
    ASSERT_EQ(page->OnCommand(AssayCommand::Reintegrate), 1);
    EXPECT_GE(sample->FindPeak(CString("Toluene")), 0);
    EXPECT_EQ(sample->GetPeakCount(), 7);
}

TEST_F(AssayPage, SendRefusesAClosedLinkAndOtherwiseOpensThePopup)
{
    LoadDemo();
    CAssayLinkRecorder recorder;
    doc.SetAssayLink(&recorder);
    bool open = false;
    // The functions read the local variables on each call, so the test changes the link's state by
    // assigning to them.
    page->SetTransferLink([&recorder] { return recorder.sendStatus; }, {}, [&open] { return open; });
    Child<QPushButton>("send")->click();
    EXPECT_EQ(ui.Texts(), std::vector<CString>({ "Not communicating with instrument!" }));
    EXPECT_TRUE(recorder.records.empty());
    EXPECT_FALSE(page->GetTransferPopup()->IsRunning());

    open = true;
    Child<QPushButton>("send")->click();
    // Set after the click, so the popup first sees a filled queue and then an empty one, which
    // ends the transfer. OnTimer is called directly to avoid waiting for the real timer.
    recorder.sendStatus = 900; // queued
    EXPECT_FALSE(recorder.records.empty());
    EXPECT_TRUE(page->GetTransferPopup()->isVisible());
    page->GetTransferPopup()->OnTimer();
    recorder.sendStatus = 0;
    page->GetTransferPopup()->OnTimer();
    EXPECT_FALSE(page->GetTransferPopup()->IsRunning());
    // The recorder is local and the document outlives it, so it is detached here.
    doc.SetAssayLink(nullptr);
}

TEST_F(AssayPage, OpeningAnAssayWithNotesRunsTheWizardDialogs)
{
    TempDir dir;
    LoadDemo();
    CLibraryCompound pXylene = LibraryEntry("m-Xylene");
    pXylene.SetName("p-Xylene");
    // Half a second behind m-Xylene is close enough for the wizard to ask about the pair.
    pXylene.SetRetentionTime(pXylene.GetRetentionTime() + 0.5f);
    ASSERT_EQ(doc.AddCompound(pXylene), 1);
    const std::string path = dir.File("MASTER.APP");
    ASSERT_EQ(doc.SaveAssay(path), 1);

    std::vector<QString> titles;
    OnNextDialog([&](QDialog* notes) {
        titles.push_back(notes->windowTitle());
        // The second handler is registered inside the first, before the notes are accepted,
        // because accepting them lets the wizard open its next dialog.
        OnNextDialog([&](QDialog* step) {
            titles.push_back(step->windowTitle());
            step->findChild<QRadioButton*>("choice1")->setChecked(true); // keep p-Xylene
            step->accept();
        });
        notes->accept();
    });
    ASSERT_EQ(doc.OpenDocumentFile(path), 1);
    EXPECT_EQ(titles, std::vector<QString>({ "Assay Wizard Step #1", "Assay Wizard - Step #2" }));
    EXPECT_LT(doc.FindCompound("m-Xylene"), 0);
    EXPECT_GE(doc.FindCompound("p-Xylene"), 0);
    // One compound was added and the wizard removed one, so the count is back at the demo's five.
    EXPECT_EQ(Tree()->topLevelItemCount(), 5);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(AssayPage, GraphCommandsReachThePagesGraph)
{
    LoadDemo();
    GraphWindow* graph = page->GetActiveGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->objectName(), "AnalysisGraph");
    // Sets a known view, so that a changed left edge proves the command reached this graph.
    graph->SetView(100, 50, 200, 0);
    ASSERT_EQ(page->OnCommand(GraphCommand::AutoRange), 1);
    EXPECT_NE(graph->GetView().left, 100.0f);
    ASSERT_EQ(page->OnCommand(GraphCommand::PreviousZoom), 1);
}

TEST_F(AssayPage, CalibrationTableShowsTheCurveStatisticsAgainstTheAssayLimits)
{
    LoadDemo();
    SelectInTree("Toluene");
    // A bent point-to-point curve: RF 10, 20, 30 (%RSD 50, expected_statistics.py).
    CLibraryCompound c = LibraryEntry("Toluene");
    c.RemoveAll();
    // The response factor is area over concentration: 100/10, 1000/50 and 3000/100. The curve
    // passes through every point, so the residuals are 0 and r² is 1 although the factors spread
    // widely.
    c.AddFitPoint(100, 10);
    c.AddFitPoint(1000, 50);
    c.AddFitPoint(3000, 100);
    doc.UpdateCompound(doc.FindCompound("Toluene"), c);
    page->ShowCompound("Toluene");
    auto* stats = Child<QLabel>("calibrationStatistics");
    EXPECT_EQ(stats->text(), QString::fromUtf8("r\u00B2 1.0000  r 1.0000\nRF 20, %RSD 50.00 %: outside limits"));
    auto* table = Child<QTableWidget>("calibration");
    EXPECT_EQ(table->item(2, 0)->toolTip(), "Back-calculated 50 ppm, residual 0 ppm, error 0.00 %");

    CQcLimits limits;
    limits.rfRsdMax = 60;
    doc.GetAssay().SetQcLimits(limits);
    // The page compares with the limits when it shows a compound, so it is shown again after they
    // change. The %RSD of 50 is now below 60.
    page->ShowCompound("Toluene");
    EXPECT_TRUE(stats->text().endsWith("within limits"));

    // A quadratic level outside its limit is shown red.
    c.SetFitType(FitQuadratic);
    c.RemoveAll();
    c.AddFitPoint(100, 10);
    // The area of 520 instead of 500 bends the curve, so the quadratic fit misses this level
    // slightly.
    c.AddFitPoint(520, 50);
    c.AddFitPoint(1000, 100);
    doc.UpdateCompound(doc.FindCompound("Toluene"), c);
    // Just below the error of 2.68 % at the middle level, so that row is marked while row 1 stays
    // plain.
    limits.pointErrorMax = 2.5f;
    doc.GetAssay().SetQcLimits(limits);
    page->ShowCompound("Toluene");
    EXPECT_EQ(table->item(1, 0)->background().style(), Qt::NoBrush);
    EXPECT_NE(table->item(2, 0)->background().style(), Qt::NoBrush);
    EXPECT_TRUE(table->item(2, 1)->toolTip().endsWith("error 2.68 %"));
    EXPECT_TRUE(stats->text().startsWith(QString::fromUtf8("r\u00B2 0.9990  r 0.9995")));

    // Choosing the point-to-point fit shows its figures at once: no level outside.
    Child<QComboBox>("curveFit")->setCurrentIndex(0);
    // The point-to-point curve has no error at any level, so the mark disappears without a store
    // or a new ShowCompound.
    EXPECT_EQ(table->item(2, 0)->background().style(), Qt::NoBrush);
    EXPECT_TRUE(stats->text().startsWith(QString::fromUtf8("r\u00B2 1.0000")));
}
