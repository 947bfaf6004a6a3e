// The Instrument page's widgets over a fake link: the stored page state, the
// graph commands reaching both graphs, the results list, the TVOC window, the
// popups, the start/stop button and the setup dialog.

#include "FakeInstrumentLink.h"
#include "QtTestSupport.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"

#include "dialogs/IntMethodDlg.h"
#include "document/GravikDoc.h"
#include "graph/GraphCommands.h"
#include "graph/GraphWindow.h"
#include "link/instrument/AlarmDialDlg.h"
#include "link/instrument/AnalysisPrinter.h"
#include "link/instrument/InstrumentCommands.h"
#include "link/instrument/PopupWindow.h"
#include "link/instrument/RealTimeController.h"
#include "link/instrument/RealTimeView.h"
#include "link/instrument/SetupDlg.h"
#include "link/instrument/StatusPanel.h"
#include "link/instrument/TvocWindow.h"
#include "link/protocol/AnalysisRecord.h"
#include "link/protocol/IdentifyReply.h"
#include "link/protocol/StatusRecord.h"
#include "link/protocol/VocRecord.h"
#include "link/startup/SettingsStore.h"
#include "pictures/InstrumentDemo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "QtTestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Taken from the view itself, so the values seeded and read back here sit in the same settings
// section the page uses.
constexpr const char* kKey = CRealTimeView::kSettingsKey;

// Copies any container with begin and end into the vector that Deliver takes. The result owns its
// bytes, so an encoder's temporary can be passed straight in.
std::vector<uint8_t> Bytes(const auto& array)
{
    return std::vector<uint8_t>(array.begin(), array.end());
}

// Each test gets a fresh fixture. The page is a local of the test body, so it is destroyed before
// TearDown and before the document, link, store and window it works on.
class RealTimeViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before any setting is written or a page is made, so that stored state goes
        // into this test's own directory and not into the user's settings.
        CSettingsStore::SetConfigRoots(dir.File("user"), dir.File("system"));
        window.resize(1000, 700);
    }
    // The page is already gone by now, so the state it writes while closing has still gone to the
    // temporary directory, which is removed later with the fixture's members.
    void TearDown() override { CSettingsStore::SetConfigRoots(std::string(), std::string()); }

    // Brings a page up in the order the tests rely on: Create, InitializePage, then show. State
    // that the page should load has to be in the store before this call.
    std::unique_ptr<CRealTimeView> MakePage()
    {
        auto page = std::make_unique<CRealTimeView>(link, &store);
        EXPECT_EQ(page->Create(&window, QRect(0, 0, 1000, 700), 334, &doc), 1);
        page->InitializePage(false);
        page->show();
        // isVisible is true for a widget only when its parents are shown too, so the visibility
        // checks need the top window up as well.
        window.show();
        return page;
    }
    // Plays the instrument's answer to an identify request. The views that need an ECD are
    // selected only after this or after a demo run has been fed.
    void Connect() { link.Deliver(QUEL_TYPE_IDENTIFY_REPLY, 0, Bytes(EncodeIdentifyReply("PGX-9"))); }

    TempDir dir;
    ScriptedUiServices ui;
    CSettingsStore store;
    CGravikDoc doc;
    FakeInstrumentLink link;
    QWidget window;
};

TEST_F(RealTimeViewTest, StoredStateFallsBackAndIsWrittenAtTheEnd)
{
    // Asks for the two-graph view, but no instrument has identified itself yet. The page therefore
    // comes up in PID, with two choices in the box.
    store.WriteString(kKey, "GraphView", "ECD and PID");
    store.WriteString(kKey, "InstrumentStatusBlock", "FALSE");
    // Widths are stored per column under the header's text. The prefix must be spelled just like
    // this, or the page would not find the 222 for column 0.
    store.WriteNumber(kKey, "ColumWidth-Compound Name", 222);
    {
        // The inner scope destroys the page at its end. That is what writes the state, so the
        // store may be read only after the brace.
        auto page = MakePage();
        EXPECT_EQ(page->Controller()->GetGraphView(), "PID");
        EXPECT_EQ(page->GraphViewBox()->count(), 2);
        EXPECT_FALSE(page->IsStatusPanelShown());
        EXPECT_FALSE(page->Panel()->isVisible());
        EXPECT_EQ(page->ResultsView()->columnWidth(0), 222);
        page->ResultsView()->setColumnWidth(3, 77);
        // The command toggles: the panel was hidden by the stored FALSE, becomes visible, and is
        // saved as TRUE.
        page->OnCommand(InstrumentCommand::InstrumentStatus);
        EXPECT_TRUE(page->Panel()->isVisible());
    }
    CString view, shown;
    int width = 0;
    EXPECT_EQ(store.ReadString(kKey, "GraphView", view), 1);
    // The view really in use is saved, so the fallback replaces the stored "ECD and PID".
    EXPECT_EQ(view, "PID");
    EXPECT_EQ(store.ReadString(kKey, "InstrumentStatusBlock", shown), 1);
    EXPECT_EQ(shown, "TRUE");
    EXPECT_EQ(store.ReadNumber(kKey, "ColumWidth-R.T. (Sec)", width), 1);
    // Column 3 is the one headed "R.T. (Sec)", so the 77 set above comes back under that name.
    EXPECT_EQ(width, 77);
}

TEST_F(RealTimeViewTest, GraphCommandsReachBothGraphsShown)
{
    auto page = MakePage();
    Connect();
    page->Controller()->SelectGraphView("ECD and PID");
    ASSERT_TRUE(page->PidGraph()->isVisible());
    ASSERT_TRUE(page->EcdGraph()->isVisible());
    EXPECT_EQ(page->PidGraph()->GetTitle(), "PID");
    EXPECT_EQ(page->EcdGraph()->GetTitle(), "ECD");
    // The start values are remembered and compared, so the test holds whatever the grid's default
    // is.
    const bool pidGrid = page->PidGraph()->IsGridOn();
    const bool ecdGrid = page->EcdGraph()->IsGridOn();
    EXPECT_EQ(page->OnCommand(GraphCommand::Grid), 1);
    EXPECT_NE(page->PidGraph()->IsGridOn(), pidGrid);
    EXPECT_NE(page->EcdGraph()->IsGridOn(), ecdGrid);

    // Label modes go to both chromatograms; the ECD one decides the check mark.
    EXPECT_EQ(page->OnCommand(InstrumentCommand::LabelNames), 1);
    EXPECT_EQ(doc.GetPIDAnalysis().GetPeakLabelMode(), kLabelName);
    EXPECT_EQ(doc.GetECDAnalysis().GetPeakLabelMode(), kLabelName);
    // Makes the two chromatograms disagree: the PID has no labels, the ECD still has names. A
    // check mark of 1 can then come only from the ECD.
    doc.GetPIDAnalysis().SetPeakLabelMode(kLabelNone);
    int enabled = 0, checked = 0;
    page->GetCommandState(InstrumentCommand::LabelNames, &enabled, &checked);
    EXPECT_EQ(checked, 1);

    // One graph: only it.
    page->Controller()->SelectGraphView("PID");
    EXPECT_FALSE(page->EcdGraph()->isVisible());
    // Read again because the first Grid command has already flipped it. The hidden graph must keep
    // this value.
    const bool ecdNow = page->EcdGraph()->IsGridOn();
    page->OnCommand(GraphCommand::Grid);
    EXPECT_EQ(page->EcdGraph()->IsGridOn(), ecdNow);
    EXPECT_EQ(page->GetActiveGraph(), page->PidGraph());
}

TEST_F(RealTimeViewTest, IntegrationMethodOpensTheAssayDialogOnTheShownAnalysis)
{
    using InstrumentCommand::IntegrationMethod;
    auto page = MakePage();
    Connect();
    // Selects the view and returns the enabled flag. The return value of GetCommandState is a
    // separate matter and is 1 even when the command is disabled. The view stays selected
    // afterwards, so the last call below leaves PID shown for the dialog.
    auto enabledIn = [&](const char* view) {
        page->Controller()->SelectGraphView(view);
        int enabled = 0, checked = 0;
        EXPECT_EQ(page->GetCommandState(IntegrationMethod, &enabled, &checked), 1);
        return enabled;
    };
    // The dialog edits one chromatogram, so the command is off where two are shown or none.
    EXPECT_EQ(enabledIn("ECD and PID"), 0);
    EXPECT_EQ(enabledIn("TVOC"), 0);
    EXPECT_EQ(enabledIn("ECD"), 1);
    EXPECT_EQ(enabledIn("PID"), 1);

    // Named with the view and the next column's letter; OK stores the method
    // into the shown chromatogram only.
    page->Controller()->OnColumn(1);
    QString title;
    // Has to be queued before the command, because OnCommand does not return while the modal
    // dialog is open. The timer fires inside the dialog's own event loop, fills in the field and
    // accepts it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CIntMethodDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        dialog->findChild<QLineEdit*>("intDelay")->setText("9");
        dialog->accept();
    });
    EXPECT_EQ(page->OnCommand(IntegrationMethod), 1);
    EXPECT_EQ(title, "PID B Integration Method");
    EXPECT_EQ(doc.GetPIDAnalysis().GetIntDelay(), 9);
    EXPECT_EQ(doc.GetECDAnalysis().GetIntDelay(), 0);

    // Not while a run goes on.
    InstrumentDemo::Feed(*page->Controller(), false, 300);
    ASSERT_TRUE(page->Controller()->IsRunning());
    EXPECT_EQ(enabledIn("PID"), 0);
}

TEST_F(RealTimeViewTest, RunShowsProgressResultsAndTheStopButton)
{
    auto page = MakePage();
    // The second argument is true in the tests that expect ECD peaks as well as PID ones.
    InstrumentDemo::Feed(*page->Controller(), true, 300);
    EXPECT_EQ(page->StartStopButton()->text(), "Stop");
    // The label shows 600 although only 300 s were fed, so it is not the elapsed time. The number
    // is padded to six characters.
    EXPECT_EQ(page->findChild<QLabel*>("TimeLabel")->text(), "   600 sec");
    EXPECT_EQ(page->ResultsView()->topLevelItemCount(), 0) << "no results while the run goes on";
    InstrumentDemo::Feed(*page->Controller(), true, InstrumentDemo::kRunSeconds);
    EXPECT_EQ(page->StartStopButton()->text(), "Start");
    EXPECT_EQ(page->ResultsView()->topLevelItemCount(), 5); // the PID view
    EXPECT_EQ(page->ResultsView()->topLevelItem(0)->text(0), "Benzene");
    EXPECT_EQ(page->ResultsView()->topLevelItem(0)->text(7), "ALARM");
    // The alignment value can also carry vertical flags, so only the right-align bit is compared.
    EXPECT_EQ(page->ResultsView()->topLevelItem(0)->textAlignment(4) & Qt::AlignRight, Qt::AlignRight);
    page->Controller()->SelectGraphView("ECD and PID");
    // Five PID peaks and two ECD peaks make seven rows, with the ECD's rows first.
    EXPECT_EQ(page->ResultsView()->topLevelItemCount(), 7);
    EXPECT_EQ(page->ResultsView()->topLevelItem(0)->text(2), "ECD");
    // Clicking a header sorts by that column's text.
    page->Controller()->SortResults(0);
    EXPECT_EQ(page->ResultsView()->topLevelItem(0)->text(0), "Benzene");
    // Index 6 is the last of the seven rows, so the names now run from Benzene to Toluene in
    // alphabetical order.
    EXPECT_EQ(page->ResultsView()->topLevelItem(6)->text(0), "Toluene");
    // The panel draws (no widget needed beyond it).
    const QImage panel = page->Panel()->Render(QSize(400, 320));
    EXPECT_FALSE(panel.isNull());
}

TEST_F(RealTimeViewTest, AStartedRunBeginsOnACleanGraphAndAnEmptyList)
{
    auto page = MakePage();
    InstrumentDemo::Feed(*page->Controller(), true, InstrumentDemo::kRunSeconds);
    page->Controller()->SelectGraphView("ECD and PID");
    ASSERT_EQ(page->ResultsView()->topLevelItemCount(), 7);
    ASSERT_GT(doc.GetPIDAnalysis().GetLineCount(), 5) << "baselines";
    ASSERT_GT(doc.GetPIDAnalysis().GetTextCount(), 0) << "peak labels";
    // An untouched chromatogram supplies the line count that a cleared one must return to, so no
    // fixed number is needed here.
    const int markerLines = CChromatogram().GetLineCount();

    // Either sign of a new run clears: the instrument reporting a GC run, or
    // (without a status record in between) its first live samples.
    for (const char* start : { "status", "live samples" }) {
        SCOPED_TRACE(start);
        // Each pass first completes a full run, so both kinds of start meet the same old results.
        InstrumentDemo::Feed(*page->Controller(), true, InstrumentDemo::kRunSeconds);
        ASSERT_EQ(doc.GetECDAnalysis().GetPeakCount(), 2);
        if (std::string(start) == "status") {
            CStatusRecord running;
            running.state = kStateRunning;
            running.ecdFitted = 1;
            // The status record alone clears both analyses, before any sample of the new run has
            // arrived.
            link.Deliver(QUEL_TYPE_STATUS, 0, Bytes(running.Encode()));
            EXPECT_EQ(doc.GetPIDAnalysis().GetRawStop(), 0) << "the last run's trace is gone";
            EXPECT_EQ(doc.GetECDAnalysis().GetPeakCount(), 0);
        }
        // A 120 s run on a shorter column: its own time axis.
        link.Deliver(QUEL_TYPE_LIVE_SAMPLES, 0, InstrumentDemo::LiveSampleRecord(120, 30, false));
        EXPECT_EQ(doc.GetPIDAnalysis().GetPeakCount(), 0);
        EXPECT_EQ(doc.GetPIDAnalysis().GetLineCount(), markerLines);
        EXPECT_EQ(doc.GetPIDAnalysis().GetTextCount(), 0);
        // After a status record both analyses are empty, giving 0 rows. With live samples only the
        // PID's five rows are gone, so 2 of the 7 remain until the ECD's first record.
        EXPECT_EQ(page->ResultsView()->topLevelItemCount(), std::string(start) == "status" ? 0 : 2)
            << "the ECD's results go when its own run begins";
        // The axis shrinks from the old 600 s to the new run's 120 s.
        EXPECT_NEAR(page->PidGraph()->GetView().right, 120, 1);
        link.Deliver(QUEL_TYPE_LIVE_SAMPLES, QUEL_CONTROL_ECD_BIT, InstrumentDemo::LiveSampleRecord(120, 30, true));
        EXPECT_EQ(page->ResultsView()->topLevelItemCount(), 0);
        EXPECT_EQ(doc.GetECDAnalysis().GetPeakCount(), 0);
    }

    // The ECD's last samples after the PID's analysis record are the same
    // run: the PID's results stay.
    CChromatogram finished;
    CPeak peak;
    peak.SetName("Benzene");
    peak.SetRetentionTime(20);
    finished.AddPeak(peak);
    link.Deliver(QUEL_TYPE_ANALYSIS, 0, Bytes(EncodeAnalysisRecord(finished, false)));
    ASSERT_EQ(doc.GetPIDAnalysis().GetPeakCount(), 1);
    // The ECD had already reached 30 s of this run, so the record at 120 s continues it and must
    // not count as a new start.
    link.Deliver(QUEL_TYPE_LIVE_SAMPLES, QUEL_CONTROL_ECD_BIT, InstrumentDemo::LiveSampleRecord(120, 120, true));
    EXPECT_EQ(doc.GetPIDAnalysis().GetPeakCount(), 1);
    EXPECT_EQ(page->ResultsView()->topLevelItemCount(), 1);
}

TEST_F(RealTimeViewTest, AZoomDuringTheRunStaysUntilAutoRangeOrTheRunsEnd)
{
    auto page = MakePage();
    InstrumentDemo::Feed(*page->Controller(), false, 100);
    // Lets pending events such as resizes run before pixel positions are read from the graph.
    QApplication::processEvents();
    GraphWindow* graph = page->PidGraph();
    const CFRect fitted = graph->GetView();
    ASSERT_NEAR(fitted.right, 600, 1);

    // The user zooms on the first peak (Benzene at 62 s) with the rubber band.
    const int x = graph->Controller().Mapping().PixelX(40);
    const int x2 = graph->Controller().Mapping().PixelX(80);
    const int y = graph->Controller().GetLayout().plot.top + 20;
    QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(x, y));
    QTest::mouseMove(graph, QPoint(x2, y + 200));
    QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(x2, y + 200));
    const CFRect zoomed = graph->GetView();
    ASSERT_LT(zoomed.right, 100);

    // Records keep coming: the zoom stays, the trace grows under it.
    for (double done : { 101.0, 150.0, 200.0 }) {
        link.Deliver(QUEL_TYPE_LIVE_SAMPLES, 0, InstrumentDemo::LiveSampleRecord(600, done, false));
        // Compared exactly, not within a tolerance: a new record must not move the view at all.
        EXPECT_TRUE(graph->GetView() == zoomed) << done;
    }
    // The last record went up to 200 s, so data was still being stored while the view stood still.
    EXPECT_GT(doc.GetPIDAnalysis().GetStopTime(), 199);

    // Auto Range (from the menu) follows the run again.
    EXPECT_EQ(page->OnCommand(GraphCommand::AutoRange), 1);
    // One more record arrives before the check, which shows that the view follows the run again.
    link.Deliver(QUEL_TYPE_LIVE_SAMPLES, 0, InstrumentDemo::LiveSampleRecord(600, 250, false));
    EXPECT_NEAR(graph->GetView().right, 600, 1);
    // The same pixels can be used again because the view is back at the full 600 s.
    QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(x, y));
    QTest::mouseMove(graph, QPoint(x2, y + 200));
    QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(x2, y + 200));
    ASSERT_LT(graph->GetView().right, 100);

    // The end of the run shows it whole.
    InstrumentDemo::Feed(*page->Controller(), false, InstrumentDemo::kRunSeconds);
    EXPECT_NEAR(graph->GetView().right, 600, 1);
    // The user's zoom is dropped for good, so the next run starts with a graph that follows its
    // data.
    EXPECT_TRUE(graph->Controller().FollowsData());
}

TEST_F(RealTimeViewTest, TvocViewShowsTheResultAndHidesTheList)
{
    auto page = MakePage();
    Connect();
    // The text shown before any TVOC result has arrived.
    EXPECT_EQ(page->Tvoc()->GetText(), "99.9 ");
    CVOCAnalysis voc;
    voc.SetConcentration(12.34f);
    link.Deliver(QUEL_TYPE_VOC, 0, Bytes(EncodeVocRecord(voc)));
    // 12.34 is shown with one decimal and padded to six characters. The window takes the result
    // even while another view is selected.
    EXPECT_EQ(page->Tvoc()->GetText(), "  12.3");
    page->Controller()->SelectGraphView("TVOC");
    EXPECT_TRUE(page->Tvoc()->isVisible());
    EXPECT_FALSE(page->ResultsView()->isVisible());
    EXPECT_FALSE(page->PidGraph()->isVisible());
}

TEST_F(RealTimeViewTest, FaultPopupFollowsTheControllerAndTellsItWhenClosed)
{
    auto page = MakePage();
    double now = 0;
    // Replaces the controller's clock before anything is delivered, so that time moves only when
    // the test changes now.
    page->Controller()->SetClock([&] { return now; });
    Connect();
    CStatusRecord pid;
    pid.faults = kFaultLamp;
    now = 3;
    link.Deliver(QUEL_TYPE_STATUS, 0, Bytes(pid.Encode()));
    ASSERT_TRUE(page->FaultPopup()->isVisible());
    EXPECT_EQ(page->FaultPopup()->windowTitle(), "Instrument Fault!");
    EXPECT_EQ(page->FaultPopup()->GetText(), "Lamp error.");
    // Closing the window must also clear the controller's own flag, which the next line checks.
    page->FaultPopup()->close(); // by the user
    EXPECT_FALSE(page->Controller()->IsFaultPopupOpen());
    now = 6;
    // The same lamp fault is reported again at a later time, and the popup that was closed stays
    // closed.
    link.Deliver(QUEL_TYPE_STATUS, 0, Bytes(pid.Encode()));
    EXPECT_FALSE(page->FaultPopup()->isVisible());
}

TEST_F(RealTimeViewTest, SetupDialogShowsAndReturnsItsFields)
{
    CSetupDlg dialog;
    CSetupValues in;
    in.tag = "WELL 3";
    in.autoCycle = true;
    in.delayMinutes = 2;
    in.runs = 5;
    dialog.SetValues(in);
    EXPECT_EQ(dialog.windowTitle(), "Instrument Setup");
    auto* tag = dialog.findChild<QLineEdit*>("Tag");
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->maxLength(), 10);
    tag->clear();
    // Typed key by key like a user would. Of the 13 characters only the first ten fit, which
    // leaves "NORTH FIEL".
    QTest::keyClicks(tag, "NORTH FIELD 7");
    EXPECT_EQ(tag->text(), "NORTH FIEL");
    auto* delay = dialog.findChild<QSpinBox*>("DelayTime");
    EXPECT_EQ(delay->value(), 2);
    EXPECT_EQ(delay->maximum(), 1000);
    delay->setValue(7);
    const CSetupValues out = dialog.GetValues();
    EXPECT_EQ(out.tag, "NORTH FIEL");
    EXPECT_EQ(out.delayMinutes, 7);
    // The number of runs and the auto cycle were not touched in the dialog, so they come back as
    // they were set.
    EXPECT_EQ(out.runs, 5);
    EXPECT_TRUE(out.autoCycle);
}

TEST_F(RealTimeViewTest, AlarmDialDialogStoresOnlyWhatWasChecked)
{
    doc.SetAlarmPhoneNumber("555 0100");
    doc.SetAlarmPortName("COM3");
    CAlarmDialDlg dialog;
    dialog.Load(doc);
    EXPECT_EQ(dialog.windowTitle(), "Alarm and Fault Dial");
    EXPECT_EQ(dialog.findChild<QComboBox*>("Port")->currentText(), "COM3");
    // The stored COM3 is picked from a list of four ports, and index 0, chosen below, is COM1.
    EXPECT_EQ(dialog.findChild<QComboBox*>("Port")->count(), 4);
    dialog.findChild<QLineEdit*>("PhoneNumber")->setText("555 0111");
    dialog.findChild<QCheckBox*>("DialOnAlarm")->setChecked(true);
    dialog.findChild<QCheckBox*>("DialOnFault")->setChecked(false);
    dialog.findChild<QComboBox*>("Port")->setCurrentIndex(0);
    // The edits reach the document only through this call. Load and Store are the two directions
    // of the same copy.
    dialog.Store(doc);
    EXPECT_EQ(doc.GetAlarmPhoneNumber(), "555 0111");
    EXPECT_EQ(doc.GetAlarmPortName(), "COM1");
    EXPECT_TRUE(doc.GetDialOnAlarm());
    EXPECT_FALSE(doc.GetDialOnFault());
}

TEST_F(RealTimeViewTest, PrintsACopyOfTheShownAnalysesOnAWorkerThread)
{
    const std::string pdf = dir.File("report.pdf");
    // Sends the report to a PDF file. The variable belongs to the whole process, so it is removed
    // again before the file checks, which may leave the test early.
    qputenv("ORVANE_PRINT_PDF", QByteArray::fromStdString(pdf));
    auto page = MakePage();
    InstrumentDemo::Feed(*page->Controller(), true, InstrumentDemo::kRunSeconds);
    page->Controller()->SelectGraphView("ECD and PID");
    int enabled = 0, checked = 0;
    page->GetCommandState(InstrumentCommand::Print, &enabled, &checked);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(page->OnCommand(InstrumentCommand::Print), 1);
    // The run goes on: the report keeps what was shown when it was asked for.
    doc.GetPIDAnalysis().RemoveAllPeaks();
    // The count falls to 0 when the worker has finished, and only then can the file be examined.
    ASSERT_TRUE(WaitFor([&] { return page->Printer().GetActiveCount() == 0; }, 20000));
    qunsetenv("ORVANE_PRINT_PDF");
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The file's existence and size have been checked by now. Only the look at its text needs the
    // external tool.
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext not installed";
    QProcess process;
    // The dash makes pdftotext write to standard output, which is read below.
    process.start(pdftotext, { QString::fromStdString(pdf), QStringLiteral("-") });
    ASSERT_TRUE(process.waitForFinished(10000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Orvane Analysis Report"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Benzene"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PCE"))) << text.toStdString();
}

TEST_F(RealTimeViewTest, AReportThatCannotBePrintedSaysSoOnThePage)
{
    // The directory "missing" is never created, so the file cannot be opened for writing.
    const std::string pdf = dir.File("missing/report.pdf");
    qputenv("ORVANE_PRINT_PDF", QByteArray::fromStdString(pdf));
    auto page = MakePage();
    QStringList said;
    QObject::connect(page.get(), &CQuelFormView::StatusMessage, [&](const QString& text) { said << text; });
    InstrumentDemo::Feed(*page->Controller(), false, InstrumentDemo::kRunSeconds);
    EXPECT_EQ(page->OnCommand(InstrumentCommand::Print), 1);
    // Waits for the message itself, since this test expects no file.
    ASSERT_TRUE(WaitFor([&] { return !said.isEmpty(); }, 20000));
    qunsetenv("ORVANE_PRINT_PDF");
    // The whole list is compared, so a second message would fail the test as well as a wrong text.
    EXPECT_EQ(said,
        QStringList {
            QStringLiteral("The analysis report could not be printed: cannot write %1: No such file or directory")
                .arg(QString::fromStdString(pdf)) });
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(RealTimeViewTest, PageTitleIsThePathInParentheses)
{
    auto page = MakePage();
    page->SetPagePath("/data/A8100100.PID");
    EXPECT_EQ(page->GetPageTitle(), "(/data/A8100100.PID)");
    InstrumentDemo::Feed(*page->Controller(), true, 10); // live samples clear it
    EXPECT_EQ(page->GetPageTitle(), "()");
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before the application object, because Qt reads much of its environment while
    // QApplication is being constructed.
    PrepareQtTestEnvironment();
    // Must exist before the tests run, since the fixture holds a QWidget and Qt allows none
    // without an application. It also takes Qt's own options out of the argument list before
    // GoogleTest reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
