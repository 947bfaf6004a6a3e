#pragma once
// CNotificationCenter: the delivery of notifications. Notify() queues an
// event once for every e-mail recipient and webhook URL of its rule and
// returns at once; a thread of its own delivers the queue, oldest due first,
// retries failures with back-off and writes the delivery log. The window's
// thread never waits on the network: it hears of each outcome through the
// signals (queued to the receiver's thread).
//
// The queue and the log are files in the directory given (the user's data
// area, ~/.local/share/Dovetal/Orvane): an item stays queued until it is sent
// or given up, so nothing queued is lost when the program stops or crashes
// (an item whose attempt was cut short is sent again).

#include "link/notify/DeliveryLog.h"
#include "link/notify/DeliveryQueue.h"
#include "link/notify/NotificationSender.h"
#include "link/notify/NotificationSettings.h"
#include "link/notify/SecretStore.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class CNotificationCenter : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* QueueFileName = "notification-queue.json";
    static constexpr const char* LogFileName = "notification-log.json";
    static constexpr const char* SecretFileName = "notification-secrets.json";

    // The user's data area: $XDG_DATA_HOME/Dovetal/Orvane.
    static QString DefaultDirectory();

    CNotificationCenter(const QString& directory, std::unique_ptr<ISecretStore> secrets, QObject* parent = nullptr);
    ~CNotificationCenter() override;

    // Reads the queue and the log; a warning for the user, empty when none.
    QString Load();
    // Starts the delivery thread (once); Stop ends it, cutting an attempt short.
    void Start();
    void Stop();

    void SetSettings(const CNotificationSettings& settings);
    CNotificationSettings GetSettings() const;
    ISecretStore& Secrets() { return *m_secrets; }

    // Queues event for every recipient and URL of its rule (a test event: of
    // every rule, each once); the number of items queued.
    int Notify(const CNotificationEvent& event);
    // A test event for serial to every recipient and URL.
    int SendTest(const QString& serial);

    std::vector<CDeliveryLogEntry> GetLog() const;
    std::vector<CDeliveryItem> GetPending() const;

    // Tests: the first retry's wait, the transfer time-outs.
    void SetBackOffBase(qint64 ms);
    void SetSendOptions(long connectTimeoutSeconds, long timeoutSeconds);

signals:
    void Delivered(const QString& line);
    void DeliveryFailed(const QString& line);
    void LogChanged();

private:
    void Run();
    void Record(const CDeliveryItem& item, const CDeliveryResult& result, bool retrying);

    QString m_directory;
    std::unique_ptr<ISecretStore> m_secrets;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    CNotificationSettings m_settings;
    CDeliveryQueue m_queue;
    CDeliveryLog m_log;
    CSendOptions m_options;
    std::atomic<bool> m_stop { false };
    std::unique_ptr<QThread> m_thread;
};
