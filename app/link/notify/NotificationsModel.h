#pragma once
// CNotificationsModel: what the Notifications dialog edits, without widgets:
// the settings (saved to Orvane.conf), the SMTP password and the webhook
// token (saved to the secret store only), the test notification and the
// delivery log.

#include "link/notify/NotificationSettings.h"

#include <QString>
#include <QStringList>

class CNotificationCenter;
class CSettingsStore;

class CNotificationsModel
{
public:
    CNotificationsModel(CNotificationCenter& center, CSettingsStore& store);

    CNotificationSettings& Settings() { return m_settings; }
    const CNotificationSettings& Settings() const { return m_settings; }

    // Whether a password / token is stored (the dialog never shows them).
    bool HasPassword() const { return m_hasPassword; }
    bool HasToken() const { return m_hasToken; }
    // A new password / token to store; an empty text with clear removes it.
    void SetPassword(const QString& password, bool clear = false);
    void SetToken(const QString& token, bool clear = false);

    // Checks and stores everything: the settings in the store and the center,
    // the secrets in the secret store. The faults found (nothing is stored
    // then) or the failures, empty on success.
    QStringList Apply();
    // Applies, then queues a test notification to every recipient and URL;
    // the text to show ("Test notification queued for 2 recipients.").
    QString SendTest(const QString& serial);

    // The delivery log, newest first.
    QStringList LogLines() const;
    // Where the secrets go, and the warning when that is the file fallback.
    QString SecretPlace() const;
    QString SecretWarning() const;

private:
    CNotificationCenter& m_center;
    CSettingsStore& m_store;
    CNotificationSettings m_settings;
    bool m_hasPassword = false;
    bool m_hasToken = false;
    bool m_passwordChanged = false;
    bool m_tokenChanged = false;
    QString m_password;
    QString m_token;
};
