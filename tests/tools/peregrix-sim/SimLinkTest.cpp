// The simulated instrument through the real link: hand-shake, status records,
// a run with its growing live record and final analysis record, the assay
// transfer, setup record, keypad and display, TVOC, calibration and the modem.

#include "SimLinkFixture.h"

#include "integrator/Integrate.h"
#include "link/protocol/AnalysisRecord.h"
#include "link/protocol/AssayRecords.h"
#include "link/protocol/DisplayImage.h"
#include "link/protocol/IdentifyReply.h"
#include "link/protocol/IntMethodRecord.h"
#include "link/protocol/MethodRecord.h"
#include "link/protocol/SampleRecord.h"
#include "link/protocol/SetupRecord.h"
#include "link/protocol/StatusRecord.h"
#include "link/protocol/VocRecord.h"

#include "TempDir.h"
#include "data/Chromatogram.h"
#include "data/VOCAnalysis.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Shared starting point for the tests below. The speed shortens the simulated runs so that the
// waits can stay at a few seconds; a test that needs a slower run or other hardware changes its
// own copy before calling Open.
CSimOptions FastOptions()
{
    CSimOptions o;
    o.serial = "PGX-TEST-0001";
    o.speed = 30; // a 60 s run takes 2 s
    o.statusIntervalMs = 200;
    o.verbose = true;
    return o;
}

TEST_F(SimLink, HandShakeInOrderThenRecordsAnswerRequests)
{
    TempDir dir;
    CSimOptions options = FastOptions();
    options.link = dir.File("peregrix");
    Open(options); // the program opens the symbolic link
    ASSERT_TRUE(Identify());
    const SimReceiver::Note reply = receiver.Of(QUEL_MSG_IDENTIFY).front();
    EXPECT_EQ(DecodeIdentifyReply(reply.bytes.data(), reply.bytes.size()), "PGX-TEST-0001");
    EXPECT_EQ(reply.length, static_cast<int>(kIdentifyReplySize));

    // The program's set-up commands after the first reply, in their order.
    events.clear();
    AfxSendPacket(QUEL_CMD_LINK_UP, QUEL_CONTROL_PID, kLinkUpValue);
    AfxSendPacket(QUEL_CMD_LINK_UP, QUEL_CONTROL_ECD, kLinkUpValue);
    AfxSendPacket(QUEL_CMD_REQUEST, QUEL_CONTROL_PID, kRequestConnect);
    AfxSendPacket(QUEL_CMD_REQUEST, QUEL_CONTROL_PID, kRequestAnalysis);
    AfxSendPacket(QUEL_CMD_REQUEST, QUEL_CONTROL_ECD, kRequestConnect);
    AfxSendPacket(QUEL_CMD_REQUEST, QUEL_CONTROL_ECD, kRequestAnalysis);
    AfxSendPacket(QUEL_CMD_LOG_DOWNLOAD, QUEL_CONTROL_PID, 0);
    // The download is the last of the seven commands, so its end message serves as the marker that
    // the six before it have been handled. Comparing the events any earlier could see only part of
    // the list.
    ASSERT_TRUE(WaitFor([&] { return receiver.Count(QUEL_MSG_LOG_END) > 0; }, 5000));
    // One line for each AfxSendPacket call above, in the same order. Control 0x40 is the PID and
    // 0x60 the ECD; values 8 and 2 are the connect and analysis requests.
    const std::vector<std::string> expected = {
        "command 0x88 control 0x40 value 1",
        "command 0x88 control 0x60 value 1",
        "command 0x82 control 0x40 value 8",
        "command 0x82 control 0x40 value 2",
        "command 0x82 control 0x60 value 8",
        "command 0x82 control 0x60 value 2",
        "command 0x8B control 0x40 value 0",
    };
    std::vector<std::string> commands;
    // rfind with position 0 matches only at the start of the string, so this is a prefix test. The
    // sink also collects other kinds of lines, such as "message" and "dialled", which must not
    // enter the comparison.
    for (const std::string& e : events)
        if (e.rfind("command", 0) == 0)
            commands.push_back(e);
    EXPECT_EQ(commands, expected);
    EXPECT_TRUE(sim->Instrument().IsLinkUp(CSimInstrument::kPid));
    EXPECT_TRUE(sim->Instrument().IsLinkUp(CSimInstrument::kEcd));
    // No analysis yet, so the requests for the analysis record go unanswered.
    EXPECT_EQ(receiver.Count(QUEL_MSG_ANALYSIS), 0u);

    // The link goes when the simulator stops; a file that is not a link is never replaced.
    AfxEndCommunications();
    sim->Stop();
    // symlink_status looks at the link itself. A plain exists(path) follows the link, so it would
    // also report false for a link left behind whose target is gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(options.link)));
    {
        // The stream is a temporary, closed at the end of this statement, so the file is on disk
        // with its content before the second simulator tries to start.
        std::ofstream(options.link) << "keep";
    }
    // The same options give the same link path, which is now taken by an ordinary file. Start must
    // refuse with 0 and a reason, and leave the file in place.
    CPeregrixSim other(options);
    std::string error;
    EXPECT_EQ(other.Start(error), 0);
    EXPECT_NE(error.find("not a symbolic link"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(options.link));
}

TEST_F(SimLink, StatusRecordsOfBothChannelsWithTheirControlBytes)
{
    CSimOptions options = FastOptions();
    // Two different faults are raised together to show that they combine as bits: the records
    // below must carry both, as 0x05.
    options.faults = kFaultAmbientTemp | kFaultOvenTemp;
    Open(options);
    ASSERT_TRUE(WaitFor(
        [&] {
            // Counts each channel separately, because a plain total of four could be reached with
            // records from one detector alone.
            int pid = 0, ecd = 0;
            for (const auto& n : receiver.Of(QUEL_MSG_STATUS, true))
                ++((n.control & QUEL_CONTROL_ECD_BIT) ? ecd : pid);
            return pid >= 2 && ecd >= 2;
        },
        5000));
    for (const auto& n : receiver.Of(QUEL_MSG_STATUS, true)) {
        const bool ecd = (n.control & QUEL_CONTROL_ECD_BIT) != 0;
        // The two control bytes differ only in 0x20, the same bit that separates the PID and ECD
        // controls 0x40 and 0x60 of the commands.
        EXPECT_EQ(n.control, ecd ? 0xA0 : 0x80);
        ASSERT_EQ(n.length, static_cast<int>(kStatusRecordSize));
        CStatusRecord s;
        ASSERT_EQ(CStatusRecord::Decode(n.bytes.data(), n.bytes.size(), s), 1);
        EXPECT_EQ(s.faults, 0x05);
        EXPECT_EQ(s.ecdFitted, 1);
        EXPECT_EQ(s.column, 0);
        EXPECT_FALSE(s.IsRunning());
        EXPECT_FALSE(s.IsDetectorPowerOff());
        EXPECT_EQ(s.detectorOn, 1);
        EXPECT_NEAR(s.ColumnTemp(), 40.0, 0.2);
        // The detectors are given different temperatures, so a record sent under the wrong
        // channel's control byte fails here.
        EXPECT_NEAR(s.DetectorTemp(), ecd ? 50.0 : 45.0, 1e-9);
        EXPECT_NEAR(s.Pressure(), 10.0, 1e-9);
        EXPECT_NEAR(s.Battery(), 12.1, 1e-9);
        EXPECT_EQ(s.tuneStatus, 2);
    }

    // Detector power off shows in that channel's state bits.
    AfxSendPacket(QUEL_CMD_POWER, QUEL_CONTROL_ECD, kPowerOff);
    // Remembers how many notes there are already, so that the wait looks only at later ones and a
    // record from before the command cannot satisfy it.
    const size_t seen = receiver.notes.size();
    ASSERT_TRUE(WaitFor(
        [&] {
            for (size_t i = seen; i < receiver.notes.size(); ++i) {
                const auto& n = receiver.notes[i];
                CStatusRecord s;
                // The first ECD record with the power-off state decides the result. If its
                // detectorOn field were still set, the predicate would return false on each pass
                // and the wait would time out, so the state bits and the field have to change
                // together.
                if (n.message == QUEL_MSG_STATUS && (n.control & QUEL_CONTROL_ECD_BIT)
                    && CStatusRecord::Decode(n.bytes.data(), n.bytes.size(), s) && s.IsDetectorPowerOff())
                    return s.detectorOn == 0;
            }
            return false;
        },
        5000));
}

TEST_F(SimLink, WithoutAnEcdTheEcdChannelSaysSo)
{
    CSimOptions options = FastOptions();
    options.ecdFitted = false;
    Open(options);
    ASSERT_TRUE(WaitFor([&] { return receiver.Count(QUEL_MSG_STATUS, true) >= 2; }, 5000));
    // The PID records are passed over. For the ECD channel the raw byte is compared, without going
    // through CStatusRecord::Decode.
    for (const auto& n : receiver.Of(QUEL_MSG_STATUS, true))
        if (n.control & QUEL_CONTROL_ECD_BIT) {
            EXPECT_EQ(n.bytes[2], 0);
        }
}

// A run on column A: the live record of each channel grows packet by packet,
// then the analysis record carries the integrator's peaks identified with the
// held library, the method and the integration method.
TEST_F(SimLink, RunGrowsTheLiveRecordAndEndsWithTheAnalysisRecord)
{
    Open(FastOptions());
    ASSERT_TRUE(Identify());
    AfxSendPacket(QUEL_CMD_START, QUEL_CONTROL_PID, kColumnA);
    // The start command goes out once, with the PID control, but the run produces an analysis
    // record for each detector; hence two.
    ASSERT_TRUE(WaitFor([&] { return receiver.Count(QUEL_MSG_ANALYSIS, true) >= 2; }, 15000));

    for (bool ecd : { false, true }) {
        SCOPED_TRACE(ecd ? "ECD" : "PID");
        std::vector<SimReceiver::Note> live;
        // The masked control is turned into a bool before it is compared with ecd, since the mask
        // itself gives the bit's value and not 1.
        for (const auto& n : receiver.Of(QUEL_MSG_LIVE_SAMPLES))
            if (((n.control & QUEL_CONTROL_ECD_BIT) != 0) == ecd)
                live.push_back(n);
        ASSERT_GE(live.size(), 5u);
        // Each live note holds the record from its beginning, so the lengths must rise strictly.
        // An equal length would mean a packet that added nothing.
        for (size_t i = 1; i < live.size(); ++i)
            EXPECT_GT(live[i].length, live[i - 1].length);
        // The first packet is the header alone: no samples yet.
        EXPECT_EQ(CSampleRecord::LiveSampleCount(live.front().length), 0u);
        // 60 s of column A: 900 time positions, all stored at full rate.
        const SimReceiver::Note& last = live.back();
        // Positions 0 to 900 are 901 samples of two bytes each. Over 60 s that is 15 samples a
        // second.
        EXPECT_EQ(last.length, static_cast<int>(kSampleHeaderSize + 2 * 901));
        CSampleRecord samples;
        ASSERT_EQ(CSampleRecord::DecodeLive(last.bytes.data(), last.bytes.size(), samples), 1);
        EXPECT_EQ(samples.maxIndex, 900);
        EXPECT_EQ(samples.factor, 0.001f);

        std::vector<SimReceiver::Note> analyses;
        for (const auto& n : receiver.Of(QUEL_MSG_ANALYSIS, true))
            if (((n.control & QUEL_CONTROL_ECD_BIT) != 0) == ecd)
                analyses.push_back(n);
        // The wait above counted both channels together; this makes sure that the two records are
        // one for each detector and not two of the same.
        ASSERT_EQ(analyses.size(), 1u);
        const auto& record = analyses.front();
        ASSERT_EQ(record.length, static_cast<int>(kAnalysisRecordSize));
        EXPECT_TRUE(IsLogEntryWaiting(record.bytes.data(), record.bytes.size()));

        CChromatogram got;
        // The chromatogram is put together from two records: the curve comes from the live
        // samples, the run's settings and peaks from the analysis record decoded next.
        samples.ApplyTo(got);
        ASSERT_EQ(DecodeAnalysisRecord(record.bytes.data(), record.bytes.size(), got), 1);
        EXPECT_EQ(got.GetAssayName(), "DEFAULT.APP");
        EXPECT_EQ(got.GetColumn(), 0);
        // The detector number runs opposite to the loop's flag: 0 is the ECD and 1 the PID.
        EXPECT_EQ(got.GetDetector(), ecd ? 0 : 1);
        EXPECT_EQ(got.GetResultNumber(), 1);
        EXPECT_EQ(got.GetChannel(), 0) << "a sample run, on either detector";
        EXPECT_FLOAT_EQ(got.GetAnalysisTime(), 60.0f);
        EXPECT_EQ(got.GetMode(), 1);
        EXPECT_FLOAT_EQ(got.GetAutoSlopeUp(), 0.1f);

        // Every library compound of the column was found, plus the unknowns.
        const auto library = sim->Instrument().GetLibrary(ecd ? CSimInstrument::kEcd : CSimInstrument::kPid, 0);
        ASSERT_FALSE(library.empty());
        for (const CCompoundRecord& c : library) {
            int i = got.FindPeak(c.name);
            ASSERT_GE(i, 0) << c.name;
            // The retention time may be off by 5 percent of the library's value, so a compound
            // expected at 20 s may be found between 19 s and 21 s.
            EXPECT_NEAR(got.PeakAt(i)->GetRetentionTime(), c.retentionTime, c.retentionTime * 0.05);
            EXPECT_GT(got.PeakAt(i)->GetConcentration(), 0.0f);
            // Checks both directions: the alarm bit must be set at or above the compound's alarm
            // level, where equality counts as an alarm, and must be clear below it.
            EXPECT_EQ(
                (got.PeakAt(i)->GetStatus() & CPeak::kAlarm) != 0, got.PeakAt(i)->GetConcentration() >= c.alarmLevel);
        }
        // Strictly greater, so that at least one peak the library does not name has to be present
        // as well.
        EXPECT_GT(got.GetPeakCount(), static_cast<int>(library.size()));

        // The peaks are those the integrator finds in the samples received.
        CChromatogram again;
        samples.ApplyTo(again);
        // The integration settings are taken from the decoded record and not from defaults; with
        // other settings the integrator could find a different set of peaks.
        again.SetIntMethod(got);
        Integrate(again);
        ASSERT_EQ(again.GetPeakCount(), got.GetPeakCount());
        // The tolerance is below the distance between two samples, 60 / 900 = 0.067 s, so a peak
        // shifted by a whole sample fails.
        for (int i = 0; i < got.GetPeakCount(); ++i)
            EXPECT_NEAR(again.PeakAt(i)->GetRetentionTime(), got.PeakAt(i)->GetRetentionTime(), 0.051);
    }

    // The status records said running while the run went.
    bool sawRunning = false;
    for (const auto& n : receiver.Of(QUEL_MSG_STATUS, true)) {
        CStatusRecord s;
        CStatusRecord::Decode(n.bytes.data(), n.bytes.size(), s);
        // One running record from either channel is enough, since the list also holds the idle
        // records from before and after the run.
        sawRunning = sawRunning || (s.state & kStateRunning);
    }
    EXPECT_TRUE(sawRunning);

    // Request 2 now sends the last analysis record again; Calibrate makes a log entry.
    const size_t analyses = receiver.Count(QUEL_MSG_ANALYSIS, true);
    AfxSendPacket(QUEL_CMD_REQUEST, QUEL_CONTROL_PID, kRequestAnalysis);
    ASSERT_TRUE(WaitFor([&] { return receiver.Count(QUEL_MSG_ANALYSIS, true) > analyses; }, 5000));
    const size_t logBefore = sim->Instrument().GetLog().size();
    AfxSendPacket(QUEL_CMD_CALIBRATE, QUEL_CONTROL_PID, 0);
    ASSERT_TRUE(WaitFor([&] { return sim->Instrument().GetLog().size() > logBefore; }, 5000));
    CChromatogram calibrated;
    // The calibrated result is read straight from the instrument's log, not from a record received
    // over the link.
    const auto& entry = sim->Instrument().GetLog().back();
    DecodeAnalysisRecord(entry.analysis.data(), entry.analysis.size(), calibrated);
    const int benzene = calibrated.FindPeak(CString("Benzene"));
    ASSERT_GE(benzene, 0);
    EXPECT_TRUE(calibrated.PeakAt(benzene)->GetStatus() & CPeak::kCalibration);
    EXPECT_FLOAT_EQ(calibrated.PeakAt(benzene)->GetConcentration(), 10.0f);
    EXPECT_EQ(calibrated.GetChannel(), 1) << "a calibration run";
}

TEST_F(SimLink, StopEndsTheRunWithoutAnAnalysisRecord)
{
    CSimOptions options = FastOptions();
    // At 2 instead of 30 the run lasts fifteen times as long, which leaves time for the stop
    // command to arrive while it is still going.
    options.speed = 2;
    Open(options);
    ASSERT_TRUE(Identify());
    AfxSendPacket(QUEL_CMD_START, QUEL_CONTROL_PID, kColumnB);
    ASSERT_TRUE(WaitFor([&] { return sim->Instrument().IsRunning(); }, 5000));
    // The instrument counts columns from 0, so column B is 1.
    EXPECT_EQ(sim->Instrument().GetCurrentColumn(), 1);
    AfxSendPacket(QUEL_CMD_STOP, QUEL_CONTROL_PID, 0);
    ASSERT_TRUE(WaitFor([&] { return !sim->Instrument().IsRunning(); }, 5000));
    // Gives a record that was wrongly sent after the stop time to arrive; checking at once would
    // pass even if one were on its way.
    RunFor(300);
    EXPECT_EQ(receiver.Count(QUEL_MSG_ANALYSIS), 0u);
    EXPECT_EQ(sim->Instrument().GetFinishedRuns(), 0);
}

// The assay records the program sends land in the instrument's tables, and the
// next run identifies with them.
TEST_F(SimLink, HeldAssayIdentifiesTheNextRun)
{
    CSimOptions options = FastOptions();
    // With only the PID fitted, the run is expected to give a PID analysis record, so the wait
    // further down asks for one and not two.
    options.ecdFitted = false;
    Open(options);
    ASSERT_TRUE(Identify());

    // The buffers handed to AfxSendData in this test are static, so the pointers stay valid while
    // the link is still sending and even if an assertion leaves the test early.
    static CAssayHeaderRecord header { "HEXANE.APP", 4464 };
    static auto headerBytes = header.Encode();
    CMethod method;
    method.SetAnalysisTime(40.0f);
    static MethodRecordBytes methods[3];
    for (auto& m : methods)
        m = EncodeMethodRecord(method);
    CIntMethod intMethod;
    intMethod.SetIntDelay(2);
    static IntMethodRecordBytes intMethods[3];
    for (auto& m : intMethods)
        m = EncodeIntMethodRecord(intMethod);
    CCompoundRecord hexane;
    hexane.name = "n-Hexane";
    hexane.retentionTime = 21.5f;
    hexane.window = 4.0f;
    hexane.calibrationConc = 5.0f;
    hexane.pointConc[0] = 5.0f;
    hexane.pointArea[0] = 100.0f;
    // A level far below the compound's calibration concentration of 5.0, so that the alarm bit can
    // be expected without knowing the exact result.
    hexane.alarmLevel = 1.0f; // every run alarms
    static auto hexaneBytes = hexane.Encode();
    // A default record closes the list. The instrument must stop there, which is why the library
    // is expected to hold one compound.
    static auto endBytes = CCompoundRecord().Encode();

    AfxSendData(QUEL_TYPE_ASSAY_HEADER, 0, headerBytes.data(), 0, static_cast<int>(kAssayHeaderSize));
    for (int c = 0; c < 3; ++c) {
        // The third number is the offset in the instrument's table: the records for columns 0, 1
        // and 2 go to 0, 34 and 68.
        AfxSendData(QUEL_TYPE_METHOD, 0, methods[c].data(), c * 34, 34);
        AfxSendData(QUEL_TYPE_INT_METHOD, kDataControlEcd, intMethods[c].data(), c * 34, 34);
        AfxSendData(QUEL_TYPE_INT_METHOD, kDataControlPid, intMethods[c].data(), c * 34, 34);
    }
    // Each column has 2250 bytes, room for 25 records of 90. Offset 1 * 2250 is the first slot of
    // column B, and the closing record goes right behind it, at 2340.
    AfxSendData(QUEL_TYPE_LIBRARY, kDataControlPid, hexaneBytes.data(), 1 * 2250, 90);
    AfxSendData(QUEL_TYPE_LIBRARY, kDataControlPid, endBytes.data(), 1 * 2250 + 90, 90);
    // The checks below read the instrument's tables directly, so everything queued has to be out
    // first.
    ASSERT_TRUE(WaitFor([] { return AfxGetSendStatus() == 0; }, 5000));

    EXPECT_EQ(sim->Instrument().GetAssayHeader().title, "HEXANE.APP");
    EXPECT_EQ(sim->Instrument().GetAssayHeader().assayId, 4464);
    EXPECT_FLOAT_EQ(sim->Instrument().GetMethod(2).GetAnalysisTime(), 40.0f);
    EXPECT_EQ(sim->Instrument().GetIntMethod(CSimInstrument::kPid, 1).GetIntDelay(), 2);
    ASSERT_EQ(sim->Instrument().GetLibrary(CSimInstrument::kPid, 1).size(), 1u);
    EXPECT_EQ(sim->Instrument().GetLibrary(CSimInstrument::kPid, 0).size(), 4u); // column A kept its library

    AfxSendPacket(QUEL_CMD_START, QUEL_CONTROL_PID, kColumnB);
    ASSERT_TRUE(WaitFor([&] { return receiver.Count(QUEL_MSG_ANALYSIS, true) >= 1; }, 10000));
    const auto record = receiver.Of(QUEL_MSG_ANALYSIS, true).front();
    EXPECT_EQ(record.control & QUEL_CONTROL_ECD_BIT, 0);
    CChromatogram got;
    ASSERT_EQ(DecodeAnalysisRecord(record.bytes.data(), record.bytes.size(), got), 1);
    EXPECT_EQ(got.GetAssayName(), "HEXANE.APP");
    EXPECT_EQ(got.GetAssayID(), 4464);
    EXPECT_EQ(got.GetColumn(), 1);
    EXPECT_FLOAT_EQ(got.GetAnalysisTime(), 40.0f);
    EXPECT_EQ(got.GetIntDelay(), 2);
    const int i = got.FindPeak(CString("n-Hexane"));
    ASSERT_GE(i, 0);
    EXPECT_TRUE(got.PeakAt(i)->GetStatus() & CPeak::kAlarm);
    // The library for this column names one compound, so any other name on a peak would mean that
    // the instrument still identifies with its earlier library.
    for (int k = 0; k < got.GetPeakCount(); ++k)
        if (k != i) {
            EXPECT_EQ(got.PeakAt(k)->GetName(), "Unknown");
        }
}

TEST_F(SimLink, SetupRecordRequestAndUpdateSetTheClock)
{
    Open(FastOptions());
    ASSERT_TRUE(Identify());
    AfxSendPacket(QUEL_CMD_REQUEST, QUEL_CONTROL_PID, kRequestSetup);
    ASSERT_TRUE(WaitFor([&] { return receiver.Count(QUEL_MSG_SETUP, true) >= 1; }, 5000));
    const auto note = receiver.Of(QUEL_MSG_SETUP, true).front();
    ASSERT_EQ(note.length, static_cast<int>(kSetupRecordSize));
    // Static because its bytes are passed to AfxSendData below. Starting from the record just
    // received keeps the fields that the test does not set as the instrument sent them.
    static CSetupRecord setup;
    ASSERT_EQ(CSetupRecord::Decode(note.bytes.data(), note.bytes.size(), setup), 1);
    EXPECT_EQ(setup.GetTag(), "FIELD");

    setup.SetTag("WELL 12");
    setup.SetAutoCycle(1);
    setup.SetDelay(20);
    setup.SetRunCount(4);
    setup.PrepareReply(CQuelTime(2030, 6, 1, 8, 0, 0)); // a clock far from the computer's
    AfxSendData(QUEL_TYPE_SETUP, 0, setup.Bytes().data(), 0, static_cast<int>(kSetupRecordSize));
    // The tag is the sign that the new record has been taken over, since the one held before said
    // "FIELD".
    ASSERT_TRUE(WaitFor([&] { return sim->Instrument().GetSetup().GetTag() == "WELL 12"; }, 5000));
    const CSetupRecord& held = sim->Instrument().GetSetup();
    // Compares the whole record, so a change in a field that has no check of its own is noticed
    // too.
    EXPECT_EQ(held.Bytes(), setup.Bytes());
    EXPECT_EQ(held.GetRunCount(), 4u);
    const long long drift
        = sim->Instrument().GetClock().GetTotalSeconds() - CQuelTime(2030, 6, 1, 8, 0, 0).GetTotalSeconds();
    EXPECT_GE(drift, 0);
    // Allows ten real seconds between setting the clock and reading it, which is 300 s on the
    // instrument's clock.
    EXPECT_LE(drift, 10 * 30); // the clock runs 30 times faster here

    // The next run is dated by that clock and carries the tag.
    AfxSendPacket(QUEL_CMD_START, QUEL_CONTROL_PID, kColumnA);
    ASSERT_TRUE(WaitFor([&] { return receiver.Count(QUEL_MSG_ANALYSIS, true) >= 1; }, 10000));
    const auto record = receiver.Of(QUEL_MSG_ANALYSIS, true).front();
    CChromatogram got;
    // Only the header is decoded, as the time and the tag are all that is checked here.
    DecodeAnalysisHeader(record.bytes.data(), record.bytes.size(), got);
    EXPECT_EQ(got.GetTime().GetYear(), 2030);
    EXPECT_EQ(got.GetTag(), "WELL 12");
}

TEST_F(SimLink, KeypadChangesTheDisplayImage)
{
    Open(FastOptions());
    ASSERT_TRUE(Identify());
    // Requests one image and returns the newest. nth is the total received since the test began,
    // so the calls must count up 1, 2, 3; repeating a number would accept an older image.
    auto image = [&](size_t nth) {
        AfxSendPacket(QUEL_CMD_REQUEST, QUEL_CONTROL_PID, kRequestDisplay);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a lambda that returns one. If nothing came, the empty vector makes the callers'
        // checks fail.
        EXPECT_TRUE(WaitFor([&] { return receiver.Count(QUEL_MSG_DISPLAY, true) >= nth; }, 5000));
        auto notes = receiver.Of(QUEL_MSG_DISPLAY, true);
        return notes.empty() ? std::vector<uint8_t>() : notes.back().bytes;
    };
    const std::vector<uint8_t> first = image(1);
    ASSERT_EQ(first.size(), kDisplayImageSize);
    // A blank image would have the right size too, so a minimum of lit bytes is required.
    EXPECT_GT(std::count_if(first.begin(), first.end(), [](uint8_t b) { return b != 0; }), 50);

    AfxSendPacket(QUEL_CMD_KEY, QUEL_CONTROL_PID, kKeyDown);
    const std::vector<uint8_t> second = image(2);
    EXPECT_NE(second, first);

    AfxSendPacket(QUEL_CMD_KEY, QUEL_CONTROL_PID, kKeyOff); // the display goes dark
    const std::vector<uint8_t> dark = image(3);
    // Counting zeros against the full size also fails for an empty or short image, which a search
    // for a lit byte would let through.
    EXPECT_EQ(std::count(dark.begin(), dark.end(), 0), static_cast<long>(kDisplayImageSize));

    // S/S starts a run on the column shown.
    AfxSendPacket(QUEL_CMD_KEY, QUEL_CONTROL_PID, kKeyOff);
    AfxSendPacket(QUEL_CMD_KEY, QUEL_CONTROL_PID, kKeyStartStop);
    ASSERT_TRUE(WaitFor([&] { return sim->Instrument().IsRunning(); }, 5000));
}

TEST_F(SimLink, TvocRunSendsItsRecord)
{
    Open(FastOptions());
    ASSERT_TRUE(Identify());
    AfxSendPacket(QUEL_CMD_START, QUEL_CONTROL_PID, kColumnTVOC);
    ASSERT_TRUE(WaitFor([&] { return receiver.Count(QUEL_MSG_VOC, true) >= 1; }, 10000));
    const auto note = receiver.Of(QUEL_MSG_VOC, true).front();
    ASSERT_EQ(note.length, static_cast<int>(kVocRecordSize));
    CVOCAnalysis voc;
    ASSERT_EQ(DecodeVocRecord(note.bytes.data(), note.bytes.size(), voc), 1);
    EXPECT_GT(voc.GetConcentration(), 0.0f);
    EXPECT_EQ(voc.GetTag(), "FIELD");
    // TVOC has the column number 3, while A and B are 0 and 1.
    EXPECT_EQ(sim->Instrument().GetCurrentColumn(), 3);
    ASSERT_FALSE(sim->Instrument().GetLog().empty());
    EXPECT_TRUE(sim->Instrument().GetLog().back().voc);
    // This run delivers its result in the VOC record alone and sends no live curve.
    EXPECT_EQ(receiver.Count(QUEL_MSG_LIVE_SAMPLES), 0u);
}

TEST_F(SimLink, ModemLogsTheNumberAndTheAlarmMessage)
{
    CSimOptions options = FastOptions();
    options.modemLink = "";
    Open(options);
    std::string error;
    ASSERT_EQ(sim->Modem().Start("", error), 1) << error;
    ASSERT_EQ(AfxAlarmDial(sim->ModemDevicePath().c_str(), "555 0123", "Orvane Alarm Benzene", 9600), 1);
    // Comparing the whole list also proves that the number was dialled once and not repeated.
    EXPECT_EQ(sim->Modem().Dialled(), std::vector<std::string> { "555 0123" });
    EXPECT_EQ(sim->Modem().Messages(), std::vector<std::string> { "Orvane Alarm Benzene" });
    // The modem's lines reach the event sink on this thread.
    EXPECT_TRUE(
        WaitFor([&] { return std::count(events.begin(), events.end(), "message Orvane Alarm Benzene") == 1; }, 2000));
    // Needs no wait of its own: the number is dialled before the message is sent, so its line is
    // there once the message's line has come.
    EXPECT_EQ(std::count(events.begin(), events.end(), "dialled 555 0123"), 1);
}

} // namespace
