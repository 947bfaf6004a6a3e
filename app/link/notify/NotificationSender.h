#pragma once
// Delivering one notification through libcurl: an e-mail over SMTP (STARTTLS
// or TLS, with authentication when a user is set) or a webhook, an HTTP(S)
// POST of the event's JSON body. Blocking: the delivery thread calls these.
//
// TLS is always verified, peer and host name. A configured certificate file
// is the only authority trusted for that channel, so that a self-signed
// server is accepted exactly when its certificate is configured. Redirects
// are not followed; the webhook token goes only over https.

#include "link/notify/NotificationEvent.h"
#include "link/notify/NotificationSettings.h"

#include <QByteArray>
#include <QString>

#include <atomic>

struct CDeliveryResult
{
    bool sent = false;
    bool retry = true; // worth another attempt (a refused connection, a 5xx, a 4yz reply)
    bool aborted = false; // stopped by the stop flag (not an attempt)
    QString reason; // the server's or the library's reason of a failure
};

struct CSendOptions
{
    long connectTimeoutSeconds = 15;
    long timeoutSeconds = 60;
    const std::atomic<bool>* stop = nullptr; // raised: give up at once
};

// Once per process, before any thread sends.
void InitializeNotificationTransport();

// The e-mail as sent (headers and text, CRLF lines): control characters of
// the event's texts never reach a header, a non-ASCII subject is encoded.
QByteArray BuildEmailMessage(const CNotificationSettings& settings, const QString& to, const CNotificationEvent& event);

CDeliveryResult SendEmail(const CNotificationSettings& settings, const QString& password, const QString& to,
    const CNotificationEvent& event, const CSendOptions& options = {});

CDeliveryResult PostWebhook(const CNotificationSettings& settings, const QString& token, const QString& url,
    const CNotificationEvent& event, const CSendOptions& options = {});
