/*
 * Edits a copy of an integration method. The constructor builds the fields and fills them from the
 * copy; toggling the check box runs OnAutomatic, which stores the typed manual values, changes the
 * mode and has ShowModeValues refill the three fields that depend on it. On OK, accept checks the
 * editable fields against the parameter table before it writes them to the copy, and closes the
 * dialog only if they pass. Edit runs the dialog modally and hands the result to the caller's
 * method only on OK.
 */
#include "dialogs/IntMethodDlg.h"

#include "dialogs/EditorFields.h"

#include "data/IntMethodParameters.h"

#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace EditorFields;

namespace {

const char* const kFilterNames[] = { "1 (High Filtering)", "2 ", "3", "4 (Low Filtering)" };

// Reads one field against the parameter table's range, so the dialog accepts
// exactly what orvtool accepts. The field's text is the table's label.
bool ReadParameter(QLineEdit* edit, IntMethodParameterId id, double& value, const CString& caption)
{
    // The id is used as the index into the table, so the two must keep the same order.
    const IntMethodParameter& p = kIntMethodParameters[id];
    // RangeMessage removes the colon again, so the message shows the bare label.
    const std::string field = std::string(p.label) + ":";
    if (!p.whole)
        return ReadRanged(edit, field.c_str(), p.minimum, p.maximum, value, caption);
    // ReadWhole writes an int, so the number goes through a local; value stays unchanged when the
    // field is refused.
    int whole = 0;
    if (!ReadWhole(edit, field.c_str(), static_cast<int>(p.minimum), static_cast<int>(p.maximum), whole, caption))
        return false;
    value = whole;
    return true;
}

} // namespace

CIntMethodDlg::CIntMethodDlg(const CString& name, const CIntMethod& intMethod, QWidget* parent)
    : QDialog(parent)
    , m_intMethod(intMethod)
    , m_caption(name.empty() ? CString("Integration Method") : QuelFormat("%s Integration Method", name.c_str()))
{
    setWindowTitle(ToQString(m_caption));
    setObjectName(QStringLiteral("IntMethodDlg"));
    auto* grid = new QGridLayout;
    m_automatic = new QCheckBox(QStringLiteral("Automatic Integration"));
    m_automatic->setObjectName(QStringLiteral("automatic"));
    grid->addWidget(m_automatic, 0, 0, 1, 3);
    int row = 1;
    // Adds one row of label, field and unit. row is captured by reference so that each call moves
    // down a line: the five calls fill rows 1 to 5 and leave row 6 to the filter.
    auto edit = [grid, &row](const char* label, const char* unit, const char* objectName) {
        auto* field = new QLineEdit;
        field->setObjectName(QString::fromLatin1(objectName));
        auto* caption = new QLabel(QString::fromLatin1(label));
        caption->setBuddy(field);
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1);
        grid->addWidget(new QLabel(QString::fromLatin1(unit)), row, 2);
        ++row;
        return field;
    };
    m_slopeUp = edit("Slope Up:", "mV/s", "slopeUp");
    m_slopeDown = edit("Slope Down:", "mV/s", "slopeDown");
    m_minHeight = edit("Minimum Height:", "mV", "minHeight");
    m_minArea = edit("Minimum Area:", "mVs", "minArea");
    m_intDelay = edit("Integration Delay:", "Sec", "intDelay");
    m_filter = new QComboBox;
    m_filter->setObjectName(QStringLiteral("filter"));
    for (const char* filterName : kFilterNames)
        m_filter->addItem(QString::fromLatin1(filterName));
    // A stored setting of 4 or more has no entry in the list and shows as the first one; OK then
    // stores 0 unless the user picks another.
    m_filter->setCurrentIndex(m_intMethod.GetFilterSetting() < 4 ? m_intMethod.GetFilterSetting() : 0);
    grid->addWidget(new QLabel(QStringLiteral("Filter Level:")), row, 0);
    grid->addWidget(m_filter, row, 1);

    m_minArea->setText(FormatNumber(m_intMethod.GetMinArea()));
    m_intDelay->setText(QString::number(m_intMethod.GetIntDelay()));
    m_automatic->setChecked(m_intMethod.GetMode() == 1);
    ShowModeValues();
    // Connected after setChecked, so that filling the dialog does not run OnAutomatic.
    connect(m_automatic, &QCheckBox::toggled, this, &CIntMethodDlg::OnAutomatic);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CIntMethodDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CIntMethodDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

void CIntMethodDlg::ShowModeValues()
{
    const bool automatic = m_intMethod.GetMode() == 1;
    m_slopeUp->setText(FormatNumber(m_intMethod.GetSlopeUp()));
    m_slopeDown->setText(FormatNumber(m_intMethod.GetSlopeDown()));
    m_minHeight->setText(FormatNumber(m_intMethod.GetMinHeight()));
    m_slopeUp->setEnabled(!automatic);
    m_slopeDown->setEnabled(!automatic);
    m_minHeight->setEnabled(!automatic);
}

void CIntMethodDlg::OnAutomatic()
{
    // Manual values typed so far are kept in the copy before they are swapped
    // out of sight, so switching back shows them again.
    if (m_intMethod.GetMode() == 0) {
        // Text that is not a number leaves the stored value as it is; ranges are not checked until
        // OK.
        m_intMethod.SetSlopeUp(static_cast<float>(NumberOr(m_slopeUp, m_intMethod.GetSlopeUp())));
        m_intMethod.SetSlopeDown(static_cast<float>(NumberOr(m_slopeDown, m_intMethod.GetSlopeDown())));
        m_intMethod.SetMinHeight(static_cast<float>(NumberOr(m_minHeight, m_intMethod.GetMinHeight())));
    }
    // The mode changes only after the manual values are stored, and before ShowModeValues, which
    // reads it from the copy.
    m_intMethod.SetMode(m_automatic->isChecked() ? 1 : 0);
    ShowModeValues();
}

void CIntMethodDlg::accept()
{
    const bool automatic = m_automatic->isChecked();
    double slopeUp = 0;
    double slopeDown = 0;
    // Starts from the copy's height because automatic mode skips this field's check but still
    // stores minHeight below. The slopes are not stored in that mode, so 0 will do for them.
    double minHeight = m_intMethod.GetMinHeight();
    double minArea = 0;
    double intDelay = 0;
    // The automatic values are shown disabled: they are not the user's to
    // correct, so only the fields that can be edited are checked.
    if (!automatic
        && (!ReadParameter(m_slopeUp, kParamSlopeUp, slopeUp, m_caption)
            || !ReadParameter(m_slopeDown, kParamSlopeDown, slopeDown, m_caption)
            || !ReadParameter(m_minHeight, kParamMinHeight, minHeight, m_caption)))
        return;
    if (!ReadParameter(m_minArea, kParamMinArea, minArea, m_caption)
        || !ReadParameter(m_intDelay, kParamDelay, intDelay, m_caption))
        return;
    // A refused field has returned before this point, so the entries reach the copy together or
    // not at all.
    m_intMethod.SetMode(automatic ? 1 : 0);
    m_intMethod.SetIntDelay(static_cast<int>(intDelay));
    m_intMethod.SetMinArea(static_cast<float>(minArea));
    m_intMethod.SetMinHeight(static_cast<float>(minHeight));
    if (!automatic) {
        m_intMethod.SetSlopeUp(static_cast<float>(slopeUp));
        m_intMethod.SetSlopeDown(static_cast<float>(slopeDown));
    }
    m_intMethod.SetFilterLevel(static_cast<unsigned char>(m_filter->currentIndex()));
    QDialog::accept();
}

int CIntMethodDlg::Edit(const CString& name, CIntMethod& intMethod, QWidget* parent)
{
    CIntMethodDlg dialog(name, intMethod, parent);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    intMethod = dialog.GetIntMethod();
    return 1;
}
