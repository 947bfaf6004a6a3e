/*
 * Shows the notification settings in widgets and hands the edits to the model, which checks,
 * stores and sends. The constructor fills the widgets from the model's copy of the settings;
 * ToModel carries them back, and both SendTest and accept call it before asking the model to act.
 * Results come back as text for the message label, and the log is read from the model anew on each
 * refresh. The model is held by reference and must outlive the dialog.
 */
#include "link/notify/NotificationsDlg.h"

#include "link/notify/NotificationsModel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The stored secret itself is never put into the field; only the placeholder tells whether there
// is one. The edit has no parent yet: the form layout it is added to gives it one.
QLineEdit* SecretEdit(bool stored)
{
    auto* edit = new QLineEdit;
    edit->setEchoMode(QLineEdit::Password);
    edit->setPlaceholderText(stored ? QStringLiteral("(stored; type to replace)") : QStringLiteral("(none)"));
    return edit;
}

} // namespace

// Builds the groups from top to bottom. Widgets are created without a parent and get one when
// their layout is placed in the dialog, which then deletes them.
CNotificationsDlg::CNotificationsDlg(CNotificationsModel& model, std::function<QString()> serial, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_serial(std::move(serial))
{
    setWindowTitle("Notifications");
    const CNotificationSettings& s = model.Settings();
    auto* layout = new QVBoxLayout(this);

    auto* mail = new QGroupBox("E-mail (SMTP)");
    auto* mailForm = new QFormLayout(mail);
    m_server = new QLineEdit(s.smtpServer);
    m_port = new QSpinBox;
    m_port->setRange(1, 65535);
    m_port->setValue(s.smtpPort);
    m_security = new QComboBox;
    // These texts must equal those of SecurityName: setCurrentText selects by text and would leave
    // the first entry selected if none matched.
    m_security->addItems({ "STARTTLS", "TLS", "None" });
    m_security->setCurrentText(CNotificationSettings::SecurityName(s.smtpSecurity));
    m_user = new QLineEdit(s.smtpUser);
    m_password = SecretEdit(model.HasPassword());
    m_from = new QLineEdit(s.smtpFrom);
    m_smtpCertificate = new QLineEdit(s.smtpCertificate);
    m_smtpCertificate->setPlaceholderText("(the system's authorities)");
    mailForm->addRow("Server:", m_server);
    mailForm->addRow("Port:", m_port);
    mailForm->addRow("Security:", m_security);
    mailForm->addRow("User:", m_user);
    mailForm->addRow("Password:", m_password);
    mailForm->addRow("Sender:", m_from);
    mailForm->addRow("Server certificate:", m_smtpCertificate);
    layout->addWidget(mail);

    auto* hooks = new QGroupBox("Webhooks");
    auto* hookForm = new QFormLayout(hooks);
    // As with the password, the model only tells whether a token exists.
    m_token = SecretEdit(model.HasToken());
    m_webhookCertificate = new QLineEdit(s.webhookCertificate);
    m_webhookCertificate->setPlaceholderText("(the system's authorities)");
    hookForm->addRow("Token:", m_token);
    hookForm->addRow("Server certificate:", m_webhookCertificate);
    layout->addWidget(hooks);

    auto* rules = new QGroupBox("Send");
    auto* grid = new QGridLayout(rules);
    grid->addWidget(new QLabel("E-mail to"), 0, 1);
    grid->addWidget(new QLabel("Webhook URLs"), 0, 2);
    grid->addWidget(new QLabel("Hold-off (min)"), 0, 3);
    const char* names[3] = { "Alarm:", "Fault:", "Communication:" };
    // Rule i sits in grid row i + 1, because row 0 holds the column titles. The order is that of
    // NotificationRuleKind.
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(names[i]), i + 1, 0);
        m_recipients[i] = new QLineEdit(s.rules[i].recipients.join(", "));
        m_webhooks[i] = new QLineEdit(s.rules[i].webhooks.join(" "));
        grid->addWidget(m_recipients[i], i + 1, 1);
        grid->addWidget(m_webhooks[i], i + 1, 2);
        // Only alarms and faults have a hold-off, and m_holdOff has just two elements; index 2
        // would lie outside it.
        if (i < 2) {
            m_holdOff[i] = new QSpinBox;
            m_holdOff[i]->setRange(0, CNotificationSettings::kMaxMinutes);
            m_holdOff[i]->setValue(s.rules[i].holdOffMinutes);
            grid->addWidget(m_holdOff[i], i + 1, 3);
        }
    }
    auto* silentRow = new QFormLayout;
    m_silent = new QSpinBox;
    m_silent->setRange(1, CNotificationSettings::kMaxMinutes);
    m_silent->setValue(s.silentMinutes);
    m_silent->setSuffix(" min");
    silentRow->addRow("Communication lost after:", m_silent);
    // Row 4 follows the three rule rows (1 to 3); the silent time spans all four columns.
    grid->addLayout(silentRow, 4, 0, 1, 4);
    layout->addWidget(rules);

    // The text is empty unless the secret store in use has something to tell, so normally no label
    // is added.
    if (!model.SecretWarning().isEmpty()) {
        auto* warning = new QLabel(model.SecretWarning());
        warning->setWordWrap(true);
        layout->addWidget(warning);
    }

    layout->addWidget(new QLabel("Delivery log:"));
    m_log = new QPlainTextEdit;
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The stretch of 1 gives the log the extra height when the dialog grows.
    layout->addWidget(m_log, 1);

    m_message = new QLabel;
    m_message->setWordWrap(true);
    layout->addWidget(m_message);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The action role keeps the dialog open on a click; neither accepted nor rejected is emitted
    // for it.
    m_test = buttons->addButton("Send test notification", QDialogButtonBox::ActionRole);
    // accept is virtual, so this connection runs the override below, which can refuse to close.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_test, &QPushButton::clicked, this, &CNotificationsDlg::SendTest);
    layout->addWidget(buttons);
    // Names for tests and for the accessibility tools.
    const std::pair<QWidget*, const char*> named[] = { { m_server, "server" }, { m_port, "port" },
        { m_security, "security" }, { m_user, "user" }, { m_password, "password" }, { m_from, "sender" },
        { m_smtpCertificate, "smtpCertificate" }, { m_token, "token" }, { m_webhookCertificate, "webhookCertificate" },
        { m_recipients[0], "alarmRecipients" }, { m_recipients[1], "faultRecipients" },
        { m_recipients[2], "communicationRecipients" }, { m_webhooks[0], "alarmWebhooks" },
        { m_webhooks[1], "faultWebhooks" }, { m_webhooks[2], "communicationWebhooks" },
        { m_holdOff[0], "alarmHoldOff" }, { m_holdOff[1], "faultHoldOff" }, { m_silent, "silentMinutes" },
        { m_log, "log" }, { m_message, "message" } };
    // Reads the pointers copied into the table, so it must come after all the widgets have been
    // created.
    for (const auto& [widget, name] : named)
        widget->setObjectName(name);
    RefreshLog();
}

// Overwrites the model's working copy only; nothing is stored until the model's Apply runs. Values
// are not checked here, so a malformed address reaches the model and is reported by its check.
void CNotificationsDlg::ToModel()
{
    CNotificationSettings& s = m_model.Settings();
    s.smtpServer = m_server->text().trimmed();
    s.smtpPort = m_port->value();
    s.smtpSecurity = CNotificationSettings::SecurityFromName(m_security->currentText());
    s.smtpUser = m_user->text();
    s.smtpFrom = m_from->text().trimmed();
    s.smtpCertificate = m_smtpCertificate->text().trimmed();
    s.webhookCertificate = m_webhookCertificate->text().trimmed();
    for (int i = 0; i < 3; ++i) {
        s.rules[i].recipients = CNotificationSettings::SplitList(m_recipients[i]->text());
        s.rules[i].webhooks = CNotificationSettings::SplitUrls(m_webhooks[i]->text());
        // Same bound as in the constructor: there is no spin box for the third rule.
        if (i < 2)
            s.rules[i].holdOffMinutes = m_holdOff[i]->value();
    }
    s.silentMinutes = m_silent->value();
    // An empty field means "keep what is stored": the setters ignore empty text unless told to
    // clear. The dialog therefore replaces secrets but does not remove them.
    m_model.SetPassword(m_password->text());
    m_model.SetToken(m_token->text());
}

// The model applies the edits before it queues the test, so the test uses what the dialog shows,
// and those settings are then stored.
void CNotificationsDlg::SendTest()
{
    ToModel();
    // The serial callback may be unset; the test then gets an empty serial.
    m_message->setText(m_model.SendTest(m_serial ? m_serial() : QString()));
    // The model already holds the typed secrets and keeps them marked until they are stored, so
    // clearing loses nothing even after a failure. It also keeps the next ToModel from setting
    // them again.
    m_password->clear();
    m_token->clear();
}

// Closes only when Apply reports no fault. Otherwise the dialog stays open with one fault per
// line, and the edits remain in the widgets for another try.
void CNotificationsDlg::accept()
{
    ToModel();
    const QStringList faults = m_model.Apply();
    if (!faults.isEmpty()) {
        m_message->setText(faults.join("\n"));
        return;
    }
    QDialog::accept();
}

// Replaces the whole text, newest entry first, so calling it repeatedly adds no duplicates.
void CNotificationsDlg::RefreshLog()
{
    m_log->setPlainText(m_model.LogLines().join("\n"));
}

QString CNotificationsDlg::GetMessage() const
{
    return m_message->text();
}
