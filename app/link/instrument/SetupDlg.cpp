/*
 * Builds the setup form in code and moves values between its widgets and a CSetupValues. Edit runs
 * the whole exchange: fill the widgets, run the dialog modally, and read them back only after OK.
 * The limits come from CSetupValues, the same ones used when the record is read and written.
 */
#include "link/instrument/SetupDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

CSetupDlg::CSetupDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Instrument Setup"));
    // The layout is installed on the dialog and the widgets are its children, so Qt deletes them
    // with it and the member pointers need no delete.
    auto* form = new QFormLayout(this);
    m_tag = new QLineEdit(this);
    m_tag->setObjectName(QStringLiteral("Tag"));
    m_tag->setMaxLength(CSetupValues::kMaxTagLength);
    form->addRow(QStringLiteral("Tag"), m_tag);
    m_autoCycle = new QCheckBox(QStringLiteral("Auto Cycle"), this);
    m_autoCycle->setObjectName(QStringLiteral("AutoCycle"));
    form->addRow(m_autoCycle);
    auto* delayRow = new QHBoxLayout;
    m_delay = new QSpinBox(this);
    m_delay->setObjectName(QStringLiteral("DelayTime"));
    // The spin box also holds setValue to this range, so SetValues cannot show a delay outside it.
    m_delay->setRange(0, CSetupValues::kMaxMinutes);
    delayRow->addWidget(m_delay);
    delayRow->addWidget(new QLabel(QStringLiteral("Min"), this));
    form->addRow(QStringLiteral("Delay Time"), delayRow);
    m_runs = new QSpinBox(this);
    m_runs->setObjectName(QStringLiteral("NumberOfRuns"));
    m_runs->setRange(0, CSetupValues::kMaxRuns);
    form->addRow(QStringLiteral("Number of runs:"), m_runs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void CSetupDlg::SetValues(const CSetupValues& v)
{
    // The tag is held as Latin-1 bytes, one per character, so the 10 character limit of the line
    // edit is also a limit of 10 bytes in GetValues.
    m_tag->setText(QString::fromLatin1(v.tag.c_str()));
    m_autoCycle->setChecked(v.autoCycle);
    m_delay->setValue(v.delayMinutes);
    m_runs->setValue(v.runs);
}

CSetupValues CSetupDlg::GetValues() const
{
    CSetupValues v;
    v.tag = m_tag->text().toLatin1().toStdString();
    v.autoCycle = m_autoCycle->isChecked();
    v.delayMinutes = m_delay->value();
    v.runs = m_runs->value();
    return v;
}

int CSetupDlg::Edit(CSetupValues& values, QWidget* parent)
{
    CSetupDlg dialog(parent);
    dialog.SetValues(values);
    // Cancel, Escape or closing the window leaves the caller's values untouched.
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    values = dialog.GetValues();
    return 1;
}
