/*
 * Holds a working copy of the settings and any newly typed secrets until Apply checks them and
 * passes them to the settings store, the center and the secret store. SendTest goes through Apply
 * first, so a test is queued only with settings that were accepted and stored. The changed flags
 * record which secrets still have to be written.
 */
#include "link/notify/NotificationsModel.h"

#include "link/notify/NotificationCenter.h"
#include "link/startup/SettingsStore.h"

CNotificationsModel::CNotificationsModel(CNotificationCenter& center, CSettingsStore& store)
    : m_center(center)
    , m_store(store)
    , m_settings(center.GetSettings())
{
    // Only the result of Read matters here; the secret goes out of scope with this local.
    QString value;
    m_hasPassword = center.Secrets().Read(SecretName::SmtpPassword, value);
    m_hasToken = center.Secrets().Read(SecretName::WebhookToken, value);
}

// Empty text without clear is ignored, so an untouched field does not erase the stored password.
void CNotificationsModel::SetPassword(const QString& password, bool clear)
{
    if (password.isEmpty() && !clear)
        return;
    m_password = password;
    m_passwordChanged = true;
}

void CNotificationsModel::SetToken(const QString& token, bool clear)
{
    if (token.isEmpty() && !clear)
        return;
    m_token = token;
    m_tokenChanged = true;
}

// The check comes first, so faulty settings change nothing. After it, each failure is added to the
// list and the remaining steps still run: a failed save does not keep the secrets from being
// written.
QStringList CNotificationsModel::Apply()
{
    QStringList faults = m_settings.Check();
    if (!faults.isEmpty())
        return faults;
    if (!m_settings.Save(m_store))
        faults << QStringLiteral("The notification settings could not be saved.");
    m_center.SetSettings(m_settings);
    QString reason;
    if (m_passwordChanged) {
        if (m_center.Secrets().Write(SecretName::SmtpPassword, m_password, &reason)) {
            // Writing an empty text removes the secret, so none is stored afterwards.
            m_hasPassword = !m_password.isEmpty();
            // Cleared only on success; after a failure the next Apply tries the write again.
            m_passwordChanged = false;
        } else {
            faults << QStringLiteral("The SMTP password could not be stored: ") + reason;
        }
    }
    if (m_tokenChanged) {
        if (m_center.Secrets().Write(SecretName::WebhookToken, m_token, &reason)) {
            m_hasToken = !m_token.isEmpty();
            m_tokenChanged = false;
        } else {
            faults << QStringLiteral("The webhook token could not be stored: ") + reason;
        }
    }
    return faults;
}

QString CNotificationsModel::SendTest(const QString& serial)
{
    const QStringList faults = Apply();
    if (!faults.isEmpty())
        return faults.join("\n");
    const int queued = m_center.SendTest(serial);
    // Valid settings may still name nobody, which is not a fault for Apply but leaves nothing to
    // test.
    if (queued == 0)
        return QStringLiteral("No e-mail recipient or webhook URL is set.");
    return QStringLiteral("Test notification queued for %1 recipient%2.").arg(queued).arg(queued == 1 ? "" : "s");
}

QStringList CNotificationsModel::LogLines() const
{
    QStringList lines;
    // One local copy, so both iterators belong to the same list.
    const auto log = m_center.GetLog();
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        lines << it->Line();
    return lines;
}

QString CNotificationsModel::SecretPlace() const
{
    return m_center.Secrets().Describe();
}

QString CNotificationsModel::SecretWarning() const
{
    return m_center.Secrets().Warning();
}
