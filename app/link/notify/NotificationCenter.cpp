/*
 * Turns events into queued deliveries and sends them one at a time from a worker thread. Notify
 * collects the targets from the rules, adds an item for each and wakes Run, which sends the item
 * due first, then removes or reschedules it, logs the outcome and emits signals. m_mutex guards
 * the settings, the send options, the queue and the log, the last two having no locking of their
 * own. Load belongs before Start, so that the worker begins with the stored queue.
 */
#include "link/notify/NotificationCenter.h"

#include "link/notify/NotifyLog.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <chrono>
#include <set>

namespace {

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Loss and return of communication share one rule. Kinds not named here fall to the alarm rule;
// Notify deals with Test itself and does not ask for it.
NotificationRuleKind RuleOf(NotificationKind kind)
{
    switch (kind) {
    case NotificationKind::Fault:
        return NotificationRuleKind::Fault;
    case NotificationKind::CommunicationLost:
    case NotificationKind::CommunicationRestored:
        return NotificationRuleKind::Communication;
    default:
        return NotificationRuleKind::Alarm;
    }
}

} // namespace

QString CNotificationCenter::DefaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Dovetal/Orvane";
}

CNotificationCenter::CNotificationCenter(
    const QString& directory, std::unique_ptr<ISecretStore> secrets, QObject* parent)
    : QObject(parent)
    , m_directory(directory)
    , m_secrets(std::move(secrets))
    , m_queue(QDir(directory).filePath(QueueFileName))
    , m_log(QDir(directory).filePath(LogFileName))
{
    InitializeNotificationTransport();
    // Run copies the options for each send, but the copies all point to this one flag, so a send
    // in progress can see a stop request.
    m_options.stop = &m_stop;
}

CNotificationCenter::~CNotificationCenter()
{
    // The worker uses the members, so it must have ended before they are destroyed.
    Stop();
}

QString CNotificationCenter::Load()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QString warning;
    m_queue.Load(&warning);
    m_log.Load();
    return warning;
}

void CNotificationCenter::Start()
{
    if (m_thread)
        return;
    m_stop.store(false);
    m_thread.reset(QThread::create([this] { Run(); }));
    m_thread->start();
}

void CNotificationCenter::Stop()
{
    if (!m_thread)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex: otherwise it could change between Run's check and its wait, the
        // wake-up would reach nobody, and with an empty queue Stop would wait for the thread
        // forever.
        m_stop.store(true);
    }
    m_wake.notify_all();
    m_thread->wait();
    m_thread.reset();
}

void CNotificationCenter::SetSettings(const CNotificationSettings& settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Takes effect from the next send, also for items already queued, though these keep the target
    // they were queued with.
    m_settings = settings;
}

CNotificationSettings CNotificationCenter::GetSettings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}

void CNotificationCenter::SetBackOffBase(qint64 ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.SetBackOffBase(ms);
}

void CNotificationCenter::SetSendOptions(long connectTimeoutSeconds, long timeoutSeconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_options.connectTimeoutSeconds = connectTimeoutSeconds;
    m_options.timeoutSeconds = timeoutSeconds;
}

int CNotificationCenter::Notify(const CNotificationEvent& event)
{
    int queued = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<const CNotificationRule*> rules;
        if (event.kind == NotificationKind::Test)
            for (const CNotificationRule& rule : m_settings.rules)
                rules.push_back(&rule);
        else
            rules.push_back(&m_settings.Rule(RuleOf(event.kind)));
        // The set removes duplicates, so an address listed in three rules gets a test message
        // once. The channel is part of the key and also puts e-mail ahead of webhooks.
        std::set<std::pair<int, QString>> targets;
        for (const CNotificationRule* rule : rules) {
            for (const QString& to : rule->recipients)
                targets.emplace(int(CDeliveryItem::Channel::Email), to);
            for (const QString& url : rule->webhooks)
                targets.emplace(int(CDeliveryItem::Channel::Webhook), url);
        }
        const qint64 now = NowMs();
        for (const auto& [channel, target] : targets) {
            CDeliveryItem item;
            item.channel = CDeliveryItem::Channel(channel);
            item.target = target;
            item.event = event;
            item.nextAttempt = now;
            // A full queue refuses the item, so the returned count can be lower than the number of
            // targets.
            if (m_queue.Add(std::move(item)))
                ++queued;
        }
    }
    // Needed even when the worker is in a timed wait for a later retry, as the new items are due
    // at once. The lock is already released, so the woken thread can take it.
    if (queued)
        m_wake.notify_all();
    return queued;
}

int CNotificationCenter::SendTest(const QString& serial)
{
    CNotificationEvent event;
    event.kind = NotificationKind::Test;
    event.serial = serial;
    event.time = NowMs();
    return Notify(event);
}

std::vector<CDeliveryLogEntry> CNotificationCenter::GetLog() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto& entries = m_log.Entries();
    return std::vector<CDeliveryLogEntry>(entries.begin(), entries.end());
}

std::vector<CDeliveryItem> CNotificationCenter::GetPending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.Items();
}

// The caller holds m_mutex. item is the copy taken before the attempt, so its count covers earlier
// attempts only and the first one is logged as 1.
void CNotificationCenter::Record(const CDeliveryItem& item, const CDeliveryResult& result, bool retrying)
{
    CDeliveryLogEntry entry;
    entry.time = NowMs();
    entry.outcome = result.sent ? CDeliveryLogEntry::Outcome::Sent
        : retrying              ? CDeliveryLogEntry::Outcome::Retrying
                                : CDeliveryLogEntry::Outcome::Failed;
    entry.channel = CDeliveryItem::ChannelName(item.channel);
    entry.target = item.target;
    entry.summary = item.event.Summary();
    entry.reason = result.reason;
    entry.attempt = item.attempts + 1;
    m_log.Add(entry);
}

void CNotificationCenter::Run()
{
    // Held throughout the loop except while waiting, sending and emitting signals.
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop.load()) {
        const qint64 now = NowMs();
        const CDeliveryItem* due = m_queue.NextDue(now);
        if (!due) {
            // -1 means an empty queue, so only Notify or Stop can end the wait. Otherwise the
            // thread sleeps until the earliest retry; after any wake-up the loop looks at the
            // queue afresh, so waking too early does no harm.
            const qint64 next = m_queue.NextAttemptTime();
            if (next < 0)
                m_wake.wait(lock);
            else
                m_wake.wait_for(lock, std::chrono::milliseconds(std::max<qint64>(next - now, 1)));
            continue;
        }
        // Copies are needed because the lock is released for the send: Notify may then add to the
        // queue and move its items, and the settings may be replaced.
        const CDeliveryItem item = *due;
        const CNotificationSettings settings = m_settings;
        const CSendOptions options = m_options;
        // A send can last until its timeout; with the lock held, Notify and the getters would
        // block for as long.
        lock.unlock();

        const bool email = item.channel == CDeliveryItem::Channel::Email;
        QString secret;
        m_secrets->Read(email ? SecretName::SmtpPassword : SecretName::WebhookToken, secret);
        const CDeliveryResult result = email ? SendEmail(settings, secret, item.target, item.event, options)
                                             : PostWebhook(settings, secret, item.target, item.event, options);
        lock.lock();
        // A send cut short by Stop is neither logged nor counted as an attempt. The item was not
        // taken out of the queue, so it needs no putting back.
        if (result.aborted && m_stop.load())
            break; // stays queued for the next start
        bool retrying = false;
        // A failure not worth retrying leaves the queue just as a success does; Record still logs
        // it as failed, since retrying stays false.
        if (result.sent || !result.retry)
            m_queue.Remove(item.id);
        else
            retrying = m_queue.Failed(item.id, NowMs(), result.reason);
        Record(item, result, retrying);
        // The lock has been held since Record, so the last entry is the one just added; its text
        // is copied out before the lock is released.
        const QString line = m_log.Entries().back().Line();
        // Signals go out without the lock: a directly connected slot runs on this thread, and
        // calling GetLog or GetPending from it would deadlock on the mutex.
        lock.unlock();
        qCInfo(lcNotify).noquote() << line;
        if (result.sent)
            emit Delivered(line);
        else
            emit DeliveryFailed(line);
        emit LogChanged();
        lock.lock();
    }
}
