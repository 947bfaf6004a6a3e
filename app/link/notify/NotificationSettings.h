#pragma once
// CNotificationSettings: where notifications go and when. Kept in the
// program's settings (group [Notifications] of Orvane.conf); the SMTP
// password and the webhook token are not here: they live in the secret store
// (CSecretStore).
//
// Three rules, one per kind of event: alarms, faults, and communication
// (lost and restored). Each names its e-mail recipients and webhook URLs;
// alarms and faults have a hold-off: the same compound or fault is not sent
// again within that many minutes while it stays raised.

#include <QString>
#include <QStringList>

class CSettingsStore;

enum class NotificationRuleKind { Alarm = 0, Fault = 1, Communication = 2 };

struct CNotificationRule
{
    QStringList recipients; // e-mail addresses
    QStringList webhooks; // http:// or https:// URLs
    int holdOffMinutes = 30; // alarms and faults
};

struct CNotificationSettings
{
    enum class SmtpSecurity { StartTls, Tls, None };

    QString smtpServer; // host name or address; empty: no e-mail
    int smtpPort = 587;
    SmtpSecurity smtpSecurity = SmtpSecurity::StartTls;
    QString smtpUser; // empty: no authentication
    QString smtpFrom; // sender address
    QString smtpCertificate; // PEM file of a self-signed server to trust; empty: system CAs
    QString webhookCertificate; // the same for webhooks
    int silentMinutes = 5; // communication lost after this long without status
    CNotificationRule rules[3];

    static constexpr const char* Key = "SOFTWARE\\Dovetal\\Orvane\\Notifications";
    static constexpr int kMaxMinutes = 24 * 60;

    const CNotificationRule& Rule(NotificationRuleKind kind) const { return rules[static_cast<int>(kind)]; }
    CNotificationRule& Rule(NotificationRuleKind kind) { return rules[static_cast<int>(kind)]; }

    // Missing values keep their defaults; numbers out of range are clamped.
    void Load(const CSettingsStore& store);
    // 1 when every value was written.
    int Save(CSettingsStore& store) const;

    // What is wrong, one line per fault, empty when the settings can be used:
    // a recipient that is not one address, a URL that is not http(s), a user
    // name with security "None" (the password would cross the network in the
    // clear), recipients without a server or sender.
    QStringList Check() const;

    static QString SecurityName(SmtpSecurity security); // "STARTTLS", "TLS", "None"
    static SmtpSecurity SecurityFromName(const QString& name);
    // A list typed by a person: split at commas, semicolons, blanks and line
    // breaks, empty parts dropped.
    static QStringList SplitList(const QString& text);
    // URLs typed by a person: split at blanks and line breaks only (a URL may
    // hold commas and semicolons).
    static QStringList SplitUrls(const QString& text);
    static bool IsAddress(const QString& address);
    static bool IsWebhookUrl(const QString& url);
};
