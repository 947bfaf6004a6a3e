/*
 * Keeps a bounded history of delivery attempts in memory and mirrors it in a JSON file. Add
 * appends an entry, trims the front and rewrites the whole file; Load brings the file's entries
 * back through FromBytes. Entries run from oldest to newest, so trimming at the front drops the
 * oldest. With an empty path the log lives in memory only.
 */
#include "link/notify/DeliveryLog.h"

#include "link/notify/DeliveryQueue.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString CDeliveryLogEntry::OutcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Retrying:
        return QStringLiteral("retrying");
    case Outcome::Failed:
        return QStringLiteral("failed");
    case Outcome::Sent:
        break;
    }
    return QStringLiteral("sent");
}

QString CDeliveryLogEntry::Line() const
{
    // The time is shown in the PC's local zone, while the stored value counts from 1970 UTC.
    QString line = QDateTime::fromMSecsSinceEpoch(time).toString("yyyy-MM-dd HH:mm:ss") + "  " + OutcomeName(outcome)
        + "  " + channel + "  " + target + "  " + summary;
    if (!reason.isEmpty())
        line += "  (" + reason + ")";
    return line;
}

CDeliveryLog::CDeliveryLog(QString path)
    : m_path(std::move(path))
{ }

QByteArray CDeliveryLog::ToBytes() const
{
    QJsonArray entries;
    for (const CDeliveryLogEntry& entry : m_entries) {
        QJsonObject json;
        json["time"] = entry.time;
        json["outcome"] = CDeliveryLogEntry::OutcomeName(entry.outcome);
        json["channel"] = entry.channel;
        json["target"] = entry.target;
        json["summary"] = entry.summary;
        json["reason"] = entry.reason;
        json["attempt"] = entry.attempt;
        entries.append(json);
    }
    return QJsonDocument(entries).toJson(QJsonDocument::Indented);
}

bool CDeliveryLog::FromBytes(const QByteArray& bytes, std::deque<CDeliveryLogEntry>& entries)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isArray())
        return false;
    std::deque<CDeliveryLogEntry> read;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject json = value.toObject();
        CDeliveryLogEntry entry;
        entry.time = json.value("time").toInteger();
        const QString outcome = json.value("outcome").toString();
        // The texts must match those of OutcomeName. Anything else, a missing field included,
        // reads as Sent.
        entry.outcome = outcome == "failed" ? CDeliveryLogEntry::Outcome::Failed
            : outcome == "retrying"         ? CDeliveryLogEntry::Outcome::Retrying
                                            : CDeliveryLogEntry::Outcome::Sent;
        entry.channel = json.value("channel").toString();
        entry.target = json.value("target").toString();
        entry.summary = json.value("summary").toString();
        entry.reason = json.value("reason").toString();
        entry.attempt = json.value("attempt").toInt();
        read.push_back(std::move(entry));
        // Trimming while reading keeps the newest entries: of 502 in the file, the first two are
        // dropped.
        if (read.size() > kMaxEntries)
            read.pop_front();
    }
    entries = std::move(read);
    return true;
}

void CDeliveryLog::Load()
{
    // Cleared first because FromBytes leaves its target alone on failure, and old entries would
    // otherwise survive a failed load.
    m_entries.clear();
    QByteArray bytes;
    if (!m_path.isEmpty() && ReadNotificationFile(m_path, bytes))
        FromBytes(bytes, m_entries);
}

void CDeliveryLog::Add(CDeliveryLogEntry entry)
{
    m_entries.push_back(std::move(entry));
    while (m_entries.size() > kMaxEntries)
        m_entries.pop_front();
    // A failed write is not reported to the caller; the entry stays in memory and is included when
    // the next Add rewrites the file.
    if (!m_path.isEmpty())
        WriteNotificationFile(m_path, ToBytes());
}
