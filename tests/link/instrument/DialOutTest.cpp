// The "Dial Out" dialog over the link's asynchronous modem operations,
// against the emulated Hayes modem on a pseudo-terminal: the window goes on
// while the modem works, and whatever still runs ends with the dialog.

#include "PtyPair.h"
#include "QtTestSupport.h"

#include "link/instrument/AfxModemControl.h"
#include "link/instrument/DialOutController.h"
#include "link/instrument/DialOutDlg.h"
#include "peregrix-sim/SimModemEmulator.h"
#include "quelio/Link.h"
#include "quelio/SerialTransport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "QtTestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Finds a button by its exact label anywhere below the dialog, or returns null when none matches,
// so a label renamed in the dialog has to be renamed in these tests too.
QPushButton* Button(QWidget* dialog, const char* text)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == QString::fromLatin1(text))
            return button;
    return nullptr;
}

class DialOutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp makes GoogleTest skip the test body, so no test runs without
        // a pseudo-terminal and an open link.
        ASSERT_TRUE(pty.IsOpen());
        ASSERT_EQ(link.Begin(std::make_unique<CSerialTransport>(QString::fromStdString(pty.SlavePath()), 9600)), 1);
        // The heartbeat of the window: it must keep beating through a dial.
        connect = QObject::connect(&beat, &QTimer::timeout, [this] { ++beats; });
        beat.start(20);
    }
    void TearDown() override { QObject::disconnect(connect); }

    QString StatusText(CDialOutDlg& dialog) const
    {
        // The widget is looked up by its object name, so ModemStatus, like Busy and PhoneNumber
        // below, has to stay the same in the dialog.
        return dialog.findChild<QPlainTextEdit*>("ModemStatus")->toPlainText();
    }
    static bool Idle(CDialOutDlg& dialog) { return !dialog.Controller().IsBusy(); }

    // The order matters: the emulator takes the master end of pty and control points at link, so
    // each is declared after what it uses and destroyed before it.
    PtyPair pty;
    CSimModemEmulator modem { pty.Master() };
    CLink link;
    CAfxModemControl control { &link };
    QTimer beat;
    int beats = 0;
    QMetaObject::Connection connect;
};

TEST_F(DialOutTest, DialShowsItsStepsAndTheOutcome)
{
    struct Case
    {
        CSimModemEmulator::DialAnswer answer;
        const char* text;
    };
    const Case cases[] = {
        { CSimModemEmulator::DialAnswer::Connect, "Established connection.\n   CONNECT 9600" },
        { CSimModemEmulator::DialAnswer::Busy, "BUSY" },
    };
    for (const Case& c : cases) {
        modem.dialAnswer = c.answer;
        CDialOutDlg dialog(control, "555 0101");
        // Without this the check that the progress bar is visible would fail, since a child of a
        // hidden window does not count as visible.
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Dial Out");
        QTest::mouseClick(Button(&dialog, "Dial"), Qt::LeftButton);
        // The click returns at once, with the first step shown.
        EXPECT_EQ(StatusText(dialog), "Initializing the modem");
        EXPECT_TRUE(dialog.findChild<QProgressBar*>("Busy")->isVisible());
        EXPECT_FALSE(Button(&dialog, "Dial")->isEnabled());
        ASSERT_TRUE(WaitFor([&] { return Idle(dialog); }, 10000));
        EXPECT_EQ(StatusText(dialog), QString::fromLatin1(c.text));
        EXPECT_FALSE(dialog.findChild<QProgressBar*>("Busy")->isVisible());
        EXPECT_TRUE(Button(&dialog, "Dial")->isEnabled());
    }
    EXPECT_EQ(modem.Dialled(), (std::vector<std::string> { "555 0101", "555 0101" }));

    // Hang Up escapes from the call that is up, in band.
    CDialOutDlg dialog(control, "555 0101");
    dialog.show();
    QTest::mouseClick(Button(&dialog, "Hang Up"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Idle(dialog); }, 10000));
    EXPECT_EQ(StatusText(dialog), "Hang up successful!");
    EXPECT_EQ(modem.Escapes(), 1);
    EXPECT_FALSE(modem.CallUp());
}

TEST_F(DialOutTest, HangUpDuringAnUnansweredDialCancelsItAndTheWindowGoesOn)
{
    modem.dialAnswer = CSimModemEmulator::DialAnswer::Silent;
    CDialOutDlg dialog(control, "555 0102");
    dialog.show();
    QTest::mouseClick(Button(&dialog, "Dial"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return StatusText(dialog).startsWith("Dialing:"); }, 5000));
    EXPECT_EQ(StatusText(dialog), "Dialing:\n    555 0102");
    // Counted from here, so that beats during initialising do not help. At 20 ms a beat, 600 ms
    // allow about 30; asking for 15 leaves room for a loaded machine.
    beats = 0;
    RunFor(600);
    EXPECT_GE(beats, 15); // the event loop ran all along
    EXPECT_TRUE(dialog.Controller().IsDialling());
    ASSERT_TRUE(Button(&dialog, "Hang Up")->isEnabled());
    QTest::mouseClick(Button(&dialog, "Hang Up"), Qt::LeftButton);
    // Read straight after the click with no wait between, so the click itself must have cancelled
    // the dial and begun initialising for the hang-up.
    EXPECT_EQ(StatusText(dialog), "Initializing the modem");
    ASSERT_TRUE(WaitFor([&] { return Idle(dialog); }, 10000));
    EXPECT_EQ(StatusText(dialog), "Hang up successful!");
    EXPECT_EQ(modem.Commands().back(), "ATH0");
}

TEST_F(DialOutTest, DialWithoutANumberIsRefusedAndReachesNoModem)
{
    CDialOutDlg dialog(control, "");
    dialog.show();
    QTest::mouseClick(Button(&dialog, "Dial"), Qt::LeftButton);
    EXPECT_EQ(StatusText(dialog), QString::fromLatin1(CDialOutController::kNoNumberText));
    EXPECT_TRUE(Idle(dialog));
    EXPECT_FALSE(link.IsModemBusy());
    // Gives a wrongly sent command time to reach the emulator; checked at once, the empty list
    // would prove little.
    QTest::qWait(200);
    EXPECT_TRUE(modem.Dialled().empty());
    EXPECT_EQ(StatusText(dialog), QString::fromLatin1(CDialOutController::kNoNumberText)) << "no modem reply came";
}

TEST_F(DialOutTest, LeavingDuringADialEndsItAndOnlyCloseKeepsTheNumber)
{
    modem.dialAnswer = CSimModemEmulator::DialAnswer::Silent;
    struct Case
    {
        const char* how;
        int result;
        const char* number;
    };
    // Only Close returns 1 and hands the edited number back; after Escape or a program exit Run
    // returns 0 and the caller's 555 0103 is unchanged.
    const Case cases[] = { { "Close", 1, "555 0199" }, { "Escape", 0, "555 0103" }, { "exit", 0, "555 0103" } };
    for (const Case& c : cases) {
        CString number = "555 0103";
        QElapsedTimer clock;
        // Run blocks in its own event loop, so the steps are queued beforehand and carried out
        // inside it, once the dialog is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CDialOutDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>("PhoneNumber")->setText("555 0199");
            QTest::mouseClick(Button(dialog, "Dial"), Qt::LeftButton);
            // The delay lets the modem operation get under way. The dialog pointer is captured by
            // value because it is a local of the outer lambda, which has returned by then; the
            // references are to variables that outlive Run.
            QTimer::singleShot(400, [&, dialog] {
                ASSERT_TRUE(link.IsModemBusy()) << c.how;
                // Started at the moment of leaving, so the limit of 1000 ms below measures the
                // ending alone and not the 400 ms before it.
                clock.start();
                // The member how is a character pointer; the std::string makes this compare the
                // text and not the address.
                if (c.how == std::string("Close"))
                    QTest::mouseClick(Button(dialog, "Close"), Qt::LeftButton);
                else if (c.how == std::string("Escape"))
                    QTest::keyClick(dialog, Qt::Key_Escape);
                else
                    QCoreApplication::exit(0); // the program closes
            });
        });
        EXPECT_EQ(CDialOutDlg::Run(control, number, nullptr), c.result) << c.how;
        EXPECT_LT(clock.elapsed(), 1000) << c.how;
        EXPECT_FALSE(link.IsModemBusy()) << c.how;
        EXPECT_EQ(number, c.number) << c.how;
        EXPECT_EQ(link.GetModemStatus(), "Cancelled.") << c.how;
    }
    // The modem takes commands again.
    CDialOutDlg dialog(control, "x");
    dialog.show();
    QTest::mouseClick(Button(&dialog, "Hang Up"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Idle(dialog); }, 10000));
    EXPECT_EQ(StatusText(dialog), "Hang up successful!");
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which reads platform settings from the environment when it
    // is constructed.
    PrepareQtTestEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
