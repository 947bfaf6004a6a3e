/*
 * Edits the injection part of a method held as a private copy. The constructor fills the fields
 * from the copy; edits to the formula then pull the fields back into it, evaluate the formula and
 * show the outcome. Switching the injection type changes which fields are enabled. OK checks the
 * enabled number fields, writes the values and evaluates once more before closing. The copy also
 * changes during editing, so a caller should take GetMethod only after the dialog was accepted.
 */
#include "document/editor/InjectDlg.h"

#include "dialogs/EditorFields.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace EditorFields;

CInjectDlg::CInjectDlg(const CString& name, const CMethod& method, QWidget* parent)
    : QDialog(parent)
    , m_method(method)
    , m_caption(QuelFormat("Configure %s  Injection", name.c_str()))
{
    setWindowTitle(ToQString(m_caption));
    setObjectName(QStringLiteral("InjectDlg"));
    auto* grid = new QGridLayout;
    m_loop = new QRadioButton(QStringLiteral("Loop"));
    m_loop->setObjectName(QStringLiteral("loop"));
    m_syringe = new QRadioButton(QStringLiteral("Syringe"));
    m_syringe->setObjectName(QStringLiteral("syringe"));
    grid->addWidget(m_loop, 0, 0);
    grid->addWidget(m_syringe, 0, 1);
    // Builds one grid row of caption, field and unit, and returns the field so that it can be read
    // later. The layout gives the widgets their parent once it is installed on the dialog.
    auto edit = [this, grid](int row, const char* label, const char* unit, const char* objectName, double value) {
        auto* field = new QLineEdit(FormatNumber(value));
        field->setObjectName(QString::fromLatin1(objectName));
        auto* caption = new QLabel(QString::fromLatin1(label));
        caption->setBuddy(field);
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1);
        if (unit)
            grid->addWidget(new QLabel(QString::fromLatin1(unit)), row, 2);
        return field;
    };
    m_injectTime = edit(1, "Inject Time:", "sec", "injectTime", m_method.GetInjectTime());
    m_pumpTime = edit(2, "Pump Time", "sec", "pumpTime", m_method.GetPumpTime());
    m_injectVolume = edit(3, "Inject Volume:", "uL", "injectVolume", m_method.GetInjectVolume());
    m_backFlush = new QLineEdit(ToQString(m_method.GetBackFlushStr()));
    m_backFlush->setObjectName(QStringLiteral("backFlush"));
    grid->addWidget(new QLabel(QStringLiteral("Backflush Time:")), 4, 0);
    grid->addWidget(m_backFlush, 4, 1);
    m_result = new QLabel(QStringLiteral("= 50 sec"));
    m_result->setObjectName(QStringLiteral("result"));
    // Reserves room for the longest message, so the grid does not shift while the formula is
    // typed.
    m_result->setMinimumWidth(m_result->fontMetrics().horizontalAdvance(QStringLiteral("Unknown variable  ")));
    grid->addWidget(m_result, 4, 2);
    // The dilution factor is kept in the method but not offered for editing.
    m_dilution = new QLineEdit(FormatNumber(m_method.GetDilutionFactor()));
    m_dilution->setObjectName(QStringLiteral("dilution"));
    m_dilution->setVisible(false);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CInjectDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CInjectDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    (m_method.GetInjectMethod() == kInjectSyringe ? m_syringe : m_loop)->setChecked(true);
    // Listening to one button is enough: the two exclude each other, so choosing Syringe also
    // toggles Loop off.
    connect(m_loop, &QRadioButton::toggled, this, &CInjectDlg::OnInjectMethod);
    connect(m_backFlush, &QLineEdit::textEdited, this, &CInjectDlg::OnFormulaChanged);
    // The initial check was made before the signal was connected, so the enabled state has to be
    // set by hand here.
    OnInjectMethod();
    // Replaces the placeholder text with the result and error state already held by the copied
    // method; the formula is not evaluated here.
    ShowResult();
}

QString CInjectDlg::GetResultText() const
{
    return m_result->text();
}

void CInjectDlg::OnInjectMethod()
{
    const bool loop = m_loop->isChecked();
    // The copy follows the buttons at once, so a formula evaluated before OK already runs with the
    // chosen injection type.
    m_method.SetInjectMethod(loop ? kInjectLoop : kInjectSyringe);
    m_injectTime->setEnabled(loop);
    m_pumpTime->setEnabled(loop);
    m_injectVolume->setEnabled(!loop);
}

// A field that holds no number leaves the copy's present value in place. Ranges are not checked
// here, because half-typed input is normal while editing; accept does that.
void CInjectDlg::ReadFieldsQuietly()
{
    m_method.SetInjectTime(static_cast<float>(NumberOr(m_injectTime, m_method.GetInjectTime())));
    m_method.SetPumpTime(static_cast<float>(NumberOr(m_pumpTime, m_method.GetPumpTime())));
    m_method.SetInjectVolume(static_cast<float>(NumberOr(m_injectVolume, m_method.GetInjectVolume())));
    m_method.SetBackFlushStr(ToCString(m_backFlush->text()));
}

void CInjectDlg::OnFormulaChanged()
{
    // The fields must be read first, so that the evaluation works on the formula and numbers now
    // on screen.
    ReadFieldsQuietly();
    m_method.EvaluateBackFlushFormula();
    ShowResult();
}

void CInjectDlg::ShowResult()
{
    QString text;
    switch (m_method.GetFormulaError()) {
    case kFormulaOk:
        // One decimal in a width of six: 12.34 is shown as 12.3 with two blanks before it.
        text = ToQString(QuelFormat("= %6.1f Sec", static_cast<double>(m_method.GetBackFlushTime())));
        break;
    case kFormulaBadCharacter:
        text = QStringLiteral("Unknown variable");
        break;
    case kFormulaDivideByZero:
        text = QStringLiteral("Division by 0");
        break;
    // Any other error code leaves the text empty, which clears the previous result.
    default:
        break;
    }
    m_result->setText(text);
}

void CInjectDlg::accept()
{
    // Fields the user cannot reach (disabled for the other injection, or
    // hidden) are not checked, so an odd stored value never locks the dialog.
    double injectTime = m_method.GetInjectTime();
    double pumpTime = m_method.GetPumpTime();
    double injectVolume = m_method.GetInjectVolume();
    const bool loop = m_loop->isChecked();
    // The first field that fails ends the check and returns without closing, leaving the dialog
    // open for correction. With Loop chosen, an inject time of 12 is outside 0.1 to 10, so the
    // pump time is not looked at.
    if (loop) {
        if (!ReadRanged(m_injectTime, "Inject Time:", 0.1, 10, injectTime, m_caption)
            || !ReadRanged(m_pumpTime, "Pump Time", 0, 200, pumpTime, m_caption))
            return;
    } else if (!ReadRanged(m_injectVolume, "Inject Volume:", 0, 1000, injectVolume, m_caption)) {
        return;
    }
    // Reached only when the checks have passed, so a refused OK writes none of these values. The
    // numbers of the other injection type were not read from their fields and go back as the copy
    // held them.
    m_method.SetInjectMethod(loop ? kInjectLoop : kInjectSyringe);
    m_method.SetInjectTime(static_cast<float>(injectTime));
    m_method.SetPumpTime(static_cast<float>(pumpTime));
    m_method.SetInjectVolume(static_cast<float>(injectVolume));
    m_method.SetBackFlushStr(ToCString(m_backFlush->text()));
    // Evaluated again because the numbers may have changed since the last edit of the formula. A
    // formula error is shown but does not keep the dialog from closing.
    m_method.EvaluateBackFlushFormula();
    ShowResult();
    QDialog::accept();
}
