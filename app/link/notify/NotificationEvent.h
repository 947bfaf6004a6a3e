#pragma once
// CNotificationEvent: one thing worth telling someone far away: an alarm
// compound in an analysis, an instrument fault, the instrument falling silent
// and coming back, or a test. It is what the e-mail text and the webhook's
// JSON body are made of, and what the delivery queue keeps on disk
// (docs/notifications.md describes the JSON form).

#include <QJsonObject>
#include <QString>

#include <cstdint>

enum class NotificationKind { Alarm, Fault, CommunicationLost, CommunicationRestored, Test };

struct CNotificationEvent
{
    NotificationKind kind = NotificationKind::Test;
    QString serial; // instrument serial number, empty when not known
    QString tag; // the analysis's tag (alarms)
    qint64 time = 0; // when it was noticed: ms since 1970 UTC, PC clock
    QString analysisTime; // the analysis's own time "yyyy-MM-ddTHH:mm:ss" (instrument clock, no zone)
    QString compound; // alarm compound
    double concentration = 0; // ppm, alarms
    int alarmLevel = 0; // 1 "ALARM", 2 "ALARM2", 0 none
    QString fault; // fault text ("Lamp error.")
    int silentMinutes = 0; // communication lost: minutes without status

    // "alarm", "fault", "communication-lost", "communication-restored", "test".
    static QString KindName(NotificationKind kind);
    // The kind of a name; false for an unknown name.
    static bool KindFromName(const QString& name, NotificationKind& kind);

    // The webhook body and the queue's stored form.
    QJsonObject ToJson() const;
    // The event of a stored or received body; false when it is not one (the
    // kind is missing or unknown). Fields of the wrong type are left empty.
    static bool FromJson(const QJsonObject& json, CNotificationEvent& event);

    // One line for a person: "Alarm: Benzene 12.5 ppm (ALARM2), tag Site 4, instrument 1234".
    QString Summary() const;
    // The e-mail's subject ("Orvane " and the summary).
    QString Subject() const;
    // The e-mail's text: the summary, then one "Name: value" line per field.
    QString Body() const;
};

// "ALARM", "ALARM2" or "" for a level.
QString AlarmLevelText(int level);
