/*
 * Turns the notification settings into stored text and numbers and back, and judges whether they
 * can be used. Load and Save go through one settings store under the same key and value names, so
 * both must change together. Lists are kept as one joined string, which the split functions take
 * apart again on loading. Load replaces bad numbers but accepts bad addresses and URLs; those are
 * reported by Check, which changes nothing.
 */
#include "link/notify/NotificationSettings.h"

#include "link/startup/SettingsStore.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

// Prefixes of the stored value names, indexed like NotificationRuleKind: index 1 gives
// "FaultRecipients". Changing a text or the order makes Load miss or mix up values saved before.
constexpr const char* kRuleNames[3] = { "Alarm", "Fault", "Communication" };

QString ReadText(const CSettingsStore& store, const char* name, const QString& fallback)
{
    CString value;
    if (!store.ReadString(CNotificationSettings::Key, name, value))
        return fallback;
    return QString::fromStdString(value);
}

// Clamps what was read: with low 1, a stored 0 becomes 1 and 2000 becomes 1440 (24 * 60).
int ReadMinutes(const CSettingsStore& store, const char* name, int fallback, int low)
{
    int value = fallback;
    store.ReadNumber(CNotificationSettings::Key, name, value);
    return std::clamp(value, low, CNotificationSettings::kMaxMinutes);
}

} // namespace

// The texts are both the stored form and the choices in the dialog's combo box; SecurityFromName
// must recognise them.
QString CNotificationSettings::SecurityName(SmtpSecurity security)
{
    switch (security) {
    case SmtpSecurity::Tls:
        return QStringLiteral("TLS");
    case SmtpSecurity::None:
        return QStringLiteral("None");
    case SmtpSecurity::StartTls:
        break;
    }
    return QStringLiteral("STARTTLS");
}

// Case does not matter. An unknown or misspelled name gives STARTTLS, so a damaged setting does
// not switch encryption off.
CNotificationSettings::SmtpSecurity CNotificationSettings::SecurityFromName(const QString& name)
{
    if (name.compare("TLS", Qt::CaseInsensitive) == 0)
        return SmtpSecurity::Tls;
    if (name.compare("None", Qt::CaseInsensitive) == 0)
        return SmtpSecurity::None;
    return SmtpSecurity::StartTls;
}

// A run of separators counts as one: "a, b;c" gives a, b and c. Blank text gives an empty list.
QStringList CNotificationSettings::SplitList(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

// "a,b;c d" gives two parts, "a,b;c" and "d", where SplitList would give four.
QStringList CNotificationSettings::SplitUrls(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("\\s+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

bool CNotificationSettings::IsAddress(const QString& address)
{
    // One plain address: something@host, no blanks, brackets or control
    // characters (it goes into SMTP commands and headers as it stands).
    static const QRegularExpression form(QStringLiteral("^[^\\s<>()\\[\\],;:\"@\\x00-\\x1f\\x7f]+@[A-Za-z0-9.-]+$"));
    return form.match(address).hasMatch();
}

// A host is required and other schemes are refused. QUrl lowers the case of the scheme while
// parsing, so "HTTPS" passes too.
bool CNotificationSettings::IsWebhookUrl(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && !parsed.host().isEmpty()
        && (parsed.scheme() == QLatin1String("https") || parsed.scheme() == QLatin1String("http"));
}

// Each current member value serves as the fallback, so a fresh object ends up with the defaults
// where nothing is stored.
void CNotificationSettings::Load(const CSettingsStore& store)
{
    smtpServer = ReadText(store, "SmtpServer", smtpServer).trimmed();
    int port = smtpPort;
    store.ReadNumber(Key, "SmtpPort", port);
    // A port out of range is not clamped to the nearest limit: 70000 becomes 587.
    smtpPort = port >= 1 && port <= 65535 ? port : 587;
    smtpSecurity = SecurityFromName(ReadText(store, "SmtpSecurity", SecurityName(smtpSecurity)));
    smtpUser = ReadText(store, "SmtpUser", smtpUser);
    smtpFrom = ReadText(store, "SmtpFrom", smtpFrom).trimmed();
    smtpCertificate = ReadText(store, "SmtpCertificate", smtpCertificate);
    webhookCertificate = ReadText(store, "WebhookCertificate", webhookCertificate);
    silentMinutes = ReadMinutes(store, "SilentMinutes", silentMinutes, 1);
    for (int i = 0; i < 3; ++i) {
        // A std::string, so that the suffixes can be appended; each temporary lives until its read
        // call has returned.
        const std::string name = kRuleNames[i];
        CNotificationRule& rule = rules[i];
        rule.recipients = SplitList(ReadText(store, (name + "Recipients").c_str(), rule.recipients.join(", ")));
        rule.webhooks = SplitUrls(ReadText(store, (name + "Webhooks").c_str(), rule.webhooks.join(" ")));
        rule.holdOffMinutes = ReadMinutes(store, (name + "HoldOffMinutes").c_str(), rule.holdOffMinutes, 0);
    }
}

// A failed write does not stop the others: &= has no short circuit, so each value is still tried
// and one 0 makes the result 0.
int CNotificationSettings::Save(CSettingsStore& store) const
{
    auto text = [&store](const char* name, const QString& value) {
        return store.WriteString(Key, name, value.toStdString());
    };
    int ok = 1;
    ok &= text("SmtpServer", smtpServer);
    ok &= store.WriteNumber(Key, "SmtpPort", smtpPort);
    ok &= text("SmtpSecurity", SecurityName(smtpSecurity));
    ok &= text("SmtpUser", smtpUser);
    ok &= text("SmtpFrom", smtpFrom);
    ok &= text("SmtpCertificate", smtpCertificate);
    ok &= text("WebhookCertificate", webhookCertificate);
    ok &= store.WriteNumber(Key, "SilentMinutes", silentMinutes);
    for (int i = 0; i < 3; ++i) {
        const std::string name = kRuleNames[i];
        ok &= text((name + "Recipients").c_str(), rules[i].recipients.join(", "));
        ok &= text((name + "Webhooks").c_str(), rules[i].webhooks.join(" "));
        // Communication events have no hold-off, so none is written for them.
        if (i != static_cast<int>(NotificationRuleKind::Communication))
            ok &= store.WriteNumber(Key, (name + "HoldOffMinutes").c_str(), rules[i].holdOffMinutes);
    }
    return ok;
}

// Collects all faults instead of stopping at the first, so the user can correct them in one go.
QStringList CNotificationSettings::Check() const
{
    QStringList faults;
    bool anyRecipient = false;
    for (const CNotificationRule& rule : rules) {
        for (const QString& address : rule.recipients) {
            // Set even for a malformed address: the intent to send mail is enough to require a
            // server and a sender. Settings with webhooks alone need neither.
            anyRecipient = true;
            if (!IsAddress(address))
                faults << QStringLiteral("\"%1\" is not an e-mail address.").arg(address);
        }
        for (const QString& url : rule.webhooks)
            if (!IsWebhookUrl(url))
                faults << QStringLiteral("\"%1\" is not an http or https URL.").arg(url);
    }
    if (anyRecipient && smtpServer.isEmpty())
        faults << QStringLiteral("E-mail recipients are set but no SMTP server.");
    if (anyRecipient && !IsAddress(smtpFrom))
        faults << QStringLiteral("The sender \"%1\" is not an e-mail address.").arg(smtpFrom);
    // Checked even without recipients, since a user name is what turns authentication on.
    if (!smtpUser.isEmpty() && smtpSecurity == SmtpSecurity::None)
        faults << QStringLiteral("Authentication needs STARTTLS or TLS: the password is never sent in the clear.");
    return faults;
}
