/*
 * Moves the alarm dial settings between the document and a modal form. Edit is the whole round
 * trip: it builds the dialog, loads it from the document, runs it and stores the result only when
 * the dialog was accepted. The constructor creates the widgets but leaves the settings unset, so
 * Load has to run before Store can write anything meaningful. Text crosses between the document's
 * strings and Qt as Latin-1.
 */
#include "link/instrument/AlarmDialDlg.h"

#include "document/GravikDoc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

CAlarmDialDlg::CAlarmDialDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Alarm and Fault Dial"));
    auto* form = new QFormLayout(this);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("PhoneNumber"));
    form->addRow(QStringLiteral("Phone Number:"), m_number);
    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("Port"));
    for (int i = 1; i <= 4; ++i)
        m_port->addItem(QStringLiteral("COM%1").arg(i));
    form->addRow(QStringLiteral("Port:"), m_port);
    m_onAlarm = new QCheckBox(QStringLiteral("Dial on ALARM condition"), this);
    m_onAlarm->setObjectName(QStringLiteral("DialOnAlarm"));
    form->addRow(m_onAlarm);
    m_onFault = new QCheckBox(QStringLiteral("Dial on FAULT condition"), this);
    m_onFault->setObjectName(QStringLiteral("DialOnFault"));
    form->addRow(m_onFault);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void CAlarmDialDlg::Load(const CGravikDoc& doc)
{
    m_number->setText(QString::fromLatin1(doc.GetAlarmPhoneNumber().c_str()));
    // A stored port outside the list (a device path) is kept as an entry.
    const QString port = QString::fromLatin1(doc.GetAlarmPortName().c_str());
    // MatchFixedString ignores case, so a stored "com2" selects the existing "COM2" at index 1
    // instead of adding a second entry.
    int index = m_port->findText(port, Qt::MatchFixedString);
    if (index < 0 && !port.isEmpty()) {
        m_port->addItem(port);
        index = m_port->count() - 1;
    }
    // An empty stored port leaves index at -1, which clears the selection; Store then skips the
    // port and the document's value stays as it was.
    m_port->setCurrentIndex(index);
    m_onAlarm->setChecked(doc.GetDialOnAlarm());
    m_onFault->setChecked(doc.GetDialOnFault());
}

void CAlarmDialDlg::Store(CGravikDoc& doc) const
{
    // Characters outside Latin-1 do not survive this conversion.
    doc.SetAlarmPhoneNumber(m_number->text().toLatin1().toStdString());
    if (m_port->currentIndex() >= 0)
        doc.SetAlarmPortName(m_port->currentText().toLatin1().toStdString());
    doc.SetDialOnAlarm(m_onAlarm->isChecked());
    doc.SetDialOnFault(m_onFault->isChecked());
}

int CAlarmDialDlg::Edit(CGravikDoc& doc, QWidget* parent)
{
    CAlarmDialDlg dialog(parent);
    dialog.Load(doc);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    dialog.Store(doc);
    return 1;
}
