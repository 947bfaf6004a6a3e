// The installer's wizard driven offscreen: page flow, the free-space check,
// the Cancel question.

#include "SetupWizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "QtTestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Drives the real wizard through its buttons and fields while the outside world is replaced by
// functions that read and record in this struct. Make wires those functions to the struct's
// members and shows the wizard; tests then move through the pages and compare the current page,
// the choices, and the messages in shown and asked. The functions hold a pointer to the struct, so
// it must be declared before the wizard and outlive it. They read the members when called, so a
// test can change an answer while the wizard is open.
struct Fixture
{
    std::uint64_t freeBytes = 10000000000ull;
    std::string notWritable; // the reason given for every directory, empty: writable
    std::vector<QString> shown;
    std::vector<QString> asked;
    bool answerYes = false;

    std::unique_ptr<CSetupWizard> Make()
    {
        CSetupChoices defaults;
        defaults.programDir = "/opt/Orvane/Program";
        defaults.dataDir = "/opt/Orvane/Data";
        defaults.volume = "/";
        CSetupWizardServices services;
        services.freeBytes = [this](const QString&) { return freeBytes; };
        services.askYesNo = [this](const QString& q) {
            asked.push_back(q);
            return answerYes;
        };
        services.showError = [this](const QString& m) { shown.push_back(m); };
        services.systemPorts = [] { return QStringList { "/dev/ttyUSB0" }; };
        services.whyNotWritable = [this](const std::string&) { return notWritable; };
        auto wizard = std::make_unique<CSetupWizard>(defaults, services);
        // Showing a QWizard enters its start page; before that there is no current page for next
        // and back to work from.
        wizard->show();
        return wizard;
    }
};

TEST(SetupWizard, ExpressGoesFromTheUserPageToTheLastAndInstallsToTheDefaults)
{
    Fixture f;
    auto w = f.Make();
    EXPECT_EQ(w->currentId(), CSetupWizard::PageType);
    EXPECT_TRUE(w->ExpressButton()->isChecked());
    w->next();
    EXPECT_EQ(w->currentId(), CSetupWizard::PageUser);
    w->NameEdit()->setText("Ann Field");
    w->next();
    EXPECT_EQ(w->currentId(), CSetupWizard::PageFinish);
    CSetupChoices c = w->GetChoices();
    EXPECT_EQ(c.programDir, "/opt/Orvane/Program");
    EXPECT_EQ(c.dataDir, "/opt/Orvane/Data");
    // Express never visits the port page here, so COM2 is the preset value.
    EXPECT_EQ(c.port, "COM2");
    EXPECT_EQ(c.userName, "Ann Field");
}

TEST(SetupWizard, BackOnTheFirstPageStaysThere)
{
    Fixture f;
    auto w = f.Make();
    w->back();
    EXPECT_EQ(w->currentId(), CSetupWizard::PageType);
    EXPECT_FALSE(w->button(QWizard::BackButton)->isEnabled());
}

// Back is the previous page of the sequence, also after Express skipped
// pages: from the last page an Express user reaches the port page.
TEST(SetupWizard, BackGoesToThePreviousPageOfTheSequence)
{
    Fixture f;
    auto w = f.Make();
    w->next();
    w->next();
    ASSERT_EQ(w->currentId(), CSetupWizard::PageFinish);
    QAbstractButton* back = w->button(QWizard::BackButton);
    // QWizard's own history would lead from the last page straight back to the user page, as
    // Express visited nothing between. The expected order includes the two skipped pages.
    const std::vector<int> pages
        = { CSetupWizard::PagePort, CSetupWizard::PageDirectories, CSetupWizard::PageUser, CSetupWizard::PageType };
    for (int page : pages) {
        back->click();
        EXPECT_EQ(w->currentId(), page);
    }
    EXPECT_FALSE(back->isEnabled());

    // Forward again by Next: Express still skips to the end, and Back from
    // the port page reached by Back goes on down the sequence.
    w->next();
    w->next();
    back->click();
    ASSERT_EQ(w->currentId(), CSetupWizard::PagePort);
    w->PortCombo()->setCurrentText("COM5");
    // Next from the port page goes to the last page, and the port chosen on this detour must be
    // kept although the setup type is still Express.
    w->next();
    EXPECT_EQ(w->currentId(), CSetupWizard::PageFinish);
    EXPECT_EQ(w->GetChoices().port, "COM5");
    back->click();
    back->click();
    EXPECT_EQ(w->currentId(), CSetupWizard::PageDirectories);
}

TEST(SetupWizard, TheDirectoriesPageNeedsTheRequiredSpace)
{
    struct Case
    {
        std::uint64_t bytes;
        bool passes;
        const char* free;
    };
    // 4490000 bytes are displayed as 4.5 MB after rounding but still fall short of 4500000, so the
    // check must use the byte count, not the label.
    for (const Case& c : { Case { 4500000, true, "   4.5 MB" }, Case { 4490000, false, "   4.5 MB" },
             Case { 1000000, false, "   1.0 MB" } }) {
        Fixture f;
        f.freeBytes = c.bytes;
        auto w = f.Make();
        // Custom is what makes the second Next lead to the directories page instead of the last
        // one.
        w->CustomButton()->setChecked(true);
        w->next();
        w->next();
        ASSERT_EQ(w->currentId(), CSetupWizard::PageDirectories);
        // The signal is emitted by hand with the unchanged text, which triggers the reaction to a
        // volume choice without needing a second volume in the list.
        w->VolumeCombo()->currentTextChanged(w->VolumeCombo()->currentText());
        EXPECT_EQ(w->FreeLabel()->text(), c.free);
        // Typed without a leading slash; the resulting choice is the absolute path below the
        // volume "/".
        w->DataEdit()->setText("srv/peregrix/log/2026");
        w->next();
        if (c.passes) {
            EXPECT_EQ(w->currentId(), CSetupWizard::PagePort) << c.bytes;
            EXPECT_TRUE(f.shown.empty());
            EXPECT_EQ(w->GetChoices().dataDir, "/srv/peregrix/log/2026");
        } else {
            EXPECT_EQ(w->currentId(), CSetupWizard::PageDirectories) << c.bytes;
            ASSERT_EQ(f.shown.size(), 1u);
            EXPECT_EQ(f.shown[0], "The selected drive does not have sufficient FREE space!");
        }
    }
}

// A place that cannot be written is named with its reason, not reported as
// lacking space (a read-only volume has none free).
TEST(SetupWizard, TheDirectoriesPageSaysWhyADirectoryCannotBeWritten)
{
    Fixture f;
    // Both obstacles are present at once. Exactly one message, about writing, shows that this
    // check comes before the space check and that the second complaint is not added.
    f.freeBytes = 0;
    f.notWritable = "/media/cd: Read-only file system";
    auto w = f.Make();
    w->CustomButton()->setChecked(true);
    w->next();
    w->next();
    ASSERT_EQ(w->currentId(), CSetupWizard::PageDirectories);
    w->next();
    EXPECT_EQ(w->currentId(), CSetupWizard::PageDirectories);
    ASSERT_EQ(f.shown.size(), 1u);
    // Only the start and end are compared, which leaves open which directory is named in between.
    EXPECT_TRUE(f.shown[0].startsWith(QStringLiteral("Cannot install into ")));
    EXPECT_TRUE(f.shown[0].endsWith(QStringLiteral(": /media/cd: Read-only file system"))) << f.shown[0].toStdString();
}

TEST(SetupWizard, CancelAsksAndOnlyYesCancels)
{
    Fixture f;
    auto w = f.Make();
    w->next();
    // The answer is still no, so the question is recorded and the wizard stays open on the same
    // page.
    w->reject();
    ASSERT_EQ(f.asked.size(), 1u);
    EXPECT_EQ(f.asked[0], "Abort Orvane setup?");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->currentId(), CSetupWizard::PageUser);
    // Takes effect on the open wizard, because the question function reads this member on each
    // call.
    f.answerYes = true;
    w->reject();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Rejected);
}

TEST(SetupWizard, ThePortPageListsTheComPortsAndTheSystemsPorts)
{
    Fixture f;
    auto w = f.Make();
    QComboBox* ports = w->PortCombo();
    // Eight COM names plus the one port reported by the fixture; the system's port comes last.
    ASSERT_EQ(ports->count(), 9);
    EXPECT_EQ(ports->itemText(0), "COM1");
    EXPECT_EQ(ports->itemText(8), "/dev/ttyUSB0");
    EXPECT_EQ(ports->currentText(), "COM2");
}

} // namespace

int main(int argc, char** argv)
{
    // Has to precede QApplication, which reads its platform settings from the environment while it
    // is being constructed.
    PrepareQtTestEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
