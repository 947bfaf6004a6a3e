/*
 * Holds the pending deliveries in a vector and writes all of it as JSON after each change. An item
 * enters through Add, is picked by NextDue and leaves through Remove, or through Failed once its
 * attempts are used up; until then Failed moves its next attempt on by BackOff. Load has to come
 * before the first Add, because it replaces the list and raises the next id above the stored ones.
 * The two file functions also serve the delivery log.
 */
#include "link/notify/DeliveryQueue.h"

#include "link/notify/NotifyLog.h"
#include "quelio/AtomicFile.h"
#include "quelio/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {
// FromBytes refuses any other number and Load then puts the file aside, so raising it takes the
// queues already on disk out of use unless FromBytes learns to read both.
constexpr int kQueueFormat = 1;
}

QString CDeliveryItem::ChannelName(Channel channel)
{
    return channel == Channel::Webhook ? QStringLiteral("webhook") : QStringLiteral("email");
}

int WriteNotificationFile(const QString& path, const QByteArray& bytes, QString* reason)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    int error = 0;
    if (CAtomicFile::WriteWhole(QFile::encodeName(path).constData(), bytes.constData(), size_t(bytes.size()), &error))
        return 1;
    const QString text = QString::fromStdString(QuelFileErrorText(error));
    qCWarning(lcNotify) << "cannot write" << path << text;
    if (reason)
        *reason = text;
    return 0;
}

bool ReadNotificationFile(const QString& path, QByteArray& bytes, qint64 maxBytes)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() > maxBytes || !file.open(QIODevice::ReadOnly))
        return false;
    // Asks for one byte more than allowed, so a file that grew after the size check is noticed and
    // refused.
    bytes = file.read(maxBytes + 1);
    return bytes.size() <= maxBytes;
}

CDeliveryQueue::CDeliveryQueue(QString path)
    : m_path(std::move(path))
{ }

QByteArray CDeliveryQueue::ToBytes() const
{
    QJsonArray items;
    for (const CDeliveryItem& item : m_items) {
        QJsonObject json;
        json["id"] = item.id;
        json["channel"] = CDeliveryItem::ChannelName(item.channel);
        json["target"] = item.target;
        json["event"] = item.event.ToJson();
        json["attempts"] = item.attempts;
        json["nextAttempt"] = item.nextAttempt;
        json["lastError"] = item.lastError;
        items.append(json);
    }
    QJsonObject root;
    root["format"] = kQueueFormat;
    root["items"] = items;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool CDeliveryQueue::FromBytes(const QByteArray& bytes, std::vector<CDeliveryItem>& items)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject root = document.object();
    // A missing "format" reads as 0 and is refused too.
    if (root.value("format").toInt() != kQueueFormat || !root.value("items").isArray())
        return false;
    std::vector<CDeliveryItem> read;
    for (const QJsonValue& value : root.value("items").toArray()) {
        if (read.size() >= kMaxItems)
            break;
        const QJsonObject json = value.toObject();
        CDeliveryItem item;
        const QString channel = json.value("channel").toString();
        // An unusable entry is skipped on its own, here and below, so that one bad item does not
        // cost the others.
        if (channel != "email" && channel != "webhook")
            continue;
        item.channel = channel == "webhook" ? CDeliveryItem::Channel::Webhook : CDeliveryItem::Channel::Email;
        item.id = json.value("id").toInteger();
        item.target = json.value("target").toString();
        // Keeps the count in range whatever the file says; an item stored with 8 or more gets one
        // further attempt, and if that fails it is removed.
        item.attempts = std::clamp(json.value("attempts").toInt(), 0, kMaxAttempts);
        item.nextAttempt = json.value("nextAttempt").toInteger();
        item.lastError = json.value("lastError").toString();
        // Ids start at 1, so 0 means that the field was missing or not a number.
        if (item.id <= 0 || item.target.isEmpty()
            || !CNotificationEvent::FromJson(json.value("event").toObject(), item.event))
            continue;
        read.push_back(std::move(item));
    }
    items = std::move(read);
    return true;
}

int CDeliveryQueue::Load(QString* warning)
{
    m_items.clear();
    if (m_path.isEmpty() || !QFileInfo::exists(m_path))
        return 1;
    QByteArray bytes;
    if (ReadNotificationFile(m_path, bytes) && FromBytes(bytes, m_items)) {
        // With stored ids 3 and 7 the next one is 8. An id used twice would make Remove and Failed
        // act on the wrong item.
        for (const CDeliveryItem& item : m_items)
            m_nextId = std::max(m_nextId, item.id + 1);
        return 1;
    }
    const QString aside = m_path + ".damaged";
    // QFile::rename does not replace an existing file, so an earlier damaged copy has to go first;
    // only the latest is kept.
    QFile::remove(aside);
    QFile::rename(m_path, aside);
    if (warning)
        *warning = QStringLiteral("The notification queue %1 could not be read; it was kept as %2.").arg(m_path, aside);
    return 0;
}

int CDeliveryQueue::Save()
{
    return m_path.isEmpty() ? 1 : WriteNotificationFile(m_path, ToBytes());
}

bool CDeliveryQueue::Add(CDeliveryItem item)
{
    if (m_items.size() >= kMaxItems)
        return false;
    item.id = m_nextId++;
    m_items.push_back(std::move(item));
    // The result of the write does not change the return value: true means the item is queued in
    // memory, and the next Save writes it again.
    Save();
    return true;
}

// The strict comparison lets the earlier item win when times are equal, so items queued together
// go out in the order they were added. The pointer leads into m_items and must not be used after
// the queue changes.
const CDeliveryItem* CDeliveryQueue::NextDue(qint64 now) const
{
    const CDeliveryItem* due = nullptr;
    for (const CDeliveryItem& item : m_items)
        if (item.nextAttempt <= now && (!due || item.nextAttempt < due->nextAttempt))
            due = &item;
    return due;
}

qint64 CDeliveryQueue::NextAttemptTime() const
{
    qint64 next = -1;
    for (const CDeliveryItem& item : m_items)
        if (next < 0 || item.nextAttempt < next)
            next = item.nextAttempt;
    return next;
}

void CDeliveryQueue::Remove(qint64 id)
{
    std::erase_if(m_items, [id](const CDeliveryItem& item) { return item.id == id; });
    Save();
}

// With the default base, 1 failed attempt gives 30 s, 2 give 60 s and 7 give 1920 s. Doubling ends
// once the limit is reached, so a large count cannot overflow; an eighth step would give 3840 s
// and is cut to 3600 s.
qint64 CDeliveryQueue::BackOff(int attempts) const
{
    qint64 wait = m_backOffBaseMs;
    for (int i = 1; i < attempts && wait < kBackOffMaxMs; ++i)
        wait *= 2;
    return std::min(wait, kBackOffMaxMs);
}

bool CDeliveryQueue::Failed(qint64 id, qint64 now, const QString& reason)
{
    auto it = std::find_if(m_items.begin(), m_items.end(), [id](const CDeliveryItem& item) { return item.id == id; });
    if (it == m_items.end())
        return false;
    ++it->attempts;
    it->lastError = reason;
    // The attempt just made is already counted, so the eighth failure removes the item. False also
    // comes back for an unknown id; in both cases no retry follows.
    if (it->attempts >= kMaxAttempts) {
        m_items.erase(it);
        Save();
        return false;
    }
    it->nextAttempt = now + BackOff(it->attempts);
    Save();
    return true;
}
