// The instrument page's logic over a fake link: the hand-shake and watchdog,
// status records per channel, the fault popup, live samples, analysis records
// with alarm dials, the Analyzer commands and the setup record.

#include "FakeInstrumentLink.h"
#include "QtTestSupport.h"
#include "ScriptedUiServices.h"

#include "data/QuelMessage.h"
#include "document/GravikDoc.h"
#include "link/instrument/RealTimeController.h"
#include "link/protocol/AnalysisRecord.h"
#include "link/protocol/IdentifyReply.h"
#include "link/protocol/SampleRecord.h"
#include "link/protocol/SetupRecord.h"
#include "link/protocol/StatusRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace {

using Sent = FakeInstrumentLink::Sent;

// Copies any byte container with begin and end, such as the encoders' results, into the vector
// that Deliver takes.
std::vector<uint8_t> Bytes(const auto& array)
{
    return std::vector<uint8_t>(array.begin(), array.end());
}

// Runs the real controller between a fake link and scripted message boxes. Records go in through
// link.Deliver, commands come out in link.sent, and time moves only when a test sets now or calls
// Tick. Dialing is replaced by a function that notes number and message, so no test needs a modem.
// Tests that look at commands take link.sent.size() first and compare what was added after it.
class RealTimeControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureQtApp();
        controller = std::make_unique<CRealTimeController>(doc, link);
        // The clock reads the member on each call, so assigning now is enough to move the
        // controller's time.
        controller->SetClock([this] { return now; });
        controller->Dialer().SetDialFunction(
            [this](const CString&, const CString& number, const CString& message, int, const std::atomic<bool>&) {
                // Dials run on threads of their own, so the vector is shared with the test thread
                // and is touched only under this mutex.
                std::lock_guard<std::mutex> lock(dialMutex);
                dials.push_back(number + ":" + message);
                return 1;
            });
    }
    // Members are destroyed in reverse order of declaration, so dials and dialMutex would go
    // before the controller whose dial function uses them. Resetting the controller here ends it
    // while both still exist.
    void TearDown() override { controller.reset(); }

    // Brings the controller to the connected state. Afterwards link.sent already holds the
    // Identify and the whole hand-shake, which is why later counts are relative or start from 2
    // link-ups and 1 log download.
    void Connect(const CString& serial = "PGX-1")
    {
        controller->Initialize("PID", false);
        link.Deliver(QUEL_TYPE_IDENTIFY_REPLY, 0, Bytes(EncodeIdentifyReply(serial)));
    }
    // The ECD bit in the control byte picks the channel. With post set, the notification is queued
    // instead of handled at once, so a test can have several records waiting and must then run the
    // event loop.
    void Status(bool ecd, const CStatusRecord& status, bool post = false)
    {
        link.Deliver(QUEL_TYPE_STATUS, ecd ? QUEL_CONTROL_ECD_BIT : 0, Bytes(status.Encode()), 512, 0, post);
    }
    // Returns a copy made under the lock, so the caller can compare or sort it while a dial thread
    // is still adding.
    std::vector<CString> Dials()
    {
        std::lock_guard<std::mutex> lock(dialMutex);
        return dials;
    }

    ScriptedUiServices ui;
    CGravikDoc doc;
    FakeInstrumentLink link;
    std::unique_ptr<CRealTimeController> controller;
    // The fixture builds the page at 100 s; the fault popup's first two seconds are counted from
    // there.
    double now = 100; // s
    std::mutex dialMutex;
    std::vector<CString> dials;
};

// Until the serial number arrives, only the Identify is sent. The reply then releases the rest of
// the commands in one go.
TEST_F(RealTimeControllerTest, HandshakeSendsTheConnectionCommandsInOrderOnce)
{
    controller->Initialize("PID", false);
    ASSERT_EQ(link.Commands(), (std::vector<Sent> { { QUEL_CMD_IDENTIFY, 0x40, 0, {} } }));
    const size_t before = link.sent.size();
    link.Deliver(QUEL_TYPE_IDENTIFY_REPLY, 0, Bytes(EncodeIdentifyReply("PGX-10417")));
    // Both channels are told the link is up before anything is requested from them, and the log
    // download comes last. Control 0x40 addresses the PID side and 0x60, with the ECD bit added,
    // the ECD side.
    const std::vector<Sent> expected = {
        { QUEL_CMD_LINK_UP, 0x40, 1, {} },
        { QUEL_CMD_LINK_UP, 0x60, 1, {} },
        { QUEL_CMD_REQUEST, 0x40, 8, {} },
        { QUEL_CMD_REQUEST, 0x40, 2, {} },
        { QUEL_CMD_REQUEST, 0x60, 8, {} },
        { QUEL_CMD_REQUEST, 0x60, 2, {} },
        { QUEL_CMD_LOG_DOWNLOAD, 0x40, 0, {} },
    };
    EXPECT_EQ(link.Commands(before), expected);
    EXPECT_TRUE(controller->IsConnected());
    EXPECT_EQ(controller->GetSerialNumber(), "PGX-10417");
    EXPECT_EQ(doc.GetInstrumentSerial(), "PGX-10417");
    // The hand-shake offers the two ECD views before any ECD status has come; a status record
    // without an ECD takes them away again.
    EXPECT_EQ(controller->GetGraphViews(), (std::vector<CString> { "TVOC", "PID", "ECD", "ECD and PID" }));

    // A second reply while connected does nothing.
    const size_t after = link.sent.size();
    link.Deliver(QUEL_TYPE_IDENTIFY_REPLY, 0, Bytes(EncodeIdentifyReply("PGX-10417")));
    EXPECT_EQ(link.sent.size(), after);
}

// One watchdog period is 17 ticks. Initialize sends the first Identify, 16 ticks add nothing, the
// 17th sends the second, and 34 more ticks are two periods, which makes four. Since the link was
// never up, none of these periods may report a loss.
TEST_F(RealTimeControllerTest, WatchdogNeverReportsALinkThatNeverCameUp)
{
    controller->Initialize("PID", false);
    for (int tick = 0; tick < 16; ++tick)
        controller->Tick();
    EXPECT_EQ(link.CountOf(QUEL_CMD_IDENTIFY), 1u);
    controller->Tick();
    EXPECT_EQ(link.CountOf(QUEL_CMD_IDENTIFY), 2u);
    for (int tick = 0; tick < 34; ++tick)
        controller->Tick();
    EXPECT_EQ(link.CountOf(QUEL_CMD_IDENTIFY), 4u);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RealTimeControllerTest, LostLinkIsShownOnceAndTheIdentifySurvivesTheAbort)
{
    Connect();
    link.activity = 1;
    for (int tick = 0; tick < 17; ++tick)
        controller->Tick();
    EXPECT_TRUE(controller->IsConnected()); // packets came: nothing happens
    // Three silent periods follow. The first one drops the connection; the other two only repeat
    // the Identify, so there is still one message and one abort.
    link.activity = 0;
    for (int tick = 0; tick < 17 * 3; ++tick)
        controller->Tick();
    EXPECT_FALSE(controller->IsConnected());
    // IsRunning is true after a loss although no status record was delivered in this test; right
    // after Connect it is false.
    EXPECT_TRUE(controller->IsRunning());
    QCoreApplication::processEvents(); // the box opens after the watchdog's tick
    EXPECT_EQ(ui.Texts(), (std::vector<CString> { "Lost connection with instrument!" }));
    EXPECT_EQ(link.aborts, 1);
    // The Identify goes out after the abort, so the abort cannot drop it.
    auto abort = std::find_if(link.sent.begin(), link.sent.end(), [](const Sent& s) { return s.type == -1; });
    // The fake link enters an abort in the same list as the commands, with type -1, so their
    // relative order can be checked. Both asserts must hold before the entry after the abort is
    // read.
    ASSERT_NE(abort, link.sent.end());
    ASSERT_NE(abort + 1, link.sent.end());
    EXPECT_EQ((abort + 1)->type, QUEL_CMD_IDENTIFY);

    // The reply brings the link up again with the full hand-shake.
    link.Deliver(QUEL_TYPE_IDENTIFY_REPLY, 0, Bytes(EncodeIdentifyReply("PGX-1")));
    EXPECT_TRUE(controller->IsConnected());
    // Each hand-shake sends one link-up per channel, so two hand-shakes make four.
    EXPECT_EQ(link.CountOf(QUEL_CMD_LINK_UP), 4u);
}

TEST_F(RealTimeControllerTest, TheFirstIdentifyGoesOutWhenThePortOpens)
{
    // The page is made before the port opens, as the main window is.
    link.open = false;
    controller->Initialize("PID", false);
    EXPECT_EQ(link.CountOf(QUEL_CMD_IDENTIFY), 0u) << "nothing is sent into a closed port";
    // The controller reacts to the port opening through the event loop, so the loop has to turn
    // before the command is counted.
    link.Open();
    QCoreApplication::processEvents();
    EXPECT_EQ(link.CountOf(QUEL_CMD_IDENTIFY), 1u);
    link.Deliver(QUEL_TYPE_IDENTIFY_REPLY, 0, Bytes(EncodeIdentifyReply("PGX-1")));
    EXPECT_TRUE(controller->IsConnected());
}

// The port hangs up and reopens while status keeps coming: the instrument at
// the other end may be another one (or the same, restarted), so a new session
// starts and its serial number replaces the old one.
TEST_F(RealTimeControllerTest, AReopenedPortStartsANewSessionWithTheInstrumentThere)
{
    Connect("PGX-1");
    const size_t before = link.sent.size();
    // The fake link is already open here, so a second Open stands for a port that went away and
    // came back. The session ends without the watchdog, and the only command allowed before the
    // new reply is the Identify.
    link.Open();
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->IsConnected());
    EXPECT_EQ(link.Commands(before), (std::vector<Sent> { { QUEL_CMD_IDENTIFY, 0x40, 0, {} } }));
    // Status flowing again keeps the watchdog quiet, and does not stand in
    // for the hand-shake.
    link.activity = 1;
    // A status record is accepted before the hand-shake but does not set the connected state; only
    // an identify reply does.
    Status(false, CStatusRecord());
    EXPECT_FALSE(controller->IsConnected());
    link.Deliver(QUEL_TYPE_IDENTIFY_REPLY, 0, Bytes(EncodeIdentifyReply("PGX-2")));
    EXPECT_TRUE(controller->IsConnected());
    EXPECT_EQ(controller->GetSerialNumber(), "PGX-2");
    EXPECT_EQ(doc.GetInstrumentSerial(), "PGX-2");
    EXPECT_EQ(link.CountOf(QUEL_CMD_LINK_UP), 4u) << "the hand-shake again";
    EXPECT_EQ(link.CountOf(QUEL_CMD_LOG_DOWNLOAD), 2u) << "and the log download";
    EXPECT_TRUE(ui.messages.empty());
}

// A modal box waits for a person: the "Lost connection" box must not hold up
// the watchdog, whose repeated Identify brings the instrument back.
TEST_F(RealTimeControllerTest, TheLostConnectionBoxDoesNotStopTheWatchdog)
{
    Connect();
    QTimer ticker; // the watchdog's timer, fast
    QObject::connect(&ticker, &QTimer::timeout, controller.get(), &CRealTimeController::Tick);
    size_t identifiesWhileShown = 0;
    bool connectedWhileShown = false;
    // Runs while the message box is up, in place of a person reading it. It shows that ticks still
    // send Identify and that a reply is still taken, before the box has returned.
    ui.whileShown = [&](const CString&) {
        // The box's own event loop, as the modal box runs it.
        const size_t at = link.CountOf(QUEL_CMD_IDENTIFY);
        // The ticker fires about every millisecond, so 300 ms leave ample room for the 17 ticks
        // that one more Identify needs.
        RunFor(300);
        identifiesWhileShown = link.CountOf(QUEL_CMD_IDENTIFY) - at;
        link.Deliver(QUEL_TYPE_IDENTIFY_REPLY, 0, Bytes(EncodeIdentifyReply("PGX-1")));
        connectedWhileShown = controller->IsConnected();
    };
    // link.activity was never set, so every period is silent and the loss is reported after the
    // first 17 ticks. The wait has a limit, so a box that never opens fails the test instead of
    // hanging it.
    ticker.start(1);
    ASSERT_TRUE(WaitFor([&] { return !ui.messages.empty(); }, 5000));
    ticker.stop();
    EXPECT_GT(identifiesWhileShown, 0u);
    EXPECT_TRUE(connectedWhileShown);
    EXPECT_EQ(ui.messages.size(), 1u);
}

// The two records differ in pressure, state and detectorOn, so reading one channel's record for
// the other would show up in at least one check.
TEST_F(RealTimeControllerTest, EachChannelsStatusIsReadFromItsOwnRecord)
{
    Connect();
    CStatusRecord pid;
    pid.pressure = 1234;
    pid.state = kStateRunning;
    pid.column = 1;
    CStatusRecord ecd;
    // Without this the ECD status would say that no ECD is fitted, and the ECD views would be
    // removed.
    ecd.ecdFitted = 1;
    ecd.pressure = 999;
    ecd.state = kStateDetectorOff;
    ecd.detectorOn = 1;
    // Both arrive before either notification is handled.
    Status(false, pid, true);
    Status(true, ecd, true);
    // Both notifications are still queued; running the loop handles them only now, when both
    // records have arrived. A buffer shared by the channels would give 999 for both pressures.
    RunFor(20);
    EXPECT_EQ(controller->GetLastStatus(false).pressure, 1234);
    EXPECT_EQ(controller->GetLastStatus(true).pressure, 999);
    EXPECT_TRUE(controller->IsRunning());
    EXPECT_EQ(controller->GetStartStopText(), "Stop");
    EXPECT_EQ(controller->GetCurrentColumn(), 1);
    EXPECT_TRUE(controller->IsPidOn());
    // The state says the detector is off while detectorOn is 1, and the two outputs follow
    // different fields: IsEcdOn goes by the state, the panel text by detectorOn.
    EXPECT_FALSE(controller->IsEcdOn());
    EXPECT_EQ(controller->GetTexts().Get(CStatusPanelTexts::EcdStatus), "^ON");
}

TEST_F(RealTimeControllerTest, PartialRecordsAreNotActedOn)
{
    Connect();
    CStatusRecord pid;
    pid.state = kStateRunning;
    const std::vector<uint8_t> bytes = Bytes(pid.Encode());
    // The first packet of a record split in two, without its last.
    std::vector<uint8_t> first(bytes.begin(), bytes.begin() + 40);
    // Writes straight into the buffer the controller registered for status records, because
    // Deliver would send the record through to its last packet.
    auto& reg = link.registrations[QUEL_TYPE_STATUS];
    std::copy(first.begin(), first.end(), reg.buffer2);
    CPacketEvent partial(QUEL_MSG_STATUS, 0x00, 40);
    // sendEvent calls the receiver before it returns, so the check below needs no event loop. The
    // bytes are those of a running state, but the record must not be used until its last packet
    // has come.
    QCoreApplication::sendEvent(reg.receiver, &partial);
    EXPECT_FALSE(controller->IsRunning());
    // The same record in 40-byte packets, this time complete, shows that the earlier part did not
    // spoil the assembly.
    link.Deliver(QUEL_TYPE_STATUS, 0, bytes, 40);
    EXPECT_TRUE(controller->IsRunning());
}

TEST_F(RealTimeControllerTest, EcdStatusWithoutEcdRemovesTheEcdViews)
{
    Connect();
    // The view can be chosen because the hand-shake has offered it. When the status then denies
    // the ECD, a selected view that no longer exists must not stay current, so the page goes to
    // PID.
    controller->SelectGraphView("ECD");
    EXPECT_EQ(controller->GetGraphView(), "ECD");
    CStatusRecord ecd; // byte 2 = 0: no ECD
    Status(true, ecd);
    EXPECT_FALSE(controller->IsEcdPresent());
    EXPECT_EQ(doc.GetInstrumentHasECD(), 0);
    EXPECT_EQ(controller->GetGraphViews(), (std::vector<CString> { "TVOC", "PID" }));
    EXPECT_EQ(controller->GetGraphView(), "PID");
}

// The saved view is applied at start, before a hand-shake, when only TVOC and PID are on offer. A
// saved ECD view therefore cannot be restored and PID is taken.
TEST_F(RealTimeControllerTest, StoredEcdViewFallsBackToPidAtStart)
{
    controller->Initialize("ECD and PID", false);
    EXPECT_EQ(controller->GetGraphView(), "PID");
    EXPECT_EQ(controller->GetGraphViews(), (std::vector<CString> { "TVOC", "PID" }));
}

TEST_F(RealTimeControllerTest, FaultPopupCyclesThroughSteadyFaultsAtMostEveryTwoSeconds)
{
    Connect();
    doc.SetDialOnFault(true);
    doc.SetAlarmPhoneNumber("5551234");
    CStatusRecord pid;
    // Two faults, bit 0 and bit 2, give the popup two texts to alternate between.
    pid.faults = 0x05;
    struct Step
    {
        double at;
        bool open;
        const char* text;
    };
    // The text moves on only when more than two seconds have passed since the last change: 104 is
    // 1 s after 103 and keeps the text, 105.5 is 2.5 s after it and moves to the oven fault, 108
    // wraps round to the first, and 111 moves on again.
    const Step steps[] = {
        { 101, false, "" }, // within 2 s of the page's creation
        { 103, true, "Ambient temperature error." },
        { 104, true, "Ambient temperature error." },
        { 105.5, true, "Oven temperature error." },
        { 108, true, "Ambient temperature error." },
        { 111, true, "Oven temperature error." },
    };
    for (const Step& s : steps) {
        now = s.at;
        Status(false, pid);
        EXPECT_EQ(controller->IsFaultPopupOpen(), s.open) << s.at;
        EXPECT_EQ(controller->GetFaultPopupText(), s.text) << s.at;
    }
    // A closed popup stays closed for faults already notified...
    controller->CloseFaultPopup();
    now = 115;
    Status(false, pid);
    EXPECT_FALSE(controller->IsFaultPopupOpen());
    // ...and opens for a new one.
    pid.faults = 0x15;
    now = 118;
    Status(false, pid);
    EXPECT_TRUE(controller->IsFaultPopupOpen());
    // No faults: closed.
    pid.faults = 0;
    // Only 1 s after the popup opened: closing it when the faults clear does not wait for the
    // two-second gap.
    now = 119;
    Status(false, pid);
    EXPECT_FALSE(controller->IsFaultPopupOpen());
    // One fault dial per connection, with the text of the first step.
    ASSERT_TRUE(WaitFor([&] { return controller->Dialer().GetActiveCount() == 0; }, 5000));
    EXPECT_EQ(Dials(), (std::vector<CString> { "5551234:Ambient temperature error." }));
}

// One fault dial per fault episode: none before the hand-shake (status comes
// before it), none again when the same instrument comes back with its faults
// still there; a new one after the faults cleared, or from another instrument.
TEST_F(RealTimeControllerTest, OneFaultDialPerFaultEpisode)
{
    doc.SetDialOnFault(true);
    doc.SetAlarmPhoneNumber("5551234");
    CStatusRecord faulty;
    faulty.faults = 0x01;
    // The calls are 3 s apart, more than the popup's two-second gap, so a missing dial cannot be
    // put down to the gap.
    auto statusAt = [&](double at, const CStatusRecord& status) {
        now = at;
        Status(false, status);
    };
    // The events must be handled between opening and reply. Until the old session has ended the
    // controller still counts as connected, and a reply in that state is ignored.
    auto reconnect = [&](const CString& serial) {
        link.Open();
        QCoreApplication::processEvents();
        link.Deliver(QUEL_TYPE_IDENTIFY_REPLY, 0, Bytes(EncodeIdentifyReply(serial)));
    };
    // Waits for the dial threads to finish before counting, so a call still on its way is not
    // missed.
    auto dialsMade = [&] {
        WaitFor([&] { return controller->Dialer().GetActiveCount() == 0; }, 5000);
        return Dials().size();
    };
    controller->Initialize("PID", false);
    statusAt(103, faulty); // before the hand-shake: the popup, no dial
    statusAt(106, faulty);
    EXPECT_TRUE(controller->IsFaultPopupOpen());
    EXPECT_EQ(dialsMade(), 0u);
    link.Deliver(QUEL_TYPE_IDENTIFY_REPLY, 0, Bytes(EncodeIdentifyReply("PGX-1")));
    // The fault is older than the hand-shake but has not been dialed yet, so the first connected
    // status makes the call and the second, at 112, does not repeat it.
    statusAt(109, faulty);
    statusAt(112, faulty);
    EXPECT_EQ(dialsMade(), 1u);

    reconnect("PGX-1"); // the same instrument, its fault still there
    statusAt(115, faulty);
    EXPECT_EQ(dialsMade(), 1u);

    // Sent while still connected, so the faults are seen to clear. That makes the same fault from
    // the same instrument at 121 a new episode, whereas the reconnect before it was not.
    statusAt(118, CStatusRecord()); // the fault clears: the episode ends
    reconnect("PGX-1");
    statusAt(121, faulty);
    EXPECT_EQ(dialsMade(), 2u);

    // The fault did not clear this time; the changed serial number alone allows the third call.
    reconnect("PGX-2"); // another instrument with a fault
    statusAt(124, faulty);
    EXPECT_EQ(dialsMade(), 3u);
}

// The record is delivered piece by piece, each with the byte offset where the last one ended: the
// header up to 38, then 200 bytes up to 238, then the rest. The stop time has to grow with each
// batch, without waiting for the whole record.
TEST_F(RealTimeControllerTest, LiveSamplesGrowTheChromatogramAndTheProgress)
{
    Connect();
    CSampleRecord record;
    record.maxIndex = 600;
    for (int i = 0; i < 300; ++i)
        record.samples.push_back(static_cast<int16_t>(100 + i));
    const std::vector<uint8_t> all = record.Encode();
    int paths = 0;
    QObject::connect(controller.get(), &CRealTimeController::PagePathCleared, [&] { ++paths; });
    // The header alone, then the samples in two batches, as the instrument sends them.
    link.Deliver(QUEL_TYPE_LIVE_SAMPLES, 0, std::vector<uint8_t>(all.begin(), all.begin() + 38));
    const float headerStop = doc.GetPIDAnalysis().GetStopTime();
    link.Deliver(QUEL_TYPE_LIVE_SAMPLES, 0, std::vector<uint8_t>(all.begin() + 38, all.begin() + 38 + 200), 512, 38);
    const float firstStop = doc.GetPIDAnalysis().GetStopTime();
    EXPECT_GT(firstStop, headerStop);
    link.Deliver(QUEL_TYPE_LIVE_SAMPLES, 0, std::vector<uint8_t>(all.begin() + 238, all.end()), 512, 238);
    EXPECT_GT(doc.GetPIDAnalysis().GetStopTime(), firstStop);
    EXPECT_GT(paths, 0);
    // The maximum time is the divisor below, so the test must stop here if it is zero.
    ASSERT_GT(doc.GetPIDAnalysis().GetMaxTime(), 0.0f);
    // Progress is the stop time as a percentage of the maximum time, cut to a whole number and not
    // rounded.
    EXPECT_EQ(controller->GetProgress(),
        static_cast<int>(doc.GetPIDAnalysis().GetStopTime() / doc.GetPIDAnalysis().GetMaxTime() * 100));
    // The label shows the maximum time rounded up to a full second, in a field six wide.
    EXPECT_EQ(controller->GetTimeLabel(),
        QuelFormat("%6.0f sec", std::ceil(static_cast<double>(doc.GetPIDAnalysis().GetMaxTime()))));
    // The ECD chromatogram is untouched.
    EXPECT_LT(doc.GetECDAnalysis().GetStopTime(), 1.0f);
}

// Builds a run of three peaks: Benzene without an alarm, then the two named ones with status 0x01.
// With the quiet peak in front, a dial that took the first peak instead of the first alarm would
// name Benzene.
CChromatogram AlarmRun(const char* first, const char* second)
{
    CChromatogram chrom;
    chrom.SetDetector(1);
    for (const char* name : { "Benzene", first, second }) {
        CPeak peak;
        peak.SetName(name);
        // The count is read before the peak is added, so the times come out as 30, 40 and 50.
        peak.SetRetentionTime(30.0f + 10 * chrom.GetPeakCount());
        peak.SetStatus(std::string(name) == "Benzene" ? 0 : 0x01);
        peak.SetConcentration(1.5f);
        chrom.AddPeak(peak);
    }
    return chrom;
}

// Each analysis record makes one call, named after its first peak in alarm: Toluene and Styrene
// are expected, Xylene and Hexane are not. Packets of 300 bytes make the record arrive in parts.
TEST_F(RealTimeControllerTest, AnalysisRecordsFillTheResultsAndDialTheirFirstAlarm)
{
    Connect();
    doc.SetDialOnAlarm(true);
    doc.SetAlarmPhoneNumber("5550000");
    doc.SetAlarmPortName("COM3");
    const size_t downloads = link.CountOf(QUEL_CMD_LOG_DOWNLOAD);
    link.Deliver(QUEL_TYPE_ANALYSIS, 0, Bytes(EncodeAnalysisRecord(AlarmRun("Toluene", "Xylene"), true)), 300);
    EXPECT_EQ(link.CountOf(QUEL_CMD_LOG_DOWNLOAD), downloads + 1); // flags bit 3
    ASSERT_EQ(controller->GetResults().GetCount(), 3);
    EXPECT_EQ(controller->GetResults().Entries()[1].name, "Toluene");
    EXPECT_EQ(CResultsList::CellText(controller->GetResults().Entries()[1], 7), "ALARM");
    // The instrument's name on the stored analysis is the serial number from the hand-shake;
    // AlarmRun sets none.
    EXPECT_EQ(doc.GetPIDAnalysis().GetInstrument(), "PGX-1");
    link.Deliver(QUEL_TYPE_ANALYSIS, 0, Bytes(EncodeAnalysisRecord(AlarmRun("Styrene", "Hexane"), false)), 300);
    ASSERT_TRUE(WaitFor([&] { return controller->Dialer().GetActiveCount() == 0; }, 5000));
    // Each dial runs on a thread of its own: they may end in either order.
    std::vector<CString> made = Dials();
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<CString> { "5550000:Orvane Alarm Styrene", "5550000:Orvane Alarm Toluene" }));
}

// The run has two alarms and dialing is switched on, so the phone number left unset is the only
// thing that holds the call back.
TEST_F(RealTimeControllerTest, NoAlarmDialWithoutANumber)
{
    Connect();
    doc.SetDialOnAlarm(true);
    link.Deliver(QUEL_TYPE_ANALYSIS, 0, Bytes(EncodeAnalysisRecord(AlarmRun("Toluene", "Xylene"), false)));
    EXPECT_EQ(controller->Dialer().GetActiveCount(), 0);
    EXPECT_TRUE(Dials().empty());
}

// Walks the button through its cases in order: not connected, a fault that does not matter, a
// fault that asks, and a stop. Each step builds on the state the one before it left.
TEST_F(RealTimeControllerTest, StartStopButtonAsksAsTheFaultsRequire)
{
    controller->Initialize("PID", false);
    controller->OnStartStopButton();
    EXPECT_EQ(ui.Texts(), (std::vector<CString> { "Not communicating with instrument!" }));
    link.Deliver(QUEL_TYPE_IDENTIFY_REPLY, 0, Bytes(EncodeIdentifyReply("PGX-1")));

    CStatusRecord pid;
    pid.column = 2; // the instrument reports C; the first start still uses A
    // A calibration fault alone must not raise the question; the pressure fault further down does.
    pid.faults = kFaultCalibration;
    Status(false, pid);
    ui.messages.clear();
    controller->OnStartStopButton();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(link.sent.back(), (Sent { QUEL_CMD_START, 0x40, 0, {} }));
    // Starting uses up the chosen column. From then on the checked column is the one the
    // instrument reports, here 2.
    EXPECT_EQ(controller->GetNextColumn(), CRealTimeController::kNoColumn);
    EXPECT_TRUE(controller->IsColumnChecked(2));

    pid.faults = kFaultPressure;
    Status(false, pid);
    // The No is used by the next question only. A refused start sends nothing.
    ui.answers = { IUiServices::IdNo };
    const size_t before = link.sent.size();
    controller->OnStartStopButton();
    EXPECT_EQ(ui.Texts(), (std::vector<CString> { "Faults exists that may affect the analysis. Start anyway?" }));
    EXPECT_EQ(link.sent.size(), before);

    controller->OnColumn(kColumnTVOC);
    EXPECT_TRUE(controller->IsColumnChecked(3));
    controller->OnStartStopButton(); // answered Yes
    // The column picked by hand goes out as the start argument: 3 is TVOC, although the status
    // still reports 2.
    EXPECT_EQ(link.sent.back(), (Sent { QUEL_CMD_START, 0x40, 3, {} }));

    // A TVOC run counts as running too, so the button now stops. The pressure fault is still set,
    // yet only the stop question is asked.
    pid.state = kStateRunningTvoc;
    Status(false, pid);
    ui.messages.clear();
    ui.answers = { IUiServices::IdYes };
    controller->OnStartStopButton();
    EXPECT_EQ(ui.Texts(), (std::vector<CString> { "Are you sure you want to stop the analysis?" }));
    EXPECT_EQ(link.sent.back(), (Sent { QUEL_CMD_STOP, 0x40, 0, {} }));
}

// The view decides which channels are calibrated: ECD sends 0x60, PID 0x40, and the combined view
// both, ECD first. TVOC calibrates nothing but still asks for the log, and that request goes to
// 0x40 in all four cases.
TEST_F(RealTimeControllerTest, CalibrateSendsByGraphViewThenDownloadsTheLog)
{
    Connect();
    struct Case
    {
        const char* view;
        std::vector<Sent> sent;
    };
    const Case cases[] = {
        { "PID", { { QUEL_CMD_CALIBRATE, 0x40, 0, {} }, { QUEL_CMD_LOG_DOWNLOAD, 0x40, 0, {} } } },
        { "ECD", { { QUEL_CMD_CALIBRATE, 0x60, 0, {} }, { QUEL_CMD_LOG_DOWNLOAD, 0x40, 0, {} } } },
        { "ECD and PID",
            { { QUEL_CMD_CALIBRATE, 0x60, 0, {} }, { QUEL_CMD_CALIBRATE, 0x40, 0, {} },
                { QUEL_CMD_LOG_DOWNLOAD, 0x40, 0, {} } } },
        { "TVOC", { { QUEL_CMD_LOG_DOWNLOAD, 0x40, 0, {} } } },
    };
    for (const Case& c : cases) {
        controller->SelectGraphView(c.view);
        // Taken after the view is selected, so only what OnCalibrate sends is compared.
        const size_t before = link.sent.size();
        controller->OnCalibrate();
        EXPECT_EQ(link.Commands(before), c.sent) << c.view;
    }
}

TEST_F(RealTimeControllerTest, SetupRecordShowsWholeMinutesAndSendsTheReplyBack)
{
    Connect();
    CSetupRecord record;
    // The record counts in tenths of a minute and the editor in whole minutes: 25 is shown as 2
    // and goes back as 20, so the half minute is lost even when nothing is edited.
    record.SetDelay(25);
    record.SetRunCount(7);
    record.SetAutoCycle(1);
    record.SetTag("SITE-4");
    std::vector<CSetupValues> shown;
    // Stands in for the setup dialog: it keeps what it was shown and returns 1 to accept.
    // Returning 0, as further down, cancels.
    controller->SetSetupEditor([&](CSetupValues& values) {
        shown.push_back(values);
        return 1;
    });
    // Not asked for: ignored.
    link.Deliver(QUEL_TYPE_SETUP, 0, Bytes(record.Bytes()));
    EXPECT_TRUE(shown.empty());

    controller->OnSetup();
    EXPECT_EQ(link.sent.back(), (Sent { QUEL_CMD_REQUEST, 0x40, 7, {} }));
    // This time OnSetup has asked for the record, so it is shown. It comes in packets of up to 100
    // bytes, and the editor must open once, not once per packet.
    link.Deliver(QUEL_TYPE_SETUP, 0, Bytes(record.Bytes()), 100);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].delayMinutes, 2);
    EXPECT_EQ(shown[0].runs, 7);
    EXPECT_TRUE(shown[0].autoCycle);
    EXPECT_EQ(shown[0].tag, "SITE-4");
    // A reference into link.sent, so it must not be used after another command is added; the next
    // OnSetup comes after its last use.
    const Sent& reply = link.sent.back();
    ASSERT_EQ(reply.type, QUEL_TYPE_SETUP);
    ASSERT_EQ(reply.data.size(), kSetupRecordSize);
    CSetupRecord back;
    CSetupRecord::Decode(reply.data.data(), reply.data.size(), back);
    EXPECT_EQ(back.GetDelay(), 20u);
    EXPECT_EQ(back.Bytes()[14], 0xFF);
    EXPECT_EQ(back.Bytes()[18], 0xFF);
    EXPECT_EQ(back.Bytes()[6], 0);

    // Cancel sends nothing.
    controller->SetSetupEditor([](CSetupValues&) { return 0; });
    controller->OnSetup();
    // Taken after OnSetup, so the request itself is not mistaken for a reply to the cancelled
    // dialog.
    const size_t before = link.sent.size();
    link.Deliver(QUEL_TYPE_SETUP, 0, Bytes(record.Bytes()));
    EXPECT_EQ(link.sent.size(), before);
}

// The toggle sends the opposite of the last known state, to the detector's own channel: the ECD is
// on after its status, so 0 goes to 0x60, while the PID has sent no status and counts as off, so 1
// goes to 0x40.
TEST_F(RealTimeControllerTest, DetectorPowerTogglesAndSends)
{
    Connect();
    CStatusRecord ecd;
    ecd.ecdFitted = 1;
    Status(true, ecd); // ECD on
    controller->OnToggleEcd();
    EXPECT_EQ(link.sent.back(), (Sent { QUEL_CMD_POWER, 0x60, 0, {} }));
    controller->OnTogglePid(); // PID was off before any status
    EXPECT_EQ(link.sent.back(), (Sent { QUEL_CMD_POWER, 0x40, 1, {} }));
}

} // namespace
