#pragma once
// CAlarmDialDlg: the modal "Alarm and Fault Dial" dialog: "Phone Number:",
// "Port:" ("COM1" to "COM4"), "Dial on ALARM condition" and "Dial on FAULT
// condition". OK stores them in the document; Cancel changes nothing.

#include <QDialog>

class CGravikDoc;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CAlarmDialDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAlarmDialDlg(QWidget* parent = nullptr);

    void Load(const CGravikDoc& doc);
    void Store(CGravikDoc& doc) const;
    // Opens on the document's settings and stores them on OK; 1 on OK.
    static int Edit(CGravikDoc& doc, QWidget* parent);

private:
    QLineEdit* m_number;
    QComboBox* m_port;
    QCheckBox* m_onAlarm;
    QCheckBox* m_onFault;
};
