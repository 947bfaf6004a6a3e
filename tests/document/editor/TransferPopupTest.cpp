// The assay transfer popup: its texts and bar from the queued byte counts,
// closing at 0, and stopping a transfer.

#include "document/editor/TransferPopup.h"
#include "ScriptedUiServices.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <deque>

namespace {

// Plays the transfer's queue: each call takes the next prepared byte count, and once they are used
// up the queue reads as empty, 0. Tests pass it with std::ref so that the popup draws from this
// object and not from a copy.
struct Readings
{
    std::deque<int> values;
    int operator()()
    {
        if (values.empty())
            return 0;
        const int v = values.front();
        values.pop_front();
        return v;
    }
};

} // namespace

TEST(TransferPopup, ShowsTheRemainingPartAndClosesAtZero)
{
    // One count is used per OnTimer call: the first two ticks read 4000, the third 1500 and the
    // fourth 0. Start must not take a reading, or the popup would close one tick early.
    Readings readings { { 4000, 4000, 1500, 0 } };
    int finished = -1;
    CTransferPopup popup(std::ref(readings), [] {});
    QObject::connect(&popup, &CTransferPopup::Finished, [&](int completed) { finished = completed; });
    popup.Start();
    EXPECT_EQ(popup.GetText(), "Sending assay information!");
    popup.OnTimer();
    EXPECT_EQ(popup.GetText(), "Sending Assay. Remaining 100%");
    EXPECT_EQ(popup.GetPercentSent(), 0);
    popup.OnTimer();
    popup.OnTimer();
    EXPECT_EQ(popup.GetText(), "Sending Assay. Remaining 37%"); // 1500 x 100 / 4000, truncated
    EXPECT_EQ(popup.GetPercentSent(), 63);
    auto* bar = popup.findChild<QProgressBar*>(QStringLiteral("progress"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), "63% sent") << "the bar says what it shows";
    EXPECT_TRUE(popup.IsRunning());
    // Still the starting value -1, so Finished has not been emitted; 0 and 1 are kept for a
    // stopped and a completed transfer.
    EXPECT_EQ(finished, -1);
    popup.OnTimer();
    EXPECT_FALSE(popup.IsRunning());
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(popup.GetPercentSent(), 100);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(popup.GetTotal(), 0); // forgotten for the next transfer
}

TEST(TransferPopup, AlreadyEmptyQueueClosesOnTheFirstTick)
{
    // The count is never above 0 here, so the popup has to finish without ever having had a total
    // to work out a percentage from.
    Readings readings { { 0 } };
    CTransferPopup popup(std::ref(readings), {});
    popup.Start();
    EXPECT_TRUE(popup.isVisible());
    popup.OnTimer();
    EXPECT_FALSE(popup.IsRunning());
    EXPECT_FALSE(popup.isVisible());
}

TEST(TransferPopup, StopAsksAbortsAndReportsTheIncompleteTransfer)
{
    ScriptedUiServices ui;
    int aborts = 0;
    int finished = -1;
    CTransferPopup popup([] { return 500; }, [&] { ++aborts; });
    QObject::connect(&popup, &CTransferPopup::Finished, [&](int completed) { finished = completed; });
    popup.Start();
    popup.OnTimer();
    // The answers are used in order: No for the question raised by reject, which leaves the
    // transfer running, then Yes for the one raised by the stop button.
    ui.answers = { IUiServices::IdNo, IUiServices::IdYes };
    popup.reject(); // the window's close button or Escape
    EXPECT_EQ(aborts, 0);
    EXPECT_TRUE(popup.IsRunning());
    popup.findChild<QPushButton*>("stop")->click();
    EXPECT_EQ(aborts, 1);
    EXPECT_FALSE(popup.IsRunning());
    EXPECT_EQ(finished, 0);
    // Two questions and then the closing notice, which is therefore at index 2.
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_EQ(ui.messages[2].text, "The assay transfer was stopped. Send the assay again before running analyses.");
}

TEST(TransferPopup, StalledTransferSaysSo)
{
    CTransferPopup popup([] { return 500; }, [] {});
    popup.Start();
    // Runs kStallTicks + 1 ticks, all reading 500: the first has no earlier count to compare with,
    // so kStallTicks ticks without progress follow it.
    for (int i = 0; i <= CTransferPopup::kStallTicks; ++i)
        popup.OnTimer();
    auto* stall = popup.findChild<QLabel*>("stall");
    ASSERT_NE(stall, nullptr);
    EXPECT_FALSE(stall->isHidden());
    EXPECT_TRUE(stall->text().contains("has not taken any of the assay"));
    // A stall is only announced; the popup keeps waiting.
    EXPECT_TRUE(popup.IsRunning());
}

TEST(TransferPopup, LinkClosedDuringTheTransferIsReportedAsFailed)
{
    ScriptedUiServices ui;
    bool open = true;
    int queued = 800;
    int finished = -1;
    CTransferPopup popup([&queued] { return queued; }, [] {});
    popup.SetConnectionTest([&open] { return open; });
    QObject::connect(&popup, &CTransferPopup::Finished, [&](int completed) { finished = completed; });
    popup.Start();
    popup.OnTimer();
    // Both values change between two ticks. A count of 0 alone would mean a completed transfer, as
    // in the first test, so the popup has to ask the connection test before it trusts the count.
    open = false;
    queued = 0; // a closed link has nothing queued
    popup.OnTimer();
    EXPECT_FALSE(popup.IsRunning());
    EXPECT_EQ(finished, 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("connection to the instrument was lost"), CString::npos);
    EXPECT_NE(popup.GetPercentSent(), 100);
}
