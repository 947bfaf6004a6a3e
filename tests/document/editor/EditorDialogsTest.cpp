// The editor's dialogs with their real widgets: each numeric field refused
// just outside its range (the message names it, the dialog stays open with
// the text kept) and accepted at its bounds, and each dialog's own rules.

#include "EditorTestSupport.h"
#include "dialogs/EditorFields.h"
#include "dialogs/IntMethodDlg.h"
#include "document/editor/AddCompoundDlg.h"
#include "document/editor/AssayWizardDlgs.h"
#include "document/editor/InjectDlg.h"
#include "document/editor/MethodDlg.h"
#include "document/editor/UpdateCompoundDlg.h"

#include "data/IntMethodParameters.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

namespace {

// One row of the bounds table. The dialog string picks a branch in MakeDialog and the field string
// is the object name passed to findChild, so both must match exactly. The test types the text into
// that field, calls accept() and compares the outcome with the rest of the row.
struct BoundCase
{
    const char* dialog;
    const char* field;
    const char* text;
    bool accepted;
    // Null in accepted rows, so it may be read only on the refused branch.
    const char* message; // when refused
};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the same
// namespace as BoundCase. A failing row is then shown as, for example, method analysisTime "0.05"
// instead of raw bytes.
void PrintTo(const BoundCase& c, std::ostream* os)
{
    *os << c.dialog << " " << c.field << " \"" << c.text << "\"";
}

// Builds a new dialog for each call, prepared so that the field under test is the one thing that
// can be refused. A kind that matches no branch gets the update dialog.
std::unique_ptr<QDialog> MakeDialog(const std::string& kind)
{
    CMethod method;
    CIntMethod manual;
    // Mode 0 is manual. A default CIntMethod is automatic, and in that mode the dialog disables
    // its slope field.
    manual.SetMode(0);
    if (kind == "method")
        return std::make_unique<CMethodDlg>("A - PID", method);
    if (kind == "inject")
        return std::make_unique<CInjectDlg>("A - PID", method);
    if (kind == "syringe") {
        // Same dialog class as "inject", but opened on the syringe method, where injectVolume is
        // enabled and injectTime is not.
        method.SetInjectMethod(kInjectSyringe);
        return std::make_unique<CInjectDlg>("A - PID", method);
    }
    if (kind == "intmethod")
        return std::make_unique<CIntMethodDlg>("A - PID", manual);
    if (kind == "add") {
        auto add = std::make_unique<CAddCompoundDlg>(std::vector<CLibraryCompound>(), 1);
        // A blank name is refused with a message of its own, which would spoil the peak number and
        // concentration rows.
        add->findChild<QComboBox*>("compoundName")->setEditText("Benzene");
        return add;
    }
    return std::make_unique<CUpdateCompoundDlg>("Benzene", 1, 1.0f);
}

const BoundCase kBounds[] = {
    { "method", "analysisTime", "0.05", false, "Analysis Time must be a number between 0.1 and 3200." },
    { "method", "analysisTime", "0.1", true, nullptr },
    { "method", "analysisTime", "3200", true, nullptr },
    { "method", "analysisTime", "3200.5", false, "Analysis Time must be a number between 0.1 and 3200." },
    { "method", "analysisTime", "abc", false, "Analysis Time must be a number between 0.1 and 3200." },
    { "method", "ovenTemp", "80", true, nullptr },
    { "method", "ovenTemp", "-1", false, "Oven Temp must be a number between 0 and 80." },
    { "method", "pressure", "15.1", false, "Pressure must be a number between 0 and 15." },
    { "method", "ecdOven", "30", true, nullptr },
    { "method", "ecdOven", "29.9", false, "ECD Oven must be a number between 30 and 200." },
    { "method", "ecdOven", "201", false, "ECD Oven must be a number between 30 and 200." },
    { "inject", "injectTime", "0.1", true, nullptr },
    { "inject", "injectTime", "10.5", false, "Inject Time must be a number between 0.1 and 10." },
    { "inject", "pumpTime", "200", true, nullptr },
    { "inject", "pumpTime", "200.1", false, "Pump Time must be a number between 0 and 200." },
    { "syringe", "injectVolume", "1000", true, nullptr },
    { "syringe", "injectVolume", "1001", false, "Inject Volume must be a number between 0 and 1000." },
    { "intmethod", "slopeUp", "0.001", true, nullptr },
    { "intmethod", "slopeUp", "0.0009", false, "Slope Up must be a number between 0.001 and 100000." },
    { "intmethod", "slopeDown", "100001", false, "Slope Down must be a number between 0.001 and 100000." },
    { "intmethod", "minHeight", "100000", true, nullptr },
    { "intmethod", "minArea", "-0.5", false, "Minimum Area must be a number between 0 and 100000." },
    { "intmethod", "intDelay", "1000", true, nullptr },
    { "intmethod", "intDelay", "1001", false, "Integration Delay must be a whole number between 0 and 1000." },
    { "intmethod", "intDelay", "2.5", false, "Integration Delay must be a whole number between 0 and 1000." },
    { "add", "peakNumber", "99", true, nullptr },
    { "add", "peakNumber", "0", false, "Peak Number must be a whole number between 1 and 99." },
    { "add", "concentration", "0.001", true, nullptr },
    { "add", "concentration", "10001", false, "Concentration must be a number between 0.001 and 10000." },
    { "update", "peakNumber", "0", true, nullptr },
    { "update", "peakNumber", "100", false, "Peak Number must be a whole number between 0 and 99." },
    { "update", "concentration", "50000", true, nullptr },
    { "update", "concentration", "0.0005", false, "Concentration must be a number between 0.001 and 50000." },
};

class DialogBounds : public ::testing::TestWithParam<BoundCase>
{ };

} // namespace

TEST_P(DialogBounds, RefusedOutsideAndAcceptedAtTheBounds)
{
    const BoundCase& c = GetParam();
    // The dialog is not handed this object, yet its messages are collected here, so it must exist
    // before accept() is called.
    ScriptedUiServices ui;
    std::unique_ptr<QDialog> dialog = MakeDialog(c.dialog);
    // Without show() the dialog would be invisible from the start: the visibility check would
    // prove nothing for accepted rows and would fail for refused ones.
    dialog->show();
    auto* field = dialog->findChild<QLineEdit*>(c.field);
    ASSERT_NE(field, nullptr);
    field->setText(c.text);
    dialog->accept();
    if (c.accepted) {
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(dialog->isVisible());
        // The streamed text is evaluated only when the check fails, which means the list is not
        // empty, so front() is valid there.
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
    } else {
        // Stops the test here if the count is wrong, which protects the index below and also
        // proves that one refusal gives one message.
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, c.message);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(field->text(), c.text);
        // focusWidget() reports the focus inside this window even when the window is not active,
        // so the check does not depend on the platform activating it.
        EXPECT_EQ(dialog->focusWidget(), field);
    }
}

INSTANTIATE_TEST_SUITE_P(EditorDialogs, DialogBounds, ::testing::ValuesIn(kBounds));

// The Integration Method dialog takes its ranges from the parameter table that
// orvtool integrate reads: a value just past each table bound is refused with
// the table's range, so the two cannot drift apart.
TEST(EditorDialogs, IntegrationMethodRangesComeFromTheParameterTable)
{
    const std::pair<IntMethodParameterId, const char*> fields[] = {
        { kParamSlopeUp, "slopeUp" },
        { kParamSlopeDown, "slopeDown" },
        { kParamMinHeight, "minHeight" },
        { kParamMinArea, "minArea" },
        { kParamDelay, "intDelay" },
    };
    for (const auto& [id, name] : fields) {
        // The table is indexed by the parameter id, so its order has to follow the enum.
        const IntMethodParameter& p = kIntMethodParameters[id];
        // A step of 1 keeps whole-number parameters whole, so they are refused for their range and
        // not for a fraction. For Slope Up, 0.001 to 100000, the values tried are -0.999 and
        // 100001.
        for (const double outside : { p.minimum - 1, p.maximum + 1 }) {
            ScriptedUiServices ui;
            std::unique_ptr<QDialog> dialog = MakeDialog("intmethod");
            dialog->show();
            // Ten significant digits keep the step past the bound visible. With the default of
            // six, a value such as 1000001 would be written as 1e+06.
            dialog->findChild<QLineEdit*>(name)->setText(QString::number(outside, 'g', 10));
            dialog->accept();
            ASSERT_EQ(ui.messages.size(), 1u) << name << " " << outside;
            EXPECT_EQ(ui.messages[0].text, EditorFields::RangeMessage(p.label, p.minimum, p.maximum, p.whole)) << name;
        }
    }
}

TEST(EditorDialogs, MethodDialogStoresFieldsAndSamplingRates)
{
    ScriptedUiServices ui;
    CMethod method;
    // Set to 1 so that the 60 expected after accepting cannot simply be the value passed in.
    method.SetSampleRate(1.0f);
    CMethodDlg dialog("B - ECD", method);
    EXPECT_EQ(dialog.windowTitle(), "Configure B - ECD Method");
    dialog.findChild<QLineEdit*>("pressure")->setText("12.5");
    dialog.findChild<QComboBox*>("pidState")->setCurrentIndex(1);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // 12.5 has an exact binary form, so comparing floats for equality is sound here.
    EXPECT_EQ(dialog.GetMethod().GetPressure(), 12.5f);
    EXPECT_EQ(dialog.GetMethod().GetPIDState(), 1);
    EXPECT_EQ(dialog.GetMethod().GetSampleRate(), 60.0f);
    EXPECT_EQ(dialog.GetMethod().GetSampleGrpRate(), 4.0f);
}

TEST(EditorDialogs, InjectDialogShowsTheFormulaResultAsTyped)
{
    ScriptedUiServices ui;
    CMethod method; // analysis time 60, pump time 10
    CInjectDlg dialog("A - PID", method);
    EXPECT_EQ(dialog.windowTitle(), "Configure A - PID  Injection");
    auto* formula = dialog.findChild<QLineEdit*>("backFlush");
    // With A = 60 and P = 10, A-P gives 50 and (A+P)*2 gives 140. Results are right-aligned to a
    // common width, so the number of spaces after the equals sign matters. The last case must be a
    // valid formula, because it stays in the field and is what accept() stores below.
    struct
    {
        const char* text;
        const char* result;
    } cases[] = { { "A-P", "=   50.0 Sec" }, { "X", "Unknown variable" }, { "A/0", "Division by 0" },
        { "(A+P)*2", "=  140.0 Sec" } };
    for (const auto& c : cases) {
        formula->clear();
        // Real key presses drive the field, and the result is read without accepting, so this
        // covers the update while typing.
        QTest::keyClicks(formula, c.text);
        EXPECT_EQ(dialog.GetResultText(), c.result) << c.text;
    }
    // Loop and syringe enable their own fields.
    EXPECT_TRUE(dialog.findChild<QLineEdit*>("injectTime")->isEnabled());
    EXPECT_FALSE(dialog.findChild<QLineEdit*>("injectVolume")->isEnabled());
    dialog.findChild<QRadioButton*>("syringe")->setChecked(true);
    EXPECT_FALSE(dialog.findChild<QLineEdit*>("injectTime")->isEnabled());
    EXPECT_TRUE(dialog.findChild<QLineEdit*>("injectVolume")->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.GetMethod().GetInjectMethod(), kInjectSyringe);
    EXPECT_EQ(dialog.GetMethod().GetBackFlushStr(), "(A+P)*2");
    // The method carries both the formula text and its computed value, (60 + 10) * 2 = 140.
    EXPECT_EQ(dialog.GetMethod().GetBackFlushTime(), 140.0f);
}

TEST(EditorDialogs, IntegrationMethodDialogSwapsAutomaticAndManualValues)
{
    ScriptedUiServices ui;
    CIntMethod intMethod; // automatic
    // The two slopes differ so that the field's text shows which set of values is on display.
    intMethod.SetAutoSlopeUp(0.2f);
    intMethod.SetManualSlopeUp(3.0f);
    CIntMethodDlg dialog("A - PID", intMethod);
    EXPECT_EQ(dialog.windowTitle(), "A - PID Integration Method");
    // An empty name drops the prefix together with its separating space.
    EXPECT_EQ(CIntMethodDlg("", intMethod).windowTitle(), "Integration Method");
    auto* slopeUp = dialog.findChild<QLineEdit*>("slopeUp");
    EXPECT_EQ(slopeUp->text(), "0.2");
    EXPECT_FALSE(slopeUp->isEnabled());
    dialog.findChild<QCheckBox*>("automatic")->setChecked(false);
    EXPECT_EQ(slopeUp->text(), "3");
    EXPECT_TRUE(slopeUp->isEnabled());
    slopeUp->setText("4.5");
    // A detour through automatic keeps what was typed.
    dialog.findChild<QCheckBox*>("automatic")->setChecked(true);
    dialog.findChild<QCheckBox*>("automatic")->setChecked(false);
    EXPECT_EQ(slopeUp->text(), "4.5");
    dialog.findChild<QComboBox*>("filter")->setCurrentIndex(3);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetIntMethod().GetMode(), 0);
    EXPECT_EQ(dialog.GetIntMethod().GetManualSlopeUp(), 4.5f);
    // Typing 4.5 changed only the manual slope; the automatic one still has its starting value.
    EXPECT_EQ(dialog.GetIntMethod().GetAutoSlopeUp(), 0.2f);
    EXPECT_EQ(dialog.GetIntMethod().GetFilterSetting(), 3);
}

TEST(EditorDialogs, AddCompoundTakesTheCandidateOrANewCompoundAndRefusesABlankName)
{
    ScriptedUiServices ui;
    CLibraryCompound styrene;
    styrene.SetFields("Styrene", 25.0f, 330.0f, 1, 0, 1, 100.0f, 4.0f, kCalibrateLargest, 1);
    styrene.AddFitPoint(10.0f, 2.0f);
    CLibraryCompound cumene;
    cumene.SetFields("Cumene", 25.0f, 455.0f, 1, 0, 1, 100.0f, 3.0f, kCalibrateClosest, 0);
    {
        // Candidates are passed with Styrene first, so finding Cumene at index 0 shows that the
        // dialog sorts them.
        CAddCompoundDlg dialog({ styrene, cumene }, 3);
        EXPECT_EQ(dialog.windowTitle(), "Add Compound");
        auto* name = dialog.findChild<QComboBox*>("compoundName");
        ASSERT_EQ(name->count(), 2);
        EXPECT_EQ(name->itemText(0), "Cumene"); // sorted
        // Nothing has been chosen yet: the name starts blank although the list holds two
        // candidates. The refusal leaves the dialog usable, and the same one is completed below.
        dialog.accept();
        EXPECT_EQ(ui.Texts(), std::vector<CString>({ "Compound name cannot be blank!" }));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // Typing a candidate's name is enough to select it. Its retention time, window and fit
        // points are carried over, while the concentration and peak number come from the dialog.
        name->setEditText("Styrene");
        dialog.findChild<QLineEdit*>("concentration")->setText("40");
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetPeakNumber(), 3);
        EXPECT_EQ(dialog.GetCompound().GetRetentionTime(), 330.0f);
        EXPECT_EQ(dialog.GetCompound().GetWindowPercent(), 4.0f);
        EXPECT_EQ(dialog.GetCompound().GetFitCount(), 2);
        EXPECT_EQ(dialog.GetCompound().GetCalConcentration(), 40.0f);
    }
    CAddCompoundDlg fresh({ styrene }, 1);
    // This name matches no candidate, so the compound starts from defaults, with retention time 0
    // and concentration 1, and takes nothing from Styrene.
    fresh.findChild<QComboBox*>("compoundName")->setEditText("Trichloroethylene");
    fresh.accept();
    ASSERT_EQ(fresh.result(), QDialog::Accepted);
    EXPECT_EQ(fresh.GetCompound().GetName(), "Trichloroethylene");
    EXPECT_EQ(fresh.GetCompound().GetCalConcentration(), 1.0f);
    EXPECT_EQ(fresh.GetCompound().GetRetentionTime(), 0.0f);
}

TEST(EditorDialogs, UpdateCompoundTitleNamesTheCompound)
{
    CUpdateCompoundDlg dialog("Toluene", 4, 12.5f);
    // The comparison is exact, including the double space and the trailing one.
    EXPECT_EQ(dialog.windowTitle(), "Update Compound  Toluene ");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("peakNumber")->text(), "4");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("concentration")->text(), "12.5");
}

TEST(EditorDialogs, WizardDialogsReturnTheChoice)
{
    CAssayWizardDlgs wizard;
    QString title;
    // The handler has to be registered before the call that opens the dialog, since that call
    // returns only once the dialog is closed. Each registration serves one dialog, so it is
    // repeated before every call.
    OnNextDialog([&](QDialog* dialog) {
        title = dialog->windowTitle();
        // The choice buttons are numbered from 0, so choice1 is the second answer.
        dialog->findChild<QRadioButton*>("choice1")->setChecked(true);
        dialog->accept();
    });
    EXPECT_EQ(wizard.AskCoElution(3, "m-Xylene", "p-Xylene"), IAssayWizardDialogs::ChoiceSecond);
    EXPECT_EQ(title, "Assay Wizard - Step #3");
    // Accepting without touching a button shows that the first answer is preselected.
    OnNextDialog([](QDialog* dialog) { dialog->accept(); });
    EXPECT_EQ(wizard.AskCoElution(2, "a", "b"), IAssayWizardDialogs::ChoiceFirst);
    OnNextDialog([](QDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(wizard.AskCoElution(2, "a", "b"), IAssayWizardDialogs::ChoiceCancel);
    OnNextDialog([&](QDialog* dialog) {
        title = dialog->windowTitle();
        dialog->accept();
    });
    EXPECT_EQ(wizard.ShowNotes("notes"), 1);
    EXPECT_EQ(title, "Assay Wizard Step #1");
}

TEST(EditorDialogs, EnterAcceptsAndEscapeCancels)
{
    ScriptedUiServices ui;
    CUpdateCompoundDlg accepted("Toluene", 2, 5.0f);
    accepted.show();
    // The key goes to a line edit, not the dialog. The edit passes Return on, and QDialog then
    // clicks its default button, which must be visible, hence the show() above.
    QTest::keyClick(accepted.findChild<QLineEdit*>("concentration"), Qt::Key_Return);
    EXPECT_EQ(accepted.result(), QDialog::Accepted);
    CMethodDlg cancelled("A - PID", CMethod());
    cancelled.show();
    QTest::keyClick(cancelled.findChild<QLineEdit*>("pressure"), Qt::Key_Escape);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    // Rejected is also the result of a dialog that was never closed, so this check is what proves
    // that Escape closed it.
    EXPECT_FALSE(cancelled.isVisible());
}
