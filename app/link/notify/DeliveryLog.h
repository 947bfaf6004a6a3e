#pragma once
// CDeliveryLog: what became of each delivery attempt: sent, or failed with
// the server's reason (and whether it is retried). The newest kMaxEntries are
// kept in a file of the user's data area beside the queue, written atomically
// with every entry. Not thread-safe: its owner locks.

#include <QByteArray>
#include <QString>

#include <deque>

struct CDeliveryLogEntry
{
    enum class Outcome { Sent, Retrying, Failed };

    qint64 time = 0; // ms since 1970 UTC
    Outcome outcome = Outcome::Sent;
    QString channel; // "email", "webhook"
    QString target;
    QString summary; // the event's summary line
    QString reason; // the server's or the library's reason of a failure
    int attempt = 1;

    static QString OutcomeName(Outcome outcome); // "sent", "retrying", "failed"
    // "2026-12-19 10:04:12  sent  email  ops@example.org  Alarm: Benzene ..."
    QString Line() const;
};

class CDeliveryLog
{
public:
    static constexpr size_t kMaxEntries = 500;

    explicit CDeliveryLog(QString path = QString());
    // Reads the file; a missing or damaged file gives an empty log.
    void Load();
    void Add(CDeliveryLogEntry entry);
    const std::deque<CDeliveryLogEntry>& Entries() const { return m_entries; }

    QByteArray ToBytes() const;
    static bool FromBytes(const QByteArray& bytes, std::deque<CDeliveryLogEntry>& entries);

private:
    QString m_path;
    std::deque<CDeliveryLogEntry> m_entries;
};
