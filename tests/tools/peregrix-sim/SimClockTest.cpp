// The simulated instrument without a line: its clock, set by a setup record
// and then running with instrument time, and the channel field of its runs.

#include "peregrix-sim/SimInstrument.h"

#include "link/protocol/AnalysisRecord.h"
#include "link/protocol/MethodRecord.h"
#include "link/protocol/SetupRecord.h"
#include "quelio/PacketTypes.h"

#include <gtest/gtest.h>

TEST(SimInstrumentClock, RunsFromTheSetupRecordAtTheInstrumentSpeed)
{
    CSimOptions options;
    options.speed = 10;
    options.logEntries = 0;
    CSimInstrument instrument(options);
    std::vector<CSimRecord> setups;
    instrument.SetSender([&](CSimRecord record) {
        if (record.type == QUEL_TYPE_SETUP)
            setups.push_back(std::move(record));
    });
    instrument.Advance(0);

    CSetupRecord setup;
    setup.SetClock(CQuelTime(2030, 6, 1, 8, 0, 0));
    instrument.OnPacket(QUEL_TYPE_SETUP, QUEL_CONTROL_LAST, 0, setup.Bytes().data(), setup.Bytes().size());
    EXPECT_EQ(instrument.GetClock(), CQuelTime(2030, 6, 1, 8, 0, 0));

    // A minute and a half of real time is a quarter of an hour at speed 10,
    // across midnight of the month's end too.
    instrument.Advance(90000);
    EXPECT_EQ(instrument.GetClock(), CQuelTime(2030, 6, 1, 8, 15, 0));
    setup.SetClock(CQuelTime(2030, 6, 30, 23, 59, 0));
    instrument.OnPacket(QUEL_TYPE_SETUP, QUEL_CONTROL_LAST, 0, setup.Bytes().data(), setup.Bytes().size());
    instrument.Advance(96000);
    EXPECT_EQ(instrument.GetClock(), CQuelTime(2030, 7, 1, 0, 0, 0));

    // The setup record sent on request shows the running clock.
    instrument.OnPacket(QUEL_CMD_REQUEST, QUEL_CONTROL_PID, kRequestSetup, nullptr, 0);
    ASSERT_EQ(setups.size(), 1u);
    CSetupRecord sent;
    ASSERT_EQ(CSetupRecord::Decode(setups[0].data.data(), setups[0].data.size(), sent), 1);
    EXPECT_EQ(sent.GetClock(), CQuelTime(2030, 7, 1, 0, 0, 0));
}

// The analysis channel field of a run: 0 for a sample run on either detector,
// 2 when the column's method injects by syringe; the log entry of a
// calibration is marked 1.
TEST(SimInstrumentRuns, ChannelFieldSaysSampleSyringeOrCalibration)
{
    CSimOptions options;
    options.speed = 1000;
    CSimInstrument instrument(options);
    std::vector<CChromatogram> analyses;
    instrument.SetSender([&](CSimRecord record) {
        if (record.type != QUEL_TYPE_ANALYSIS)
            return;
        CChromatogram c;
        DecodeAnalysisRecord(record.data.data(), record.data.size(), c);
        analyses.push_back(c);
    });
    int64_t now = 0;
    auto run = [&](int column) {
        analyses.clear();
        instrument.OnPacket(QUEL_CMD_START, QUEL_CONTROL_PID, static_cast<uint16_t>(column), nullptr, 0);
        for (int i = 0; i < 1000 && analyses.size() < 2; ++i)
            instrument.Advance(now += 10);
        EXPECT_EQ(analyses.size(), 2u) << "column " << column;
    };
    run(kColumnA);
    for (const CChromatogram& c : analyses)
        EXPECT_EQ(c.GetChannel(), 0) << (c.IsPID() ? "PID" : "ECD");

    CMethod syringe = instrument.GetMethod(kColumnB);
    syringe.SetInjectMethod(kInjectSyringe);
    const MethodRecordBytes bytes = EncodeMethodRecord(syringe);
    instrument.OnPacket(QUEL_TYPE_METHOD, QUEL_CONTROL_LAST, static_cast<uint16_t>(kColumnB * kMethodRecordSize),
        bytes.data(), bytes.size());
    run(kColumnB);
    for (const CChromatogram& c : analyses)
        EXPECT_EQ(c.GetChannel(), 2) << (c.IsPID() ? "PID" : "ECD");

    instrument.OnPacket(QUEL_CMD_CALIBRATE, QUEL_CONTROL_PID, 0, nullptr, 0);
    CChromatogram calibration;
    const auto& entry = instrument.GetLog().back();
    DecodeAnalysisRecord(entry.analysis.data(), entry.analysis.size(), calibration);
    EXPECT_EQ(calibration.GetChannel(), 1);
}
