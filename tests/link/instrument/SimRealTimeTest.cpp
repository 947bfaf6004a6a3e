// The instrument page's logic against the simulated instrument over a
// pseudo-terminal and the real link: hand-shake, lost and regained link,
// status of an instrument without ECD, the fault popup and fault dial, a
// full run, log downloads on a clean and a noisy line, the setup record and
// the diagnostics text. Every wait is bounded.

#include "FileBytes.h"
#include "QtTestSupport.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"

#include "data/QuelMessage.h"
#include "document/GravikDoc.h"
#include "link/instrument/AfxInstrumentLink.h"
#include "link/instrument/RealTimeController.h"
#include "link/protocol/AnalysisRecord.h"
#include "link/protocol/SampleRecord.h"
#include "link/protocol/SetupRecord.h"
#include "link/protocol/VocRecord.h"
#include "peregrix-sim/PeregrixSim.h"
#include "quelio/Link.h"
#include "quelio/QuelIOSerial.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Base settings that the tests copy and then alter. With 200 ms between status records, several
// should fall in the 1 s watchdog period set up by Open(), so an instrument that is still there
// does not look silent.
CSimOptions FastOptions()
{
    CSimOptions o;
    o.serial = "PGX-SIM-7";
    o.speed = 30; // a 60 s run takes 2 s
    o.statusIntervalMs = 200;
    o.verbose = true;
    return o;
}

// Runs the page's logic against a simulator, with both ends in one process. The simulator's event
// lines land in events, which the helpers search; ui collects the message boxes. Open() does the
// usual start. Tests that need a fixed link name, the modem or a clock of their own go through its
// steps by hand, since those settings must be in place before Initialize().
class SimRealTime : public ::testing::Test
{
protected:
    void SetUp() override { EnsureQtApp(); }
    // Takes things down from the user's end inwards: no more ticks, then the controller, then the
    // link it talks through, then the simulator whose terminal the link has open. It also runs
    // when an ASSERT has ended the test early, so sim or controller may still be null here;
    // resetting a null pointer does nothing.
    void TearDown() override
    {
        ticker.stop();
        controller.reset();
        AfxEndCommunications();
        // The event sink writes to events, which is declared after sim and would be destroyed
        // before it. Ending the simulator here keeps events alive for as long as the sink can be
        // called.
        sim.reset();
    }

    // A failed ASSERT in here leaves this function alone: the calling test carries on with its
    // next line, with the failure recorded.
    void StartSim(const CSimOptions& options)
    {
        // The new simulator is built before the assignment destroys an old one. Tests that reuse a
        // link name therefore call sim.reset() first, so that the two do not hold the same name at
        // once.
        sim = std::make_unique<CPeregrixSim>(options);
        // Set before Start() so that lines from the very beginning of the session are caught too.
        sim->SetEventSink([this](const std::string& line) { events.push_back(line); });
        std::string error;
        ASSERT_EQ(sim->Start(error), 1) << error;
    }
    // The simulator, the link on its terminal, the page's logic on the link;
    // the watchdog ticks every 60 ms (a 1 s watchdog period).
    void Open(const CSimOptions& options)
    {
        StartSim(options);
        ASSERT_EQ(AfxBeginCommunications(sim->DevicePath().c_str(), 9600), 1);
        controller = std::make_unique<CRealTimeController>(doc, link);
        // Log entries are downloaded soon after the hand-shake, so the directory they are stored
        // in is set before Initialize().
        controller->SetDataDirectory(data.Path().string());
        controller->Initialize("PID", false);
        QObject::connect(&ticker, &QTimer::timeout, controller.get(), &CRealTimeController::Tick);
        ticker.start(60);
    }
    // Says that the hand-shake succeeded and nothing about the log download that follows it;
    // FirstDownloadDone() waits for that.
    bool Connected(int timeoutMs = 10000)
    {
        return WaitFor([&] { return controller->IsConnected(); }, timeoutMs);
    }
    // The first download after the hand-shake is over.
    bool FirstDownloadDone(int timeoutMs = 10000)
    {
        // Two waits are needed. The transfer popup is also closed before the download begins, so
        // looking at the popup alone could report a finished download that had not started. Each
        // wait has the full timeoutMs, so the call can take twice that long.
        const bool asked = WaitFor(
            [&] {
                // rfind with position 0 is a test for a prefix: it can match at the start of the
                // line and nowhere else.
                for (const std::string& e : events)
                    if (e.rfind("log download", 0) == 0)
                        return true;
                return false;
            },
            timeoutMs);
        return asked && WaitFor([&] { return !controller->IsTransferPopupOpen(); }, timeoutMs);
    }
    // Compares whole lines; part of a line does not match.
    bool Has(const std::string& line) const { return std::find(events.begin(), events.end(), line) != events.end(); }
    // The command lines received so far, in order of arrival: "command 0x8A control 0x40 value 0"
    // is kept, a "log download" line is left out. It is a copy, so the iterators a test takes from
    // it stay valid while more events come in.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> c;
        for (const std::string& e : events)
            if (e.rfind("command", 0) == 0)
                c.push_back(e);
        return c;
    }

    ScriptedUiServices ui;
    TempDir data;
    // doc and link are declared before controller, which is built on both, so they outlive it even
    // without TearDown().
    CGravikDoc doc;
    CAfxInstrumentLink link;
    std::unique_ptr<CPeregrixSim> sim;
    std::unique_ptr<CRealTimeController> controller;
    // Grows for the whole test, over a restart of the simulator as well. A test that wants to see
    // only the second session has to clear it.
    std::vector<std::string> events;
    QTimer ticker;
};

TEST_F(SimRealTime, HandshakeOrderAndStatusOfBothChannels)
{
    Open(FastOptions());
    ASSERT_TRUE(Connected());
    ASSERT_TRUE(WaitFor([&] { return Commands().size() >= 8; }, 5000));
    const std::vector<std::string> commands = Commands();
    const std::vector<std::string> expected = {
        "command 0x8A control 0x40 value 0",
        "command 0x88 control 0x40 value 1",
        "command 0x88 control 0x60 value 1",
        "command 0x82 control 0x40 value 8",
        "command 0x82 control 0x40 value 2",
        "command 0x82 control 0x60 value 8",
        "command 0x82 control 0x60 value 2",
        "command 0x8B control 0x40 value 0",
    };
    // Identify may have gone out more than once before the reply.
    auto first = std::find(commands.begin(), commands.end(), expected[1]);
    ASSERT_NE(first, commands.end());
    // With 0x8A sent twice, first stands at index 2 and this looks at index 1; earlier repeats are
    // not compared.
    EXPECT_EQ(*(first - 1), expected[0]);
    // The seven lines from expected[1] to expected[7] must follow one another with no other
    // command in between.
    EXPECT_EQ(
        std::vector<std::string>(first, first + 7), std::vector<std::string>(expected.begin() + 1, expected.end()));
    EXPECT_EQ(controller->GetSerialNumber(), "PGX-SIM-7");
    EXPECT_TRUE(sim->Instrument().IsLinkUp(CSimInstrument::kEcd));

    // Status of both channels reaches the panel texts.
    ASSERT_TRUE(WaitFor([&] { return controller->GetLastStatus(true).ecdFitted != 0; }, 5000));
    // Waited for rather than checked at once, because the two channels report in status records of
    // their own and one may arrive after the other.
    ASSERT_TRUE(WaitFor([&] { return controller->IsPidOn() && controller->IsEcdOn(); }, 5000));
    EXPECT_TRUE(controller->IsEcdPresent());
    EXPECT_EQ(controller->GetTexts().Get(CStatusPanelTexts::Pressure).Right(4), " psi");
    EXPECT_NE(controller->GetTexts().Get(CStatusPanelTexts::Pressure), "1.0 psi");
    // A normal connection puts up no message box.
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SimRealTime, LostConnectionIsShownOnceAndTheLinkComesBackAfterARestart)
{
    TempDir dir;
    CSimOptions options = FastOptions();
    // A fixed name, so that the second simulator can be reached at the path the first one had.
    options.link = dir.File("peregrix");
    StartSim(options);
    ASSERT_EQ(AfxBeginCommunications(options.link.c_str(), 9600), 1);
    controller = std::make_unique<CRealTimeController>(doc, link);
    controller->SetDataDirectory(data.Path().string());
    controller->Initialize("PID", false);
    QObject::connect(&ticker, &QTimer::timeout, controller.get(), &CRealTimeController::Tick);
    ticker.start(60);
    ASSERT_TRUE(Connected());

    sim.reset(); // the instrument goes away
    ASSERT_TRUE(WaitFor([&] { return !controller->IsConnected(); }, 10000));
    // The box must not come again while the silence lasts, so the count is checked after further
    // periods and not right after the loss.
    RunFor(2500); // two more silent watchdog periods
    EXPECT_EQ(ui.Texts(), (std::vector<CString> { "Lost connection with instrument!" }));
    // Losing the link does not end the controller's session: it goes on running and can take up
    // the connection again.
    EXPECT_TRUE(controller->IsRunning());

    // It comes back on the same name; the port is opened again as Com Setup does.
    events.clear();
    StartSim(options);
    ASSERT_EQ(AfxBeginCommunications(options.link.c_str(), 9600), 1);
    ASSERT_TRUE(Connected());
    // Still the one box from the loss; coming back adds none.
    EXPECT_EQ(ui.messages.size(), 1u);
    // The last command of the hand-shake. As events was cleared before the restart, this line can
    // come only from the second session.
    ASSERT_TRUE(WaitFor([&] { return Has("command 0x8B control 0x40 value 0"); }, 5000));
}

// Another instrument comes up on the same port while "Lost connection" is
// still open: the reopened port starts a new session on its own (no Com
// Setup), the box holds nothing up, and the new instrument's log entries are
// filed under its own serial number.
TEST_F(SimRealTime, ASwappedInstrumentGetsANewSessionWhileTheLostBoxIsOpen)
{
    TempDir dir;
    CSimOptions options = FastOptions();
    options.link = dir.File("peregrix");
    // Shorter delays keep the wait for the reopened port small. AfxGetLink() is shared with the
    // other tests, hence the other pair of values set at the end of this one.
    AfxGetLink().SetReopenDelays(50, 200);
    StartSim(options);
    ASSERT_EQ(AfxBeginCommunications(options.link.c_str(), 9600), 1);
    controller = std::make_unique<CRealTimeController>(doc, link);
    controller->SetDataDirectory(data.Path().string());
    controller->Initialize("PID", false);
    QObject::connect(&ticker, &QTimer::timeout, controller.get(), &CRealTimeController::Tick);
    ticker.start(60);
    ASSERT_TRUE(Connected());
    // The first instrument's download is finished before it is unplugged, so the swap does not cut
    // a transfer in two.
    ASSERT_TRUE(FirstDownloadDone());
    EXPECT_EQ(controller->GetSerialNumber(), "PGX-SIM-7");

    CSimOptions other = options;
    other.serial = "PGX-OTHER-2";
    // One analysis and one TVOC entry make the two stored files that the callback waits for and
    // that are checked afterwards.
    other.logEntries = 1;
    other.logVocEntries = 1;
    bool connectedWhileShown = false;
    // Runs while the message box is up, that is, inside the controller's own call to show it. What
    // it finds is kept in connectedWhileShown and checked once the box has closed.
    ui.whileShown = [&](const CString&) {
        // AfxBeginCommunications is not called again here: the new session has to come from the
        // link reopening the port by itself.
        StartSim(other);
        connectedWhileShown = WaitFor([&] { return controller->IsConnected(); }, 10000);
        // The new instrument's log comes down meanwhile.
        WaitFor([&] { return controller->GetLogStoredCount() >= 2; }, 10000);
    };
    sim.reset(); // unplugged, longer than the watchdog's period
    ASSERT_TRUE(WaitFor([&] { return !ui.messages.empty(); }, 10000));
    EXPECT_TRUE(connectedWhileShown);
    EXPECT_EQ(controller->GetSerialNumber(), "PGX-OTHER-2");
    EXPECT_EQ(doc.GetInstrumentSerial(), "PGX-OTHER-2");
    ASSERT_GE(controller->GetStoredFiles().size(), 2u);
    // The folder directly above each stored file names the instrument, so an entry filed under the
    // old serial number would show here.
    for (const CString& path : controller->GetStoredFiles())
        EXPECT_EQ(fs::path(path.c_str()).parent_path().filename(), "PGX-OTHER-2") << path;
    AfxGetLink().SetReopenDelays(500, 8000);
}

TEST_F(SimRealTime, InstrumentWithoutEcdLosesTheEcdViews)
{
    CSimOptions options = FastOptions();
    options.ecdFitted = false;
    Open(options);
    ASSERT_TRUE(Connected());
    EXPECT_EQ(controller->GetGraphViews().size(), 4u); // ECD present is assumed at connection
    // Chosen while the view is still on offer. When the first status tells that no ECD is fitted,
    // the selection has to move by itself, and it lands on "PID".
    controller->SelectGraphView("ECD");
    ASSERT_TRUE(WaitFor([&] { return !controller->IsEcdPresent(); }, 5000));
    EXPECT_EQ(controller->GetGraphViews(), (std::vector<CString> { "TVOC", "PID" }));
    EXPECT_EQ(controller->GetGraphView(), "PID");
    EXPECT_EQ(doc.GetInstrumentHasECD(), 0);
}

TEST_F(SimRealTime, FaultsCycleInThePopupAndTheFaultDialReachesTheModem)
{
    CSimOptions options = FastOptions();
    // Binary 101: two faults are on together, which gives the popup two texts to alternate
    // between.
    options.faults = 0x05;
    options.modemLink = "";
    StartSim(options);
    std::string error;
    ASSERT_EQ(sim->Modem().Start("", error), 1) << error;
    doc.SetDialOnFault(true);
    doc.SetAlarmPhoneNumber("555 0199");
    // The modem's path is asked for after its start, and the document has it before the controller
    // can see a fault.
    doc.SetAlarmPortName(sim->ModemDevicePath());
    ASSERT_EQ(AfxBeginCommunications(sim->DevicePath().c_str(), 9600), 1);
    controller = std::make_unique<CRealTimeController>(doc, link);
    // Each status record is 1.5 s after the one before: every second one steps.
    double clock = 0;
    // This clock moves only when it is read, by 0.75 s, so 1.5 s per status record means two reads
    // for each. Reading it more or less often in the controller would change the pace of the popup
    // in this test.
    controller->SetClock([&clock] { return clock += 0.75; });
    controller->Initialize("PID", false);
    std::vector<CString> texts;
    // Notes a text when it differs from the last one noted, so repeated signals for the same fault
    // count once and a closing popup adds nothing.
    QObject::connect(controller.get(), &CRealTimeController::FaultPopupChanged, [&] {
        if (controller->IsFaultPopupOpen() && (texts.empty() || texts.back() != controller->GetFaultPopupText()))
            texts.push_back(controller->GetFaultPopupText());
    });
    ASSERT_TRUE(Connected());
    ASSERT_TRUE(WaitFor([&] { return texts.size() >= 3; }, 10000));
    EXPECT_EQ(std::vector<CString>(texts.begin(), texts.begin() + 3),
        (std::vector<CString> {
            "Ambient temperature error.", "Oven temperature error.", "Ambient temperature error." }));
    ASSERT_TRUE(WaitFor([&] { return sim->Modem().Messages().size() >= 1; }, 15000));
    // The popup has been through both faults by now, yet one message has gone out, with the first
    // text.
    EXPECT_EQ(sim->Modem().Messages(), std::vector<std::string> { "Ambient temperature error." });
    EXPECT_EQ(sim->Modem().Dialled(), std::vector<std::string> { "555 0199" });
}

// The first alarm peak of an analysis record dials out; the emulated modem
// receives the message.
TEST_F(SimRealTime, AlarmDialMessageReachesTheModem)
{
    CSimOptions options = FastOptions();
    options.modemLink = "";
    StartSim(options);
    std::string error;
    ASSERT_EQ(sim->Modem().Start("", error), 1) << error;
    doc.SetDialOnAlarm(true);
    doc.SetAlarmPhoneNumber("555 0123");
    doc.SetAlarmPortName(sim->ModemDevicePath());
    ASSERT_EQ(AfxBeginCommunications(sim->DevicePath().c_str(), 9600), 1);
    controller = std::make_unique<CRealTimeController>(doc, link);
    // The ticker is not started in this test: neither the hand-shake nor the dialling depends on
    // watchdog ticks.
    controller->Initialize("PID", false);
    ASSERT_TRUE(Connected());

    CChromatogram run;
    run.SetDetector(1);
    // The peak count is read before the peak is added, so the retention times are 20, 30 and 40 s.
    // Benzene has status 0 and the other two 0x01, which makes Toluene the first peak in alarm and
    // the name expected in the message.
    for (const char* name : { "Benzene", "Toluene", "Xylene" }) {
        CPeak peak;
        peak.SetName(name);
        peak.SetRetentionTime(20.0f + 10 * run.GetPeakCount());
        peak.SetStatus(std::string(name) == "Benzene" ? 0 : 0x01);
        run.AddPeak(peak);
    }
    const AnalysisRecordBytes record = EncodeAnalysisRecord(run, false);
    // Hands the record straight to the controller, as if it had come from the instrument, so no
    // run is needed.
    controller->InjectRecord(QUEL_TYPE_ANALYSIS, 0, record.data(), record.size());
    ASSERT_TRUE(WaitFor([&] { return !sim->Modem().Messages().empty(); }, 15000));
    EXPECT_EQ(sim->Modem().Messages(), std::vector<std::string> { "Orvane Alarm Toluene" });
    EXPECT_EQ(sim->Modem().Dialled(), std::vector<std::string> { "555 0123" });
    // The modem can have the message before the dialler has finished its call, so the end of the
    // call is awaited before the finished ones are counted.
    ASSERT_TRUE(WaitFor([&] { return controller->Dialer().GetActiveCount() == 0; }, 10000));
    EXPECT_EQ(controller->Dialer().GetDoneCount(), 1);
}

TEST_F(SimRealTime, FullRunGrowsTheTraceAndEndsWithTheResults)
{
    Open(FastOptions());
    ASSERT_TRUE(Connected());
    // Lets the first download end, so that its transfer does not overlap the run.
    ASSERT_TRUE(FirstDownloadDone());
    std::vector<float> stops;
    QObject::connect(controller.get(), &CRealTimeController::LiveSamples, [&](bool ecd) {
        if (!ecd)
            stops.push_back(doc.GetPIDAnalysis().GetStopTime());
    });
    int analyses = 0;
    QObject::connect(controller.get(), &CRealTimeController::AnalysisReceived, [&](bool) { ++analyses; });
    controller->SelectGraphView("ECD and PID");
    controller->OnStartStopButton(); // column A
    ASSERT_TRUE(WaitFor([&] { return controller->GetStartStopText() == "Stop"; }, 5000));
    // A run yields one analysis record per detector, so both must be in before the results are
    // compared.
    ASSERT_TRUE(WaitFor([&] { return analyses >= 2; }, 20000));
    ASSERT_GE(stops.size(), 5u);
    // Two updates may end at the same time, but the trace must not get shorter.
    for (size_t i = 1; i < stops.size(); ++i)
        EXPECT_GE(stops[i], stops[i - 1]);
    EXPECT_GT(stops.back(), 50.0f);
    EXPECT_EQ(controller->GetProgress(), 100);
    EXPECT_EQ(controller->GetTimeLabel(), "    60 sec");

    const CChromatogram& pid = doc.GetPIDAnalysis();
    EXPECT_EQ(pid.GetInstrument(), "PGX-SIM-7");
    EXPECT_GT(pid.GetPeakCount(), 0);
    // The "ECD and PID" view chosen above puts the peaks of both detectors in one list.
    EXPECT_EQ(controller->GetResults().GetCount(), pid.GetPeakCount() + doc.GetECDAnalysis().GetPeakCount());
    // ECD entries first, then PID.
    EXPECT_FALSE(controller->GetResults().Entries().front().pid);
    EXPECT_TRUE(controller->GetResults().Entries().back().pid);
    // The run's log entry follows the analysis record (flag bit 3).
    ASSERT_TRUE(WaitFor([&] { return controller->GetLogStoredCount() >= 2; }, 10000));
    ASSERT_TRUE(WaitFor([&] { return controller->GetStartStopText() == "Start"; }, 5000));
}

TEST_F(SimRealTime, SetupRecordDelayShownInMinutesAndSentBackInTenths)
{
    Open(FastOptions());
    ASSERT_TRUE(Connected());
    // The instrument holds a delay of 2.5 minutes.
    static CSetupRecord held;
    held.SetTag("WELL 3");
    // The record counts in tenths of a minute and the editor in whole minutes: 25 is shown as 2
    // and goes back as 20. The half minute is dropped although the editor changes nothing but the
    // tag.
    held.SetDelay(25);
    held.SetRunCount(3);
    // held is static, so the bytes passed here stay in place after the call returns, for as long
    // as the link may need them.
    AfxSendData(QUEL_TYPE_SETUP, 0, held.Bytes().data(), 0, static_cast<int>(kSetupRecordSize));
    ASSERT_TRUE(WaitFor([&] { return sim->Instrument().GetSetup().GetDelay() == 25; }, 5000));

    std::vector<CSetupValues> shown;
    // Stands in for the setup dialog: it notes what it was shown, changes the tag and returns 1 to
    // have the values sent.
    controller->SetSetupEditor([&](CSetupValues& values) {
        shown.push_back(values);
        values.tag = "WELL 4";
        return 1;
    });
    controller->OnSetup();
    // The new tag shows that the edited record has arrived, so the other fields can be read from
    // the instrument after it.
    ASSERT_TRUE(WaitFor([&] { return sim->Instrument().GetSetup().GetTag() == "WELL 4"; }, 5000));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].delayMinutes, 2);
    EXPECT_EQ(shown[0].tag, "WELL 3");
    EXPECT_EQ(sim->Instrument().GetSetup().GetDelay(), 20u);
    EXPECT_EQ(sim->Instrument().GetSetup().GetRunCount(), 3u);
}

TEST_F(SimRealTime, DiagnosticsTextFollowsEveryStatusRecord)
{
    // No client needs to be connected: a one-shot request reads the text.
    Open(FastOptions());
    ASSERT_TRUE(Connected());
    ASSERT_TRUE(WaitFor([&] { return !doc.GetStatusText(CGravikDoc::kDetectorPID).empty(); }, 5000));
    // Column C appears in the text as 67, the character code of 'C'.
    controller->OnColumn(kColumnC);
    controller->OnStart();
    ASSERT_TRUE(WaitFor(
        [&] { return doc.GetStatusText(CGravikDoc::kDetectorPID).find("\"Column\" 67\r\n") != CString::npos; }, 5000));
    ASSERT_TRUE(WaitFor([&] { return !doc.GetStatusText(CGravikDoc::kDetectorECD).empty(); }, 5000));
    controller->OnStop();
}

// One row of the download test: how bad the line is, how the records are sent and how many there
// are. Both rates are 0 on a clean line; timeoutMs bounds the whole download, not one entry.
struct Line
{
    const char* name;
    double bitErrorRate;
    double dropRate;
    int timeoutMs;
    bool backToBack; // the download's records queued at once, not one at a time
    int gcEntries;
    int vocEntries;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Line.
// Without it a failure would print the raw bytes of the parameter.
void PrintTo(const Line& line, std::ostream* os)
{
    *os << line.name;
}

// Joins the fixture with a Line parameter, so each row gets a simulator, a link and a data
// directory of its own.
class SimLogDownload : public SimRealTime, public ::testing::WithParamInterface<Line>
{ };

// What was sent and what was stored, field by field.
void ExpectSameAnalysis(const CChromatogram& want, const CChromatogram& got, const std::string& where)
{
    SCOPED_TRACE(where);
    EXPECT_EQ(got.GetAssayName(), want.GetAssayName());
    EXPECT_EQ(got.GetAssayID(), want.GetAssayID());
    EXPECT_EQ(got.GetResultNumber(), want.GetResultNumber());
    EXPECT_EQ(got.GetChannel(), want.GetChannel());
    EXPECT_EQ(got.GetColumn(), want.GetColumn());
    EXPECT_EQ(got.GetDetector(), want.GetDetector());
    EXPECT_EQ(got.GetTime().GetTotalSeconds(), want.GetTime().GetTotalSeconds());
    // Compared without tolerance: both sides were decoded from the same record, and saving and
    // loading must not change a value.
    EXPECT_EQ(got.GetColumnTemp(), want.GetColumnTemp());
    EXPECT_EQ(got.GetDetectorTemp(), want.GetDetectorTemp());
    EXPECT_EQ(got.GetAmbientTemp(), want.GetAmbientTemp());
    EXPECT_EQ(got.GetTag(), want.GetTag());
    for (int k = 0; k < CChromatogram::kKFactorCount; ++k)
        EXPECT_EQ(got.GetKFactor(k), want.GetKFactor(k)) << "k-factor " << k;
    // An ASSERT, because the loop below takes its bound from want and would otherwise reach for
    // peaks that got does not have.
    ASSERT_EQ(got.GetPeakCount(), want.GetPeakCount());
    for (int p = 0; p < want.GetPeakCount(); ++p) {
        EXPECT_EQ(got.PeakAt(p)->GetName(), want.PeakAt(p)->GetName()) << "peak " << p;
        EXPECT_EQ(got.PeakAt(p)->GetConcentration(), want.PeakAt(p)->GetConcentration()) << "peak " << p;
        EXPECT_EQ(got.PeakAt(p)->GetArea(), want.PeakAt(p)->GetArea()) << "peak " << p;
        EXPECT_EQ(got.PeakAt(p)->GetRetentionTime(), want.PeakAt(p)->GetRetentionTime()) << "peak " << p;
    }
    EXPECT_EQ(got.GetRawSamples(), want.GetRawSamples());
}

void ExpectSameVoc(const CVOCAnalysis& want, const CVOCAnalysis& got, const std::string& where)
{
    SCOPED_TRACE(where);
    EXPECT_EQ(got.GetAnalysisNumber(), want.GetAnalysisNumber());
    EXPECT_EQ(got.GetTime(), want.GetTime());
    EXPECT_EQ(got.GetConcentration(), want.GetConcentration());
    EXPECT_EQ(got.GetArea(), want.GetArea());
    EXPECT_EQ(got.GetTemperature1(), want.GetTemperature1());
    EXPECT_EQ(got.GetTemperature2(), want.GetTemperature2());
    EXPECT_EQ(got.GetTag(), want.GetTag());
    EXPECT_EQ(got.GetStatus(), want.GetStatus());
}

// Every entry is stored once, in order, as what the instrument sent: field by
// field, and byte for byte the file the entry decodes to; the names follow
// the rules. Paced one record at a time or back to back, on a clean line and
// on a noisy one.
TEST_P(SimLogDownload, EveryEntryIsStoredExactly)
{
    const Line& line = GetParam();
    CSimOptions options = FastOptions();
    // A serial number that would climb out of the data directory if it were used as a path
    // unchanged.
    options.serial = "../../x";
    options.logEntries = line.gcEntries;
    options.logVocEntries = line.vocEntries;
    options.logRunSeconds = 20;
    options.logBackToBack = line.backToBack;
    options.bitErrorRate = line.bitErrorRate;
    options.dropRate = line.dropRate;
    // A fixed seed for the simulator, so that the conditions are the same from run to run.
    options.seed = 11;
    options.statusIntervalMs = 1000;
    const int total = line.gcEntries + line.vocEntries;
    Open(options);
    ASSERT_TRUE(Connected(30000));
    // Failed entries count too, so a bad download ends the wait early and is reported by the check
    // below instead of running into the timeout.
    ASSERT_TRUE(WaitFor(
        [&] { return controller->GetLogStoredCount() + controller->GetLogFailedCount() >= total; }, line.timeoutMs))
        << controller->GetLogStoredCount();
    ASSERT_TRUE(WaitFor([&] { return !controller->IsTransferPopupOpen(); }, 10000));
    EXPECT_EQ(controller->GetLogFailedCount(), 0);
    EXPECT_EQ(controller->GetIncompleteRecordCount(), 0);
    // Proves that the noise really struck; without damage on the line the noisy rows would test
    // nothing more than the clean ones.
    if (line.bitErrorRate > 0) {
        EXPECT_GT(sim->FlippedBits() + sim->DroppedBytes(), 0u);
    }

    // Inside the data directory, one level down.
    const fs::path dir = data.Path() / ".._.._x";
    // Each slash of "../../x" has become an underscore and the dots are kept, giving ".._.._x", a
    // single folder name.
    ASSERT_TRUE(fs::is_directory(dir));
    std::vector<std::string> top;
    for (const auto& e : fs::directory_iterator(data.Path()))
        top.push_back(e.path().filename().string());
    EXPECT_EQ(top, std::vector<std::string> { ".._.._x" });

    const std::vector<CString>& stored = controller->GetStoredFiles();
    // Must hold before the loop below pairs stored[i] with the i-th log entry.
    ASSERT_EQ(stored.size(), static_cast<size_t>(total));
    // The stored files, and the folder with the record of their arrival.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), total + 1);
    EXPECT_TRUE(fs::is_directory(dir / ".history"));
    TempDir expectedDir;
    // Keeps messages quiet while the expected files are made and the stored ones read; the
    // previous hook is put back after the loop.
    QuelMessageHook previous = QuelSetMessageHook([](const CString&) {});
    size_t i = 0;
    int pid = 0, ecd = 0, vocs = 0;
    for (const CSimInstrument::LogEntry& entry : sim->Instrument().GetLog()) {
        // Stops before stored is read past its end if the instrument's log is longer than the list
        // of files.
        ASSERT_LT(i, stored.size());
        const fs::path got(stored[i].c_str());
        const std::string where = "entry " + std::to_string(i) + " " + got.filename().string();
        EXPECT_EQ(got.parent_path(), dir);
        const fs::path want = expectedDir.Path() / got.filename();
        if (entry.voc) {
            ++vocs;
            CVOCAnalysis voc;
            ASSERT_EQ(DecodeVocRecord(entry.vocRecord.data(), entry.vocRecord.size(), voc), 1);
            // The instrument's name is given separately from the record, so it has to be set here
            // for the two files to agree byte for byte.
            voc.SetInstrument("../../x");
            ASSERT_EQ(voc.ArchiveOut(want.string()), 1);
            EXPECT_EQ(got.filename().string()[0], 'V');
            EXPECT_EQ(got.extension(), ".VOC");
            CVOCAnalysis back;
            ASSERT_EQ(back.ArchiveIn(got.string()), 1) << where;
            ExpectSameVoc(voc, back, where);
        } else {
            CChromatogram chrom;
            chrom.SetInstrument("../../x");
            ASSERT_EQ(DecodeAnalysisRecord(entry.analysis.data(), entry.analysis.size(), chrom), 1);
            CSampleRecord samples;
            ASSERT_EQ(CSampleRecord::DecodeLog(entry.samples.data(), entry.samples.size(), samples), 1);
            // The samples come in a record of their own and must be merged before Save(), or the
            // expected file would lack the trace.
            samples.ApplyTo(chrom);
            ASSERT_EQ(chrom.Save(want.string()), 1);
            (chrom.GetDetector() == 1 ? pid : ecd)++;
            // The column is an index: 0 gives 'A', 2 gives 'C'.
            EXPECT_EQ(got.filename().string()[0], 'A' + chrom.GetColumn());
            EXPECT_EQ(got.extension(), chrom.GetDetector() == 1 ? ".PID" : ".ECD");
            // The five characters after the column letter are the date digits of the run's time.
            EXPECT_EQ(got.filename().string().substr(1, 5), CLogStore::DateDigits(chrom.GetTime()));
            CChromatogram back;
            ASSERT_EQ(back.Load(got.string(), 1), 1) << where;
            ExpectSameAnalysis(chrom, back, where);
        }
        // Catches what the field comparison does not look at; that one, in turn, tells which field
        // is wrong.
        EXPECT_EQ(ReadBytes(got.string()), ReadBytes(want.string())) << where;
        ++i;
    }
    QuelSetMessageHook(previous);
    // The check inside the loop rules out too many log entries, this one too few.
    EXPECT_EQ(i, stored.size());
    // Both detectors and TVOC readings were in it.
    EXPECT_EQ(vocs, line.vocEntries);
    EXPECT_GT(pid, 0);
    EXPECT_GT(ecd, 0);
}

// The last argument turns a row's name into the test's suffix, as in "paced_noisy". The names must
// be unique and made of letters, digits and underscores. The back-to-back rows move 50 entries
// instead of 11.
INSTANTIATE_TEST_SUITE_P(Line, SimLogDownload,
    ::testing::Values(Line { "paced_clean", 0, 0, 30000, false, 8, 3 },
        Line { "paced_noisy", 1e-4, 0.01, 120000, false, 8, 3 },
        Line { "back_to_back_clean", 0, 0, 120000, true, 40, 10 },
        Line { "back_to_back_noisy", 1e-4, 0.01, 240000, true, 40, 10 }),
    [](const ::testing::TestParamInfo<Line>& info) { return std::string(info.param.name); });

} // namespace
