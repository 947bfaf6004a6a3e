/*
 * Decides which analyses, status records and silences become events, and hands these to the sink
 * within the call. Both input methods first drop the hold-off keys of conditions that have ended,
 * then raise the current ones, so a condition that returns is sent at once. OnStatus and Tick
 * share the last status time and the lost flag.
 */
#include "link/notify/NotificationMonitor.h"

#include <QDateTime>

#include <algorithm>

CNotificationMonitor::CNotificationMonitor(Sink sink, Clock clock)
    : m_sink(std::move(sink))
    , m_clock(std::move(clock))
{ }

qint64 CNotificationMonitor::Now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

CNotificationEvent CNotificationMonitor::MakeEvent(NotificationKind kind, const QString& serial) const
{
    CNotificationEvent event;
    event.kind = kind;
    event.serial = serial;
    event.time = Now();
    return event;
}

void CNotificationMonitor::OnAnalysis(const CAnalysisAlarms& analysis)
{
    // Detector 1, column 0 and Benzene give the key "alarm/1/0/Benzene". The closing slash keeps
    // column 1 from matching the keys of column 10.
    const QString prefix = QStringLiteral("alarm/%1/%2/").arg(analysis.detector).arg(analysis.column);
    m_holdOff.ClearOthers(prefix, [&](const QString& key) {
        return std::any_of(analysis.alarms.begin(), analysis.alarms.end(),
            [&](const CAnalysisAlarms::Compound& c) { return key == prefix + c.name; });
    });
    for (const CAnalysisAlarms::Compound& compound : analysis.alarms) {
        if (compound.alarmLevel <= 0 || !m_holdOff.Raise(prefix + compound.name, Now(), m_alarmHoldOffMs))
            continue;
        CNotificationEvent event = MakeEvent(NotificationKind::Alarm, analysis.serial);
        event.tag = analysis.tag;
        event.analysisTime = analysis.analysisTime;
        event.compound = compound.name;
        event.concentration = compound.concentration;
        event.alarmLevel = compound.alarmLevel;
        m_sink(event);
    }
}

void CNotificationMonitor::OnStatus(const QString& serial, const QStringList& faults)
{
    m_serial = serial;
    // At least 1, because 0 means that no status has come yet and would keep Tick quiet.
    m_lastStatus = std::max<qint64>(Now(), 1);
    if (m_lost) {
        m_lost = false;
        m_sink(MakeEvent(NotificationKind::CommunicationRestored, serial));
    }
    const QString prefix = QStringLiteral("fault/");
    m_holdOff.ClearOthers(prefix, [&](const QString& key) { return faults.contains(key.mid(prefix.size())); });
    for (const QString& fault : faults) {
        if (fault.isEmpty() || !m_holdOff.Raise(prefix + fault, Now(), m_faultHoldOffMs))
            continue;
        CNotificationEvent event = MakeEvent(NotificationKind::Fault, serial);
        event.fault = fault;
        m_sink(event);
    }
}

void CNotificationMonitor::Tick()
{
    if (m_lost || m_lastStatus == 0 || Now() - m_lastStatus < m_silentMs)
        return;
    // Set until the next status, so one silence gives one event however often Tick runs.
    m_lost = true;
    CNotificationEvent event = MakeEvent(NotificationKind::CommunicationLost, m_serial);
    // The limit that was set, not the time measured: 300000 ms gives 5.
    event.silentMinutes = static_cast<int>(m_silentMs / 60000);
    m_sink(event);
}
