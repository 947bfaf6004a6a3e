// The Integration Method dialog driven through its fields, and the log
// page's Integration Method command.

#include "review/IntMethodEditDialog.h"
#include "ReviewPageFixture.h"
#include "document/GravikDoc.h"
#include "review/LogView.h"
#include "review/ReviewCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

// Tests the editing of an integration method at two levels: the dialog on its own, filled in and
// accepted without running it modally, and the log page's command with a callback in the dialog's
// place. The method built here has automatic slopes of 0.5 and 0.25 against manual ones of 3 and
// 4, so a field that shows the wrong set is caught. Messages raised by refused input collect in
// the scripted UI services, while the page test reads its outcome from the loaded analysis.
CIntMethod AutomaticMethod()
{
    CIntMethod method;
    method.SetMode(1);
    method.SetAutoSlopeUp(0.5f);
    method.SetAutoSlopeDown(0.25f);
    method.SetManualSlopeUp(3);
    method.SetManualSlopeDown(4);
    method.SetManualMinHeight(2);
    return method;
}

// Selecting all first makes the typed keys replace the old text instead of adding to it. Key
// events also pass through a validator on the field, which setText would bypass.
void Type(QLineEdit* edit, const char* text)
{
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(text));
}

TEST(IntMethodEditDialogTest, ModeSwapsTheShownValuesAndOkChecksRanges)
{
    ScriptedUiServices ui;
    IntMethodEditDialog dialog(AutomaticMethod(), "A - PID");
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("A - PID Integration Method"));
    EXPECT_TRUE(dialog.AutomaticBox()->isChecked());
    EXPECT_EQ(dialog.SlopeUpEdit()->text(), QStringLiteral("0.5"));
    EXPECT_FALSE(dialog.SlopeUpEdit()->isEnabled());

    dialog.AutomaticBox()->setChecked(false);
    EXPECT_EQ(dialog.SlopeUpEdit()->text(), QStringLiteral("3"));
    EXPECT_EQ(dialog.MinHeightEdit()->text(), QStringLiteral("2"));
    EXPECT_TRUE(dialog.SlopeDownEdit()->isEnabled());

    const struct
    {
        QLineEdit* edit;
        const char* bad;
        const char* message;
    } refused[] = {
        { dialog.SlopeUpEdit(), "0.0005", "Please enter a number between 0.001 and 100000." },
        { dialog.MinAreaEdit(), "-1", "Please enter a number between 0 and 100000." },
        { dialog.DelayEdit(), "2.5", "Please enter an integer between 0 and 1000." },
        { dialog.DelayEdit(), "abc", "Please enter an integer between 0 and 1000." },
    };
    // The good text goes back after each bad value, so a refusal can only come from the field
    // under test. The result stays Rejected because accept() must leave the dialog unfinished when
    // a value is out of range.
    for (const auto& r : refused) {
        const QString good = r.edit->text();
        Type(r.edit, r.bad);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << r.bad;
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages.back().text, r.message);
        r.edit->setText(good);
    }
    Type(dialog.SlopeUpEdit(), "1.5");
    Type(dialog.DelayEdit(), "12");
    dialog.FilterCombo()->setCurrentIndex(3);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const CIntMethod& result = dialog.GetMethod();
    EXPECT_EQ(result.GetMode(), 0);
    // Slope down was not touched and keeps the manual 4; the automatic 0.5 survives although the
    // dialog ended in manual mode.
    EXPECT_FLOAT_EQ(result.GetManualSlopeUp(), 1.5f);
    EXPECT_FLOAT_EQ(result.GetManualSlopeDown(), 4);
    EXPECT_FLOAT_EQ(result.GetAutoSlopeUp(), 0.5f);
    EXPECT_EQ(result.GetIntDelay(), 12);
    EXPECT_EQ(result.GetFilterSetting(), 3);
}

class LogIntMethodTest : public ReviewPageTest
{ };

TEST_F(LogIntMethodTest, OkStoresTheMethodAndReintegrates)
{
    ReviewAnalysis fields;
    fields.peaks = { { "Benzene", 1, 10, 2 } };
    ASSERT_TRUE(WriteReviewAnalysis(Data("A.PID"), fields));
    CGravikDoc doc;
    CLogView page;
    page.Create(nullptr, QRect(0, 0, 1000, 640), 335, &doc);
    page.OnInitialUpdate();
    int opened = 0;
    // The callback sets the delay to 7 even when it returns 0, so the first command also proves
    // that a cancelled edit is dropped.
    page.SetIntMethodEditor([&opened](CIntMethod& method, QWidget*) {
        ++opened;
        method.SetIntDelay(7);
        return opened == 2 ? 1 : 0; // cancelled the first time
    });
    page.OnCommand(ReviewCommand::IntegrationMethod);
    EXPECT_EQ(page.GetAnalysis().GetIntDelay(), 0);
    EXPECT_EQ(page.GetAnalysis().FindPeak("Benzene"), 0);
    page.OnCommand(ReviewCommand::IntegrationMethod);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(page.GetAnalysis().GetIntDelay(), 7);
    EXPECT_EQ(page.GetAnalysis().FindPeak("Benzene"), -1); // integrated again
}

} // namespace
