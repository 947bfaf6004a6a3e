// Modem operations of the link against an emulated Hayes modem on a
// pseudo-terminal, blocking and asynchronous, and an alarm dial from a worker
// thread.

#include "PtyPair.h"
#include "QtTestSupport.h"

#include "peregrix-sim/SimModemEmulator.h"
#include "quelio/Link.h"
#include "quelio/LinkFrame.h"
#include "quelio/QuelIOSerial.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <future>
#include <thread>

namespace {

class ModemOnLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureQtApp();
        ASSERT_TRUE(pty.IsOpen());
        ASSERT_EQ(AfxBeginCommunications(pty.SlavePath().c_str(), 9600), 1);
    }
    void TearDown() override { AfxEndCommunications(); }

    static CString Status()
    {
        CString status;
        AfxGetModemStatus(status);
        return status;
    }

    PtyPair pty;
    CSimModemEmulator modem { pty.Master() };
};

} // namespace

TEST_F(ModemOnLink, DialCarriesThePacketsAndHangUpEscapesInBand)
{
    ASSERT_EQ(AfxInitializeModem(), 1);
    ASSERT_EQ(AfxDial("555-1234"), 1);
    EXPECT_EQ(Status(), "CONNECT 9600");
    EXPECT_EQ(modem.Commands(), (std::vector<std::string> { "AT", "ATE0V1Q0", "ATDT555-1234" }));

    // Connected: the protocol's frames go through to the far end.
    ASSERT_EQ(AfxSendPacket(QUEL_CMD_IDENTIFY, QUEL_CONTROL_PID, 0), 1);
    ASSERT_TRUE(WaitFor([&] { return modem.FarEndData().size() >= 2 + kLinkControlSize; }, 3000));
    std::string far = modem.FarEndData();
    EXPECT_EQ(static_cast<uint8_t>(far[0]), kLinkFlag); // the sync that starts the link
    EXPECT_EQ(static_cast<uint8_t>(far[1]), 0x24);

    ASSERT_EQ(AfxHangUp(), 1);
    EXPECT_EQ(modem.Escapes(), 1);
    EXPECT_EQ(modem.Commands().back(), "ATH0");
    EXPECT_FALSE(modem.CallUp());
    EXPECT_EQ(Status(), "OK");

    // In command mode the modem gets no frames, though the protocol retries.
    size_t bytes = modem.CommandBytes();
    RunFor(1000);
    EXPECT_EQ(modem.CommandBytes(), bytes);
}

TEST_F(ModemOnLink, BusyLineAndFarEndHangUp)
{
    modem.dialAnswer = CSimModemEmulator::DialAnswer::Busy;
    ASSERT_EQ(AfxInitializeModem(), 1);
    EXPECT_EQ(AfxDial("5551234"), 0);
    EXPECT_EQ(Status(), "BUSY");
    EXPECT_EQ(AfxDial("555\rATZ"), 0);
    EXPECT_EQ(Status(), "Invalid phone number.");

    modem.dialAnswer = CSimModemEmulator::DialAnswer::Connect;
    ASSERT_EQ(AfxDial("5551234"), 1);
    modem.DropCall();
    ASSERT_TRUE(WaitFor([] { return Status() == "NO CARRIER"; }, 3000));
    // Already in command mode: hanging up needs no escape.
    EXPECT_EQ(AfxHangUp(), 1);
    EXPECT_EQ(modem.Escapes(), 0);
}

TEST_F(ModemOnLink, SilentModemFailsInBoundedTime)
{
    AfxEndCommunications();
    PtyPair deadLine; // nothing answers on this one
    ASSERT_EQ(AfxBeginCommunications(deadLine.SlavePath().c_str(), 9600), 1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(AfxInitializeModem(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(Status(), "No response from the modem.");
}

TEST_F(ModemOnLink, DeviceLostDuringADialEndsTheDialAtOnce)
{
    modem.dialAnswer = CSimModemEmulator::DialAnswer::Silent;
    ASSERT_EQ(AfxInitializeModem(), 1);
    std::thread unplug([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        modem.Stop();
        pty.CloseFarEnd();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(AfxDial("5551234"), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    unplug.join();
    EXPECT_LT(took, std::chrono::seconds(10)); // an unanswered dial waits 60 s
    EXPECT_EQ(Status(), "Communications port is not open.");
    EXPECT_TRUE(WaitFor([] { return AfxGetLink().IsLost(); }, 2000));
}

namespace {

// The asynchronous operations, with the results of ModemDone as they come.
class AsyncModem : public ModemOnLink
{
protected:
    void SetUp() override
    {
        ModemOnLink::SetUp();
        QObject::connect(&AfxGetLink(), &CLink::ModemDone, &context, [this](int result) { results.push_back(result); });
    }
    // Waits for the next ModemDone; -1 when none came in time.
    int Next(int timeoutMs = 10000)
    {
        const size_t seen = taken;
        if (!WaitFor([&] { return results.size() > seen; }, timeoutMs))
            return -1;
        return results[taken++];
    }

    QObject context;
    std::vector<int> results;
    size_t taken = 0;
};

} // namespace

TEST_F(AsyncModem, DialConnectsAndHangUpEscapesWhileTheLoopRuns)
{
    QTimer beat;
    int beats = 0;
    QObject::connect(&beat, &QTimer::timeout, [&] { ++beats; });
    beat.start(20);

    EXPECT_EQ(AfxGetLink().StartInitializeModem(), 1);
    EXPECT_TRUE(AfxGetLink().IsModemBusy()); // returned before the modem answered
    ASSERT_EQ(Next(), 1);
    EXPECT_EQ(AfxGetLink().StartDial("555-1234"), 1);
    ASSERT_EQ(Next(), 1);
    EXPECT_EQ(Status(), "CONNECT 9600");
    EXPECT_EQ(modem.Commands(), (std::vector<std::string> { "AT", "ATE0V1Q0", "ATDT555-1234" }));

    // The protocol runs through the call.
    ASSERT_EQ(AfxSendPacket(QUEL_CMD_IDENTIFY, QUEL_CONTROL_PID, 0), 1);
    ASSERT_TRUE(WaitFor([&] { return modem.FarEndData().size() >= kLinkControlSize; }, 3000));

    // The escape waits out its guard times (over two seconds) on the timer.
    beats = 0;
    EXPECT_EQ(AfxGetLink().StartHangUp(), 1);
    ASSERT_EQ(Next(), 1);
    EXPECT_GE(beats, 40);
    EXPECT_EQ(modem.Escapes(), 1);
    EXPECT_EQ(modem.Commands().back(), "ATH0");
    EXPECT_FALSE(modem.CallUp());
    EXPECT_EQ(Status(), "OK");
}

TEST_F(AsyncModem, BusyUnansweredAndRefusedDialsEndWithTheModemsStatus)
{
    AfxGetLink().SetModemTiming({ 1100, 2000, 1500 });
    modem.dialAnswer = CSimModemEmulator::DialAnswer::Busy;
    AfxGetLink().StartInitializeModem();
    ASSERT_EQ(Next(), 1);
    AfxGetLink().StartDial("5551234");
    EXPECT_EQ(Next(), 0);
    EXPECT_EQ(Status(), "BUSY");

    // A second operation while one runs is refused, and still reported.
    modem.dialAnswer = CSimModemEmulator::DialAnswer::Silent;
    AfxGetLink().StartDial("5551234");
    EXPECT_EQ(AfxGetLink().StartHangUp(), 0);
    EXPECT_EQ(AfxDial("5551234"), 0); // nor does a blocking one cut in
    EXPECT_EQ(Next(), 0); // the refused one
    EXPECT_EQ(Next(), 0); // the dial: no answer in 1.5 s
    EXPECT_EQ(Status(), "No response from the modem.");

    AfxGetLink().StartDial("555;ATZ");
    EXPECT_EQ(Next(), 0);
    EXPECT_EQ(Status(), "Invalid phone number.");
    EXPECT_EQ(modem.Dialled().size(), 2u);
}

TEST_F(AsyncModem, CancelStopsTheDialAndClosingEndsItAtOnce)
{
    modem.dialAnswer = CSimModemEmulator::DialAnswer::Silent;
    AfxGetLink().StartInitializeModem();
    ASSERT_EQ(Next(), 1);
    AfxGetLink().StartDial("5551234");
    RunFor(300);
    const size_t bytes = modem.CommandBytes();
    QElapsedTimer clock;
    clock.start();
    AfxGetLink().CancelModem();
    EXPECT_FALSE(AfxGetLink().IsModemBusy());
    EXPECT_EQ(Next(), 0);
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_EQ(Status(), "Cancelled.");
    // The modem was told to stop dialling, and takes commands again.
    EXPECT_TRUE(WaitFor([&] { return modem.CommandBytes() > bytes; }, 2000));
    AfxGetLink().StartHangUp();
    EXPECT_EQ(Next(), 1);

    // Closing the port during a dial (the program ends) ends it at once.
    AfxGetLink().StartDial("5551234");
    RunFor(300);
    clock.restart();
    AfxEndCommunications();
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(AfxGetLink().IsModemBusy());
    EXPECT_EQ(Next(), 0);
    EXPECT_EQ(AfxGetLink().StartInitializeModem(), 0);
    EXPECT_EQ(Next(), 0);
    EXPECT_EQ(Status(), "Communications port is not open.");
}

TEST_F(AsyncModem, DeviceLostDuringADialEndsIt)
{
    modem.dialAnswer = CSimModemEmulator::DialAnswer::Silent;
    AfxGetLink().StartInitializeModem();
    ASSERT_EQ(Next(), 1);
    AfxGetLink().StartDial("5551234");
    RunFor(200);
    modem.Stop();
    pty.CloseFarEnd();
    EXPECT_EQ(Next(3000), 0);
    EXPECT_EQ(Status(), "Communications port is not open.");
}

TEST(AlarmDial, FromAWorkerThreadTheModemGetsTheMessage)
{
    EnsureQtApp();
    PtyPair pty;
    CSimModemEmulator modem(pty.Master());
    // The link of the program stays open on its own port meanwhile.
    PtyPair linkPty;
    ASSERT_EQ(AfxBeginCommunications(linkPty.SlavePath().c_str(), 9600), 1);

    std::string path = pty.SlavePath();
    auto dial = std::async(
        std::launch::async, [path] { return AfxAlarmDial(path.c_str(), "5550000", "Orvane Alarm Benzene", 9600); });
    ASSERT_EQ(dial.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(dial.get(), 1);
    EXPECT_EQ(modem.FarEndData(), "Orvane Alarm Benzene\r\n");
    EXPECT_EQ(modem.Commands(), (std::vector<std::string> { "AT", "ATE0V1Q0", "ATDT5550000", "ATH0" }));
    EXPECT_FALSE(modem.CallUp());

    // A port that does not exist, and a number that is not one, fail at once.
    EXPECT_EQ(AfxAlarmDial("/nonexistent/port", "5550000", "x", 9600), 0);
    EXPECT_EQ(AfxAlarmDial(path.c_str(), "555;ATZ", "x", 9600), 0);
    AfxEndCommunications();
}
