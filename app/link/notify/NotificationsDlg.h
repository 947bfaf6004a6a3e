#pragma once
// CNotificationsDlg: "Notifications" of the Communications menu. Edits the
// e-mail server, the webhook token and certificates, the three rules (alarm,
// fault, communication: recipients, URLs, hold-off), the silent time; shows
// the delivery log as it grows; "Send test notification" queues a test to
// every recipient and URL. OK stores, Cancel leaves everything as it was.

#include <QDialog>

#include <functional>

class CNotificationsModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class CNotificationsDlg : public QDialog
{
    Q_OBJECT
public:
    // serial: the connected instrument's serial number for the test message.
    CNotificationsDlg(CNotificationsModel& model, std::function<QString()> serial, QWidget* parent = nullptr);

    // The log shown again (the center's LogChanged calls it).
    void RefreshLog();
    // What the last test or OK said (also shown under the buttons).
    QString GetMessage() const;

    QPushButton* TestButton() const { return m_test; }

    void accept() override;

private:
    void ToModel();
    void SendTest();

    CNotificationsModel& m_model;
    std::function<QString()> m_serial;
    QLineEdit* m_server = nullptr;
    QSpinBox* m_port = nullptr;
    QComboBox* m_security = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_smtpCertificate = nullptr;
    QLineEdit* m_token = nullptr;
    QLineEdit* m_webhookCertificate = nullptr;
    QLineEdit* m_recipients[3] = {};
    QLineEdit* m_webhooks[3] = {};
    QSpinBox* m_holdOff[2] = {};
    QSpinBox* m_silent = nullptr;
    QLabel* m_message = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QPushButton* m_test = nullptr;
};
