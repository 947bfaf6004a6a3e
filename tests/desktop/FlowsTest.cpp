// Whole tasks on the real windows, through the real dialogs: the four pages
// as they show, Convert To and Convert From through the file dialogs, Com
// Setup to a port that does not open and back, F1, and the installer's Back.

#include "ProgramOnDisplay.h"

#include "ConvertCommands.h"
#include "SetupWizard.h"
#include "help/HelpViewer.h"
#include "link/instrument/RealTimeController.h"
#include "review/CompoundView.h"
#include "review/ReviewListCtrl.h"
#include "shell/GravikView.h"
#include "shell/QuelFormView.h"
#include "shell/ShellCommands.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A file dialog answered by typing the path and Return, as a user does.
void TypeFileName(ModalAnswerer& answer, const std::string& path)
{
    answer.Dialog(QStringLiteral("QFileDialog"), [path](QDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        // The dialog's completer may open its list while the path is typed
        // (how soon depends on the machine's load) and take the Return key:
        // the path is typed whole, so no completion is wanted.
        edit->setCompleter(nullptr);
        edit->clear();
        QTest::keyClicks(edit, QString::fromStdString(path));
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

using Flows = ProgramOnDisplay;

// Pictures of the pages with the examples: the assay, the instrument
// running, the log with an analysis chosen, a compound's history.
TEST_F(Flows, TheFourPagesShowOnTheDisplay)
{
    for (const char* name : { "RUN0001.PID", "RUN0002.PID", "RUN0003.PID", "RUN0001.ECD", "V0004.VOC" })
        fs::copy_file(fs::path(ORVANE_EXAMPLES_DIR) / name, fs::path(reviewDir) / name);
    Start();
    OpenAssay();
    const char* names[] = { "page-assay", "page-instrument", "page-log-review", "page-compound-review" };
    for (int tab = 0; tab < 4; ++tab) {
        ShowTab(tab);
        QWidget* page = Frame()->GetView()->GetPage(tab);
        ASSERT_TRUE(WaitUntil([&] { return page->isVisible(); }));
        if (tab == 1) {
            Click("StartStop");
            ASSERT_TRUE(WaitUntil([&] { return Instrument().GetStartStopText() == "Stop"; }));
            Run(1500);
        }
        if (tab >= 2) {
            auto* list = page->findChild<ReviewListCtrl*>();
            ASSERT_NE(list, nullptr);
            ASSERT_TRUE(WaitUntil([&] { return list->model()->rowCount() >= 3; }));
            ClickListRow(list, 1);
        }
        if (tab == 3) {
            // Three analyses (Shift+click), then the compound followed through them.
            auto* list = page->findChild<ReviewListCtrl*>();
            const QModelIndex last = list->model()->index(3, 0);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, list->visualRect(last).center());
            auto* review = static_cast<CCompoundView*>(page);
            ASSERT_TRUE(WaitUntil(
                [&] { return review->findChild<QComboBox*>(QStringLiteral("compound"))->count() > 0; }, 15000));
            review->ChooseCompound("Toluene");
            ASSERT_TRUE(WaitUntil([&] { return review->GetCompound() == "Toluene"; }));
        }
        Run(300);
        if (tab == 2) {
            // At the size the program opens with, the peak table is read whole.
            auto* pane = page->findChild<QAbstractScrollArea*>(QStringLiteral("pane"));
            ASSERT_NE(pane, nullptr);
            EXPECT_EQ(pane->horizontalScrollBar()->maximum(), 0) << "the peak table needs scrolling";
        }
        SaveScreenPicture(QString::fromLatin1(names[tab]));
        EXPECT_TRUE(Frame()->rect().contains(page->mapTo(Frame(), page->rect().bottomRight())))
            << names[tab] << " reaches beyond the main window";
    }
}

TEST_F(Flows, ConvertToAndFromThroughTheFileDialogs)
{
    Start();
    const std::string analysis = Example("RUN0001.PID");
    const std::string tern = home.File("OUT.GC");
    TypeFileName(answer, analysis);
    TypeFileName(answer, tern);
    Command(ConvertCommand::ConvertTo);
    ASSERT_TRUE(answer.WaitDone());
    ASSERT_TRUE(fs::exists(tern));
    EXPECT_GT(fs::file_size(tern), 0u);

    const std::string back = home.File("BACK.PID");
    TypeFileName(answer, tern);
    TypeFileName(answer, back);
    Command(ConvertCommand::ConvertFrom);
    ASSERT_TRUE(answer.WaitDone());
    CChromatogram converted;
    ASSERT_EQ(converted.Load(back.c_str(), 1), 1);
    EXPECT_GT(converted.GetPeakCount(), 0);

    // Cancel in the first dialog converts nothing.
    answer.Dialog(QStringLiteral("QFileDialog"), [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    Command(ConvertCommand::ConvertTo);
    EXPECT_TRUE(answer.WaitDone());
}

TEST_F(Flows, ComSetupToAPortThatDoesNotOpenAndBack)
{
    Start();
    const std::string simulator = sim->DevicePath();
    const std::string missing = home.File("no-such-port");
    auto choosePort = [this](const std::string& port) {
        answer.Dialog(QStringLiteral("ComSetup"), [port](QDialog* dialog) {
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("port"));
            ASSERT_NE(combo, nullptr);
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), QString::fromStdString(port));
            QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        });
    };
    choosePort(missing);
    answer.PictureNext(QStringLiteral("com-setup-port-not-open"));
    answer.Key(QStringLiteral("Could not open communications port!"), Qt::Key_Return);
    Command(ShellCommand::ComSetup);
    ASSERT_TRUE(answer.WaitDone());
    EXPECT_EQ(app->GetPort(), missing.c_str());
    EXPECT_FALSE(app->IsLinkOpen());
    EXPECT_TRUE(Frame()->GetPaneText(0).contains(QStringLiteral("is not open")))
        << Frame()->GetPaneText(0).toStdString();

    choosePort(simulator);
    Command(ShellCommand::ComSetup);
    ASSERT_TRUE(answer.WaitDone());
    EXPECT_EQ(app->GetPort(), simulator.c_str());
    EXPECT_TRUE(app->IsLinkOpen());
    // Escape leaves the port as it is.
    answer.Dialog(QStringLiteral("ComSetup"), [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    Command(ShellCommand::ComSetup);
    ASSERT_TRUE(answer.WaitDone());
    EXPECT_EQ(app->GetPort(), simulator.c_str());
}

TEST_F(Flows, F1OpensTheGuideAtTheActivePagesTopic)
{
    Start();
    ShowTab(1);
    // The key goes to the window that has the keyboard, as a key press does.
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Frame(), Qt::Key_F1);
    CHelpViewer* viewer = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<CHelpViewer*>(top); v && v->isVisible())
                viewer = v;
        return viewer != nullptr;
    })) << "F1 opened no guide";
    EXPECT_TRUE(viewer->CurrentChapter().contains(QStringLiteral("instrument")))
        << viewer->CurrentChapter().toStdString();
    Run(300);
    SaveScreenPicture(QStringLiteral("help-instrument-page"));
}

// The installer's wizard with the mouse: Express skips from page 2 to the
// last page; Back from there shows the port page.
TEST(InstallerOnDisplay, BackFromTheLastPageShowsThePortPage)
{
    CSetupChoices defaults;
    defaults.programDir = "/opt/Orvane/Program";
    defaults.dataDir = "/opt/Orvane/Data";
    defaults.port = "COM2";
    CSetupWizardServices services;
    services.freeBytes = [](const QString&) { return std::uint64_t(1) << 34; };
    CSetupWizard wizard(defaults, services);
    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    auto click = [&](QWizard::WizardButton which) {
        QTest::mouseClick(wizard.button(which), Qt::LeftButton);
        QTest::qWait(50);
    };
    click(QWizard::NextButton);
    click(QWizard::NextButton);
    ASSERT_EQ(wizard.currentId(), CSetupWizard::PageFinish);
    click(QWizard::BackButton);
    EXPECT_EQ(wizard.currentId(), CSetupWizard::PagePort);
    EXPECT_TRUE(wizard.PortCombo()->isVisible());
    SaveScreenPicture(QStringLiteral("installer-port-page-after-back"));
    click(QWizard::NextButton);
    EXPECT_EQ(wizard.currentId(), CSetupWizard::PageFinish);
}

} // namespace
