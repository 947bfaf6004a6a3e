/*
 * Edits a private copy of an integration method in a form and hands it back only when the user
 * accepts. The constructor fills the fields from the copy, and switching the automatic box changes
 * the copy's mode and refills the fields that depend on it. On OK every number is read and checked
 * before the values are stored, so a rejected entry leaves the dialog open. Edit wraps the whole
 * exchange for a caller that just wants its method updated.
 */
#include "review/IntMethodEditDialog.h"

#include "services/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <cmath>

namespace {

// A field with its unit after it.
QWidget* WithUnit(QLineEdit* edit, const char* unit, QWidget* parent)
{
    // Adding the field to the row's layout also makes it a child of box, although it was created
    // with the dialog as its parent; box then owns both the field and the unit label.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit);
    row->addWidget(new QLabel(QString::fromLatin1(unit), box));
    return box;
}

QString Number(double value)
{
    // Seven significant digits hide the noise of a float widened to double: 0.1f shows as 0.1, not
    // 0.1000000015.
    return QString::number(value, 'g', 7);
}

} // namespace

IntMethodEditDialog::IntMethodEditDialog(const CIntMethod& method, const CString& title, QWidget* parent)
    : QDialog(parent)
    , m_method(method)
{
    setWindowTitle(title.empty() ? QStringLiteral("Integration Method")
                                 : QString::fromStdString(title) + QStringLiteral(" Integration Method"));
    m_automatic = new QCheckBox(QStringLiteral("Automatic Integration"), this);
    m_slopeUp = new QLineEdit(this);
    m_slopeDown = new QLineEdit(this);
    m_minHeight = new QLineEdit(this);
    m_minArea = new QLineEdit(this);
    m_delay = new QLineEdit(this);
    m_filter = new QComboBox(this);
    m_filter->addItems({ QStringLiteral("1 (High Filtering)"), QStringLiteral("2 "), QStringLiteral("3"),
        QStringLiteral("4 (Low Filtering)") });

    auto* form = new QFormLayout;
    form->addRow(m_automatic);
    form->addRow(QStringLiteral("Slope Up:"), WithUnit(m_slopeUp, "mV/s", this));
    form->addRow(QStringLiteral("Slope Down:"), WithUnit(m_slopeDown, "mV/s", this));
    form->addRow(QStringLiteral("Minimum Height:"), WithUnit(m_minHeight, "mV", this));
    form->addRow(QStringLiteral("Minimum Area:"), WithUnit(m_minArea, "mVs", this));
    form->addRow(QStringLiteral("Integration Delay:"), WithUnit(m_delay, "Sec", this));
    form->addRow(QStringLiteral("Filter Level:"), m_filter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &IntMethodEditDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    m_automatic->setChecked(m_method.GetMode() == 1);
    m_minArea->setText(Number(m_method.GetMinArea()));
    m_delay->setText(QString::number(m_method.GetIntDelay()));
    // The combo has entries 0 to 3, so a larger stored setting selects the last one, "4 (Low
    // Filtering)".
    m_filter->setCurrentIndex(std::min<int>(m_method.GetFilterSetting(), 3));
    ShowModeValues();
    // Connected after the fields are first filled, so the setChecked call above does not run this
    // handler. The mode must be set before ShowModeValues, which reads it back to decide whether
    // the fields are enabled.
    connect(m_automatic, &QCheckBox::toggled, this, [this](bool on) {
        m_method.SetMode(on ? 1 : 0);
        ShowModeValues();
    });
}

void IntMethodEditDialog::ShowModeValues()
{
    const bool automatic = m_method.GetMode() == 1;
    m_slopeUp->setText(Number(m_method.GetSlopeUp()));
    m_slopeDown->setText(Number(m_method.GetSlopeDown()));
    m_minHeight->setText(Number(m_method.GetMinHeight()));
    for (QLineEdit* edit : { m_slopeUp, m_slopeDown, m_minHeight })
        edit->setEnabled(!automatic);
}

bool IntMethodEditDialog::ReadNumber(QLineEdit* edit, double low, double high, bool whole, double& value)
{
    // The checks run in order: the text must parse, then be whole if asked, then lie in the range,
    // both ends included. With whole set, 2.5 fails because floor gives 2. A NaN fails too, since
    // its comparisons with the limits are false.
    bool ok = false;
    // The program's own decimal point, whatever the user's locale.
    value = QLocale::c().toDouble(edit->text().trimmed(), &ok);
    if (ok && whole)
        ok = value == std::floor(value);
    if (ok && value >= low && value <= high)
        return true;
    UiServices().Show(whole ? QuelFormat("Please enter an integer between %g and %g.", low, high)
                            : QuelFormat("Please enter a number between %g and %g.", low, high),
        CString(), IUiServices::Exclamation);
    // Focus and selection go to the rejected field, so that the user can type over it at once.
    edit->setFocus();
    edit->selectAll();
    return false;
}

void IntMethodEditDialog::accept()
{
    const bool automatic = m_automatic->isChecked();
    double slopeUp = 0, slopeDown = 0, minHeight = 0, minArea = 0, delay = 0;
    // The || chain stops at the first field that fails, so one message appears at a time and none
    // of the setters below has run yet.
    if (!ReadNumber(m_slopeUp, 0.001, 100000, false, slopeUp)
        || !ReadNumber(m_slopeDown, 0.001, 100000, false, slopeDown)
        || !ReadNumber(m_minHeight, 0, 100000, false, minHeight) || !ReadNumber(m_minArea, 0, 100000, false, minArea)
        || !ReadNumber(m_delay, 0, 1000, true, delay))
        return;
    m_method.SetMode(automatic ? 1 : 0);
    // The cast loses nothing: ReadNumber has accepted only whole numbers from 0 to 1000.
    m_method.SetIntDelay(static_cast<int>(delay));
    m_method.SetMinArea(static_cast<float>(minArea));
    m_method.SetMinHeight(static_cast<float>(minHeight));
    if (!automatic) {
        m_method.SetSlopeUp(static_cast<float>(slopeUp));
        m_method.SetSlopeDown(static_cast<float>(slopeDown));
    }
    // The index is stored, not the number in the label: "1 (High Filtering)" is stored as 0.
    m_method.SetFilterLevel(static_cast<unsigned char>(m_filter->currentIndex()));
    QDialog::accept();
}

int IntMethodEditDialog::Edit(CIntMethod& method, QWidget* parent)
{
    // The dialog works on its own copy, so after Cancel the caller's method is unchanged, even if
    // the automatic box was switched in between.
    IntMethodEditDialog dialog(method, CString(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    method = dialog.GetMethod();
    return 1;
}
