/*
 * Lets the user pick a serial port from a list or type one. The caller fills the list with
 * SetEntries, runs the dialog and then reads GetSelection or GetPort. Both read the combo box
 * directly, so the dialog keeps no copy of the choice.
 */
#include "shell/ComSetupDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CComSetupDlg::CComSetupDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Com Setup"));
    setObjectName(QStringLiteral("ComSetup"));
    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("port"));
    m_port->setEditable(true);
    // Typing never adds entries; what was typed is read on OK.
    m_port->setInsertPolicy(QComboBox::NoInsert);
    m_port->lineEdit()->setPlaceholderText(QStringLiteral("/dev/ttyUSB0"));
    m_port->setMinimumContentsLength(12);
    m_port->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* label = new QLabel(QStringLiteral("&Port:"), this);
    label->setBuddy(m_port);
    auto* form = new QFormLayout;
    form->addRow(label, m_port);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(260);
}

void CComSetupDlg::SetEntries(const std::vector<CString>& entries, int selection)
{
    m_port->clear();
    for (const CString& entry : entries)
        m_port->addItem(QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size())));
    // The first item added to an empty combo box becomes current by itself, so "none" has to be
    // set explicitly. With three entries, a selection of 3 or -1 both end as -1.
    m_port->setCurrentIndex(selection >= 0 && selection < m_port->count() ? selection : -1);
}

int CComSetupDlg::GetSelection() const
{
    // Typing leaves the current index where it was, so the text is compared too: with "COM3"
    // selected and edited to "COM31", the index still points at "COM3" but the result is -1.
    const int index = m_port->currentIndex();
    return index >= 0 && m_port->itemText(index) == m_port->currentText() ? index : -1;
}

CString CComSetupDlg::GetPort() const
{
    const QByteArray text = m_port->currentText().trimmed().toUtf8();
    return CString(text.constData(), static_cast<size_t>(text.size()));
}
