#pragma once
// CDeliveryQueue: the notifications still to be delivered, one item per
// recipient or URL, kept in a file of the user's data area so that they
// survive a restart (docs/notifications.md gives its form). Every change is
// written at once, atomically. Not thread-safe: its owner locks.
//
// A failed attempt is retried after a back-off that doubles from the base
// (30 s, 1 min, 2 min, ...) up to one hour; after kMaxAttempts the item is
// given up.

#include "link/notify/NotificationEvent.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct CDeliveryItem
{
    enum class Channel { Email, Webhook };

    qint64 id = 0;
    Channel channel = Channel::Email;
    QString target; // e-mail address or URL
    CNotificationEvent event;
    int attempts = 0; // attempts made
    qint64 nextAttempt = 0; // ms since 1970 UTC
    QString lastError; // reason of the last failed attempt

    static QString ChannelName(Channel channel); // "email", "webhook"
};

class CDeliveryQueue
{
public:
    static constexpr int kMaxAttempts = 8;
    static constexpr qint64 kBackOffBaseMs = 30000;
    static constexpr qint64 kBackOffMaxMs = 3600000;
    static constexpr size_t kMaxItems = 1000;

    explicit CDeliveryQueue(QString path = QString());

    // Reads the file; a missing file is an empty queue. A damaged file is kept
    // beside as "<name>.damaged" and the queue starts empty; 0 then, with the
    // reason in *warning.
    int Load(QString* warning = nullptr);
    // 1 when written (always 1 without a path).
    int Save();
    const QString& GetPath() const { return m_path; }

    // Adds item with a fresh id; false when the queue is full (the item is
    // dropped).
    bool Add(CDeliveryItem item);
    // The item due first at now, or null.
    const CDeliveryItem* NextDue(qint64 now) const;
    // The earliest next attempt, or -1 when empty.
    qint64 NextAttemptTime() const;
    void Remove(qint64 id);
    // Records a failed attempt: schedules the retry and returns true, or
    // (after the last attempt) removes the item and returns false.
    bool Failed(qint64 id, qint64 now, const QString& reason);

    const std::vector<CDeliveryItem>& Items() const { return m_items; }
    void SetBackOffBase(qint64 ms) { m_backOffBaseMs = ms; }
    // The wait after the given number of failed attempts.
    qint64 BackOff(int attempts) const;

    // The stored form, and back (false when it is not a queue).
    QByteArray ToBytes() const;
    static bool FromBytes(const QByteArray& bytes, std::vector<CDeliveryItem>& items);

private:
    QString m_path;
    std::vector<CDeliveryItem> m_items;
    qint64 m_nextId = 1;
    qint64 m_backOffBaseMs = kBackOffBaseMs;
};

// Writes bytes as the whole new content of path through the project's atomic
// file writer; 1 on success, else 0 with the reason in *reason.
int WriteNotificationFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);
// Reads a file of at most maxBytes; false when it cannot be read.
bool ReadNotificationFile(const QString& path, QByteArray& bytes, qint64 maxBytes = 16 * 1024 * 1024);
