/*
 * Asks for a reason in an editable combo box. An edit runs UpdateOk, which judges the same trimmed
 * text that GetReason hands to the caller. The buttons end the dialog through QDialog's accept and
 * reject.
 */
#include "shell/ReasonDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CReasonDialog::CReasonDialog(const QString& prompt, const QStringList& recent, bool required, QWidget* parent)
    : QDialog(parent)
    , m_required(required)
{
    setWindowTitle(QStringLiteral("Reason for the Change"));
    m_prompt = new QLabel(prompt + (required ? QStringLiteral("\nA reason is required.") : QString()), this);
    m_prompt->setWordWrap(true);
    m_reason = new QComboBox(this);
    m_reason->setObjectName(QStringLiteral("reason"));
    m_reason->setEditable(true);
    m_reason->setInsertPolicy(QComboBox::NoInsert);
    m_reason->setMinimumWidth(360);
    m_reason->addItems(recent);
    // Filling an empty combo box selects its first item; without this reset an old reason would
    // stand there as the answer and OK would start enabled.
    m_reason->setCurrentIndex(-1);
    m_reason->setEditText(QString());
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_reason, &QComboBox::editTextChanged, this, &CReasonDialog::UpdateOk);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_reason);
    layout->addWidget(m_buttons);
    // The text was cleared before the signal was connected, so OK gets its first state here.
    UpdateOk();
}

QString CReasonDialog::GetReason() const
{
    return m_reason->currentText().trimmed();
}

void CReasonDialog::UpdateOk()
{
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!m_required || !GetReason().isEmpty());
}
