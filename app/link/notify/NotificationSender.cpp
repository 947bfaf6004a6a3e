/*
 * Delivers one event to one target in a blocking libcurl call, as an SMTP mail or an HTTP POST of
 * its JSON. Both senders check the settings first, then open a CTransfer with the shared options,
 * add their own, run it and sort the outcome into sent, aborted or failed, with a reason and
 * whether a retry can help. The callbacks feed the mail text, keep the start of a reply and watch
 * the caller's stop flag. No state is kept from one delivery to the next except the one-time
 * libcurl start.
 */
#include "link/notify/NotificationSender.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>
#include <QUrl>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace {

constexpr size_t kMaxReplyBytes = 4096;

// Control characters (line breaks included) become blanks: a text from the
// instrument never starts a header or a command of its own.
QString OneLine(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return out;
}

// Pure ASCII goes out as it is; anything else becomes a Base64 encoded word, so "é" gives
// "=?UTF-8?B?w6k=?=". Line breaks are blanked first, so both forms stay on one line.
QByteArray HeaderText(const QString& text)
{
    const QString line = OneLine(text);
    bool ascii = true;
    for (QChar c : line)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return line.toLatin1();
    return "=?UTF-8?B?" + line.toUtf8().toBase64() + "?=";
}

// Splits before cleaning, because OneLine would blank the line breaks too. Each piece then ends in
// CRLF, as mail requires.
QByteArray BodyText(const QString& text)
{
    QByteArray out;
    for (const QString& line : text.split(QLatin1Char('\n')))
        out += OneLine(line).toUtf8() + "\r\n";
    return out;
}

// The mail text and how far libcurl has read it; it must outlive the transfer, which holds a
// pointer to it.
struct Upload
{
    QByteArray bytes;
    qsizetype offset = 0;
};

// Hands over the next piece, as much as fits. With 10000 bytes and room for 4096, the calls give
// 4096, 4096, 1808 and then 0, which tells libcurl that the upload is complete.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const size_t room = size * count;
    const size_t left = size_t(upload->bytes.size() - upload->offset);
    const size_t n = std::min(room, left);
    std::memcpy(buffer, upload->bytes.constData() + upload->offset, n);
    upload->offset += qsizetype(n);
    return n;
}

size_t KeepReply(char* data, size_t size, size_t count, void* user)
{
    auto* reply = static_cast<QByteArray*>(user);
    const size_t n = size * count;
    if (size_t(reply->size()) < kMaxReplyBytes)
        reply->append(data, qsizetype(std::min(n, kMaxReplyBytes - size_t(reply->size()))));
    // Reports all bytes as taken, even those dropped beyond the limit; a smaller count would make
    // libcurl fail the transfer.
    return n;
}

// A non-zero return ends the transfer with CURLE_ABORTED_BY_CALLBACK, which the senders report as
// aborted. Without a stop flag it runs to its end or time-out.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* stop = static_cast<const std::atomic<bool>*>(user);
    return stop && stop->load() ? 1 : 0;
}

// One easy handle with the settings every delivery shares.
class CTransfer
{
public:
    CTransfer(const CSendOptions& options, const QString& certificate)
        : m_curl(curl_easy_init())
        , m_certificate(certificate.toLocal8Bit())
    {
        // Empty until libcurl writes a detail, so Reason can test the first character.
        m_error[0] = 0;
        if (!m_curl)
            return;
        // Keeps libcurl from using signals for its time-outs, which would affect the whole process
        // when deliveries run on a thread of their own.
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_error);
        curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, options.timeoutSeconds);
        // Both checks are needed: the first tests the certificate's chain, the second that it was
        // issued for this host.
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 2L);
        // With no file set, libcurl's own default certificate store stays in use.
        if (!m_certificate.isEmpty())
            curl_easy_setopt(m_curl, CURLOPT_CAINFO, m_certificate.constData());
        // libcurl calls the progress function only with this set to 0; without it the stop flag
        // would go unseen.
        curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &Progress);
        curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, options.stop);
    }
    ~CTransfer()
    {
        if (m_curl)
            curl_easy_cleanup(m_curl);
    }
    // Not copyable: the handle has one owner, and libcurl holds the address of this object's error
    // buffer.
    CTransfer(const CTransfer&) = delete;
    CTransfer& operator=(const CTransfer&) = delete;

    CURL* Handle() const { return m_curl; }
    // The last reply code of the server, 0 when none came.
    long ResponseCode() const
    {
        long code = 0;
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }
    // The library's text of code with its detail (which carries the server's
    // reply where there was one).
    QString Reason(CURLcode code) const
    {
        QString reason = QString::fromUtf8(curl_easy_strerror(code));
        if (m_error[0])
            reason += QStringLiteral(": ") + QString::fromUtf8(m_error).trimmed();
        return reason;
    }

private:
    CURL* m_curl;
    QByteArray m_certificate;
    char m_error[CURL_ERROR_SIZE];
};

// Reasons a retry cannot mend: the settings or the server refuse.
bool IsPermanent(CURLcode code)
{
    // Whatever is not listed, such as a time-out or a host name that does not resolve, counts as
    // passing and may be retried.
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_LOGIN_DENIED:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_USE_SSL_FAILED:
    case CURLE_REMOTE_ACCESS_DENIED:
        return true;
    default:
        return false;
    }
}

QByteArray HostForUrl(const QString& host)
{
    // An IPv6 literal needs brackets in a URL.
    return host.contains(QLatin1Char(':')) ? "[" + host.toUtf8() + "]" : host.toUtf8();
}

} // namespace

void InitializeNotificationTransport()
{
    // Later calls do nothing, and a call made in parallel waits until the first has finished.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QByteArray BuildEmailMessage(const CNotificationSettings& settings, const QString& to, const CNotificationEvent& event)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The C locale gives the English day and month names a mail header needs, whatever the user's
    // language. The fixed +0000 is right only because now is in UTC.
    const QByteArray date = QLocale::c().toString(now, "ddd, dd MMM yyyy HH:mm:ss").toLatin1() + " +0000";
    // The random part keeps two mails of the same millisecond apart. The ID is made anew on each
    // call, so a repeated attempt carries a different one.
    const QByteArray id = QByteArray::number(now.toMSecsSinceEpoch()) + "."
        + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + "@orvane";
    QByteArray message;
    message += "Date: " + date + "\r\n";
    message += "From: Orvane <" + OneLine(settings.smtpFrom).toUtf8() + ">\r\n";
    message += "To: <" + OneLine(to).toUtf8() + ">\r\n";
    message += "Subject: " + HeaderText(event.Subject()) + "\r\n";
    message += "Message-ID: <" + id + ">\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: text/plain; charset=UTF-8\r\n";
    message += "Content-Transfer-Encoding: 8bit\r\n";
    message += "X-Orvane-Event: " + CNotificationEvent::KindName(event.kind).toLatin1() + "\r\n";
    // The empty line ends the headers; a header added after it would become body text.
    message += "\r\n";
    message += BodyText(event.Body());
    return message;
}

CDeliveryResult SendEmail(const CNotificationSettings& settings, const QString& password, const QString& to,
    const CNotificationEvent& event, const CSendOptions& options)
{
    CDeliveryResult result;
    if (settings.smtpServer.isEmpty() || !CNotificationSettings::IsAddress(to)
        || !CNotificationSettings::IsAddress(settings.smtpFrom)) {
        result.retry = false;
        result.reason = QStringLiteral("the SMTP server, the sender or the recipient is not set right");
        return result;
    }
    // Refused before connecting, so the password is never sent over an unencrypted link.
    if (!settings.smtpUser.isEmpty() && settings.smtpSecurity == CNotificationSettings::SmtpSecurity::None) {
        result.retry = false;
        result.reason = QStringLiteral("authentication needs STARTTLS or TLS");
        return result;
    }
    CTransfer transfer(options, settings.smtpCertificate);
    CURL* curl = transfer.Handle();
    if (!curl) {
        result.reason = QStringLiteral("libcurl could not start");
        return result;
    }
    // Tls encrypts from the first byte through smtps. STARTTLS begins as plain smtp, and
    // CURLUSESSL_ALL below makes the transfer fail if the server does not offer the upgrade.
    const bool implicitTls = settings.smtpSecurity == CNotificationSettings::SmtpSecurity::Tls;
    const QByteArray url = QByteArray(implicitTls ? "smtps://" : "smtp://") + HostForUrl(settings.smtpServer) + ":"
        + QByteArray::number(settings.smtpPort);
    const QByteArray from = "<" + settings.smtpFrom.toUtf8() + ">";
    const QByteArray user = settings.smtpUser.toUtf8();
    const QByteArray secret = password.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
        settings.smtpSecurity == CNotificationSettings::SmtpSecurity::None ? long(CURLUSESSL_NONE)
                                                                           : long(CURLUSESSL_ALL));
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, secret.constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    // libcurl does not copy the list, so it is freed only after the transfer has run.
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + to.toUtf8() + ">").constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    Upload upload { BuildEmailMessage(settings, to, event) };
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    if (code == CURLE_OK) {
        result.sent = true;
        return result;
    }
    result.aborted = code == CURLE_ABORTED_BY_CALLBACK;
    result.reason = transfer.Reason(code);
    const long reply = transfer.ResponseCode();
    // Smaller codes are left out of the text: 0 means no reply, and 250 may just be the answer to
    // an earlier step.
    if (reply >= 500)
        result.reason += QStringLiteral(" (server reply %1)").arg(reply);
    // A 5xx reply is a lasting refusal in SMTP, 4xx a passing one: 550 is given up, 450 may be
    // retried.
    result.retry = !IsPermanent(code) && reply < 500;
    return result;
}

CDeliveryResult PostWebhook(const CNotificationSettings& settings, const QString& token, const QString& url,
    const CNotificationEvent& event, const CSendOptions& options)
{
    CDeliveryResult result;
    if (!CNotificationSettings::IsWebhookUrl(url)) {
        result.retry = false;
        result.reason = QStringLiteral("not an http or https URL");
        return result;
    }
    CTransfer transfer(options, settings.webhookCertificate);
    CURL* curl = transfer.Handle();
    if (!curl) {
        result.reason = QStringLiteral("libcurl could not start");
        return result;
    }
    const QByteArray address = url.toUtf8();
    // Setting POSTFIELDS makes the request a POST, but libcurl keeps only the pointer, so body
    // must live until the transfer is over.
    const QByteArray body = QJsonDocument(event.ToJson()).toJson(QJsonDocument::Compact);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    const bool https = QUrl(url).scheme() == QLatin1String("https");
    if (https && !token.isEmpty())
        headers = curl_slist_append(headers, ("Authorization: Bearer " + OneLine(token).toUtf8()).constData());
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Orvane notification");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    QByteArray reply;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &KeepReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    if (code != CURLE_OK) {
        result.aborted = code == CURLE_ABORTED_BY_CALLBACK;
        result.reason = transfer.Reason(code);
        result.retry = !IsPermanent(code);
        return result;
    }
    // libcurl reports success for any complete HTTP answer, a 404 included, so the status decides
    // here. Redirects are not followed and so count as failures.
    const long status = transfer.ResponseCode();
    if (status >= 200 && status < 300) {
        result.sent = true;
        return result;
    }
    result.reason = QStringLiteral("HTTP %1").arg(status);
    // Only the first 200 characters, on one line, to keep the reason short.
    const QString text = OneLine(QString::fromUtf8(reply)).trimmed().left(200);
    if (!text.isEmpty())
        result.reason += QStringLiteral(": ") + text;
    // Retried are server errors, time-out (408) and too many requests (429). So 503 is tried
    // again, while 404 or 302 is given up, as the same request would get the same answer.
    result.retry = status >= 500 || status == 408 || status == 429 || status < 200;
    return result;
}
