// The simulated instrument's clock, without a line: set by a setup record,
// then running with instrument time.

#include "peregrix-sim/SimInstrument.h"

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
