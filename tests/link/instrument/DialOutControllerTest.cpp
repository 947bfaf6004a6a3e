// The Dial Out dialog's logic over a scripted modem: the texts of each step
// and outcome, and a dial cancelled by Hang Up.

#include "link/instrument/DialOutController.h"
#include "link/instrument/ModemControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records each operation; the test ends it with a result and a status.
class ScriptedModem : public IModemControl
{
public:
    // None of the three Start calls finishes by itself: Begin logs the step and keeps its callback
    // until the test calls End, so a test can look at the controller between two steps.
    void StartInitialize(Done done) override { Begin("init", std::move(done)); }
    void StartDial(const CString& number, Done done) override { Begin("dial " + number, std::move(done)); }
    void StartHangUp(Done done) override { Begin("hangup", std::move(done)); }
    void Cancel() override
    {
        log.push_back("cancel");
        // The callback is dropped without being run, so a cancelled step reports no result, and an
        // End straight after it fails on the null callback.
        m_done = Done();
    }
    CString GetStatus() override { return status; }

    void End(int result, const CString& newStatus)
    {
        // Set before the callback runs, so a GetStatus from inside it returns the text that
        // belongs to this result.
        status = newStatus;
        // Moved out and emptied before the call, because a finished step may start the next one
        // from inside the callback: ending init successfully leads to StartDial, whose Begin fills
        // m_done again. Emptying it after the call would lose that new callback.
        Done done = std::move(m_done);
        m_done = Done();
        ASSERT_TRUE(done);
        done(result);
    }

    std::vector<std::string> log;
    CString status = "OK";

private:
    void Begin(const std::string& what, Done done)
    {
        log.push_back(what);
        m_done = std::move(done);
    }
    Done m_done;
};

struct Outcome
{
    bool hangUp; // else Dial
    // One entry means initialising failed and no second step follows; two entries cover init and
    // then the dial or hang-up.
    std::vector<int> results; // of the steps, in order
    CString status; // the modem's after the last step
    CString text;
};

} // namespace

TEST(DialOutController, EachStepAndOutcomeShowsItsText)
{
    const Outcome outcomes[] = {
        { false, { 1, 1 }, "CONNECT 2400", "Established connection.\n   CONNECT 2400" },
        { false, { 1, 0 }, "BUSY", "BUSY" },
        { false, { 0 }, "No response from the modem.", "No response from the modem." },
        { true, { 1, 1 }, "OK", "Hang up successful!" },
        { true, { 1, 0 }, "ERROR", "ERROR" },
        { true, { 0 }, "Communications port is not open.", "Communications port is not open." },
    };
    for (const Outcome& o : outcomes) {
        ScriptedModem modem;
        modem.status = "NO CARRIER";
        CDialOutController controller(modem);
        EXPECT_EQ(controller.GetText(), "NO CARRIER"); // opens with the modem's status
        int changes = 0;
        QObject::connect(&controller, &CDialOutController::Changed, [&] { ++changes; });
        if (o.hangUp)
            controller.HangUp();
        else
            controller.Dial("555 0101");
        EXPECT_EQ(controller.GetText(), "Initializing the modem");
        EXPECT_TRUE(controller.IsBusy());
        for (size_t i = 0; i < o.results.size(); ++i) {
            if (i == 1) {
                EXPECT_EQ(controller.GetText(), o.hangUp ? "Hanging Up.\nPlease wait..." : "Dialing:\n    555 0101");
            }
            modem.End(o.results[i], i + 1 == o.results.size() ? o.status : CString("OK"));
        }
        EXPECT_FALSE(controller.IsBusy()) << o.text;
        EXPECT_EQ(controller.GetText(), o.text);
        // One change for the start and one for each step's end: results { 1, 1 } give 3, a failed
        // init alone gives 2.
        EXPECT_EQ(changes, static_cast<int>(o.results.size()) + 1) << o.text;
        const std::vector<std::string> expected = o.results.size() == 1 ? std::vector<std::string> { "init" }
            : o.hangUp                                                  ? std::vector<std::string> { "init", "hangup" }
                       : std::vector<std::string> { "init", "dial 555 0101" };
        EXPECT_EQ(modem.log, expected) << o.text;
    }
}

TEST(DialOutController, AnEmptyNumberIsRefusedWithAMessageAndNothingIsDialled)
{
    for (const char* number : { "", "   ", "\t" }) {
        ScriptedModem modem;
        CDialOutController controller(modem);
        int changes = 0;
        QObject::connect(&controller, &CDialOutController::Changed, [&] { ++changes; });
        controller.Dial(number);
        EXPECT_EQ(controller.GetText(), CDialOutController::kNoNumberText);
        EXPECT_EQ(changes, 1);
        EXPECT_FALSE(controller.IsBusy());
        EXPECT_TRUE(modem.log.empty()) << "'" << number << "'";
        controller.Dial("555 0104"); // a number afterwards dials
        EXPECT_EQ(modem.log, std::vector<std::string> { "init" });
    }
}

TEST(DialOutController, HangUpDuringADialCancelsItAndLeavingCancelsTheRest)
{
    ScriptedModem modem;
    {
        // The inner scope destroys the controller while the modem lives on, so the log can still
        // be read for what the destructor did.
        CDialOutController controller(modem);
        controller.Dial("555 0102");
        modem.End(1, "OK");
        ASSERT_TRUE(controller.IsDialling());
        controller.Dial("555 0103"); // a second Dial waits for the first to end
        controller.HangUp();
        EXPECT_EQ(controller.GetText(), "Initializing the modem");
        EXPECT_FALSE(controller.IsDialling());
        // There is no entry for 555 0103, so the second Dial reached no modem. The cancel comes
        // before the new init, since the hang-up does its own initialising. The extra parentheses
        // keep the macro from splitting the list at its commas.
        EXPECT_EQ(modem.log, (std::vector<std::string> { "init", "dial 555 0102", "cancel", "init" }));
    }
    // Destroyed while initialising for the hang-up: cancelled too.
    EXPECT_EQ(modem.log.back(), "cancel");
}
