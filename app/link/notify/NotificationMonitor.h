#pragma once
// CNotificationMonitor: turns what the instrument sends into notification
// events. Fed the alarm compounds of each analysis, each status record and a
// clock, it raises
// - an alarm event for each compound in alarm (ALARM or ALARM2), held off per
//   detector, column and compound; an analysis of that detector and column
//   without the compound in alarm clears it;
// - a fault event for each active fault of a status record, held off per
//   fault; a status record without it clears it;
// - communication lost when no status has come for the silent time (only
//   after a first status), and communication restored with the next status.
// No I/O: the events go to the sink given.

#include "link/notify/NotificationEvent.h"
#include "link/notify/NotificationHoldOff.h"

#include <QStringList>

#include <functional>
#include <vector>

struct CAnalysisAlarms
{
    struct Compound
    {
        QString name;
        double concentration = 0; // ppm
        int alarmLevel = 0; // 1 ALARM, 2 ALARM2
    };
    QString serial;
    QString tag;
    QString analysisTime; // "yyyy-MM-ddTHH:mm:ss", instrument clock
    int detector = 1; // 1 PID, 0 ECD (chromatogram numbering)
    int column = 0; // 0 A, 1 B, 2 C
    std::vector<Compound> alarms; // compounds in alarm; one per name
};

class CNotificationMonitor
{
public:
    using Clock = std::function<qint64()>; // ms since 1970 UTC
    using Sink = std::function<void(const CNotificationEvent&)>;

    explicit CNotificationMonitor(Sink sink, Clock clock = {});

    void SetSilentMinutes(int minutes) { m_silentMs = qint64(minutes) * 60000; }
    void SetHoldOffMinutes(int alarmMinutes, int faultMinutes)
    {
        m_alarmHoldOffMs = qint64(alarmMinutes) * 60000;
        m_faultHoldOffMs = qint64(faultMinutes) * 60000;
    }

    void OnAnalysis(const CAnalysisAlarms& analysis);
    // A PID status record with the texts of its active faults ("Lamp error.").
    void OnStatus(const QString& serial, const QStringList& faults);
    // Checks for silence; call about once a second.
    void Tick();

    bool IsCommunicationLost() const { return m_lost; }

private:
    qint64 Now() const;
    CNotificationEvent MakeEvent(NotificationKind kind, const QString& serial) const;

    Sink m_sink;
    Clock m_clock;
    CNotificationHoldOff m_holdOff;
    qint64 m_silentMs = 5 * 60000;
    qint64 m_alarmHoldOffMs = 30 * 60000;
    qint64 m_faultHoldOffMs = 30 * 60000;
    qint64 m_lastStatus = 0; // ms; 0: no status yet
    bool m_lost = false;
    QString m_serial; // of the last status
};
