// The remote panel: its requests for the display image (at opening, after
// each reply, every 10 seconds while none comes), the doubled picture, and the
// keypad working the simulated instrument's display.

#include "FakeInstrumentLink.h"
#include "QtTestSupport.h"

#include "link/instrument/RemotePanelDlg.h"
#include "link/instrument/RemotePanelModel.h"
#include "peregrix-sim/PeregrixSim.h"
#include "quelio/AfxInstrumentLink.h"
#include "quelio/QuelIOSerial.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "QtTestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(RemotePanel, AsksAtOpeningAfterEachReplyAndEveryTenSecondsOfSilence)
{
    FakeInstrumentLink link;
    CRemotePanelModel panel(link);
    panel.Open(false);
    ASSERT_EQ(link.registrations.count(QUEL_TYPE_DISPLAY), 1u);
    EXPECT_EQ(link.CountOf(QUEL_CMD_REQUEST), 1u);
    for (int tick = 0; tick < 4; ++tick)
        panel.Tick();
    EXPECT_EQ(link.CountOf(QUEL_CMD_REQUEST), 1u);
    panel.Tick(); // 5 x 2 s
    EXPECT_EQ(link.CountOf(QUEL_CMD_REQUEST), 2u);

    // Only byte 0 = 0x01: the top-left dot, doubled both ways.
    std::vector<uint8_t> image(kDisplayImageSize, 0);
    image[0] = 0x01;
    link.Deliver(QUEL_TYPE_DISPLAY, 0, image, 300);
    EXPECT_EQ(panel.GetImagesReceived(), 1);
    EXPECT_EQ(link.CountOf(QUEL_CMD_REQUEST), 3u); // each reply asks for the next
    EXPECT_EQ(panel.GetCountdown(), CRemotePanelModel::kCountdown);
    for (auto [x, y] : { std::pair { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } })
        EXPECT_TRUE(panel.GetPanelDot(x, y)) << x << "," << y;
    EXPECT_FALSE(panel.GetPanelDot(2, 0));
    EXPECT_FALSE(panel.GetPanelDot(0, 2));

    // An image that ends short is not shown; the next is asked for.
    std::vector<uint8_t> blank(100, 0);
    link.Deliver(QUEL_TYPE_DISPLAY, 0, blank);
    EXPECT_EQ(panel.GetImagesReceived(), 1);
    EXPECT_TRUE(panel.GetPanelDot(0, 0));
    EXPECT_EQ(link.CountOf(QUEL_CMD_REQUEST), 4u);

    panel.PressKey(kKeyExit);
    EXPECT_EQ(link.sent.back(), (FakeInstrumentLink::Sent { QUEL_CMD_KEY, 0x40, 7, {} }));
    panel.Close();
    EXPECT_EQ(link.registrations.count(QUEL_TYPE_DISPLAY), 0u);
}

TEST(RemotePanel, KeypadPressesChangeTheSimulatedDisplay)
{
    CSimOptions options;
    options.statusIntervalMs = 200;
    CPeregrixSim sim(options);
    std::string error;
    ASSERT_EQ(sim.Start(error), 1) << error;
    ASSERT_EQ(AfxBeginCommunications(sim.DevicePath().c_str(), 9600), 1);
    {
        CAfxInstrumentLink link;
        CRemotePanelDlg dialog(link, nullptr, false);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Instrument Remote Control");
        CRemotePanelModel& model = dialog.Model();
        ASSERT_TRUE(WaitFor([&] { return model.GetImagesReceived() >= 1; }, 5000));
        const CDisplayImage::PanelBitmap first = model.GetBitmap();
        const QImage firstPicture = dialog.DisplayPicture();
        QTest::mouseClick(dialog.KeyButton("v"), Qt::LeftButton);
        // The next images come on their own; one of them shows the change.
        ASSERT_TRUE(WaitFor([&] { return model.GetBitmap() != first; }, 5000));
        EXPECT_NE(dialog.DisplayPicture(), firstPicture);
        QTest::mouseClick(dialog.KeyButton("Off"), Qt::LeftButton);
        ASSERT_TRUE(WaitFor(
            [&] {
                const auto& b = model.GetBitmap();
                return std::all_of(b.begin(), b.end(), [](uint8_t v) { return v == 0; });
            },
            5000));
        dialog.close(); // withdraws the registration
        EXPECT_FALSE(model.IsOpen());
    }
    AfxEndCommunications();
}

} // namespace

int main(int argc, char** argv)
{
    PrepareQtTestEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
