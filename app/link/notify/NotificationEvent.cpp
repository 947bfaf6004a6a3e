/*
 * Turns an event into JSON and back, and into the texts a person reads. One table of kind names
 * serves both directions, so a name ToJson writes is one FromJson accepts. Summary is the base of
 * the texts: Subject puts a word before it, Body adds field lines after it, and ToJson stores it
 * as the message. Nothing here keeps state between calls.
 */
#include "link/notify/NotificationEvent.h"

#include <QDateTime>
#include <QJsonValue>
#include <QTimeZone>

#include <array>
#include <cmath>

namespace {

struct KindNameRow
{
    NotificationKind kind;
    const char* name;
};

// These names go into the stored and sent JSON. Renaming one makes FromJson refuse items stored
// under the old name; a kind without a row gets an empty name, which cannot be read back.
constexpr std::array<KindNameRow, 5> kKindNames { {
    { NotificationKind::Alarm, "alarm" },
    { NotificationKind::Fault, "fault" },
    { NotificationKind::CommunicationLost, "communication-lost" },
    { NotificationKind::CommunicationRestored, "communication-restored" },
    { NotificationKind::Test, "test" },
} };

QJsonValue TextOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// Whole seconds with a trailing Z: 0 gives 1970-01-01T00:00:00Z. Milliseconds are dropped, so a
// time read back can be up to 999 ms earlier.
QString UtcText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
}

// Six significant digits: 12.5 stays 12.5, 1234567 becomes 1.23457e+06.
QString Ppm(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

QString AlarmLevelText(int level)
{
    return level >= 2 ? QStringLiteral("ALARM2") : level == 1 ? QStringLiteral("ALARM") : QString();
}

QString CNotificationEvent::KindName(NotificationKind kind)
{
    for (const KindNameRow& row : kKindNames)
        if (row.kind == kind)
            return QString::fromLatin1(row.name);
    return QString();
}

bool CNotificationEvent::KindFromName(const QString& name, NotificationKind& kind)
{
    for (const KindNameRow& row : kKindNames)
        if (name == QLatin1String(row.name)) {
            kind = row.kind;
            return true;
        }
    return false;
}

QJsonObject CNotificationEvent::ToJson() const
{
    const bool alarm = kind == NotificationKind::Alarm;
    QJsonObject json;
    json["event"] = KindName(kind);
    json["instrument"] = serial;
    json["tag"] = TextOrNull(tag);
    json["time"] = UtcText(time);
    json["analysisTime"] = TextOrNull(analysisTime);
    json["compound"] = TextOrNull(compound);
    // JSON has no NaN or infinity, so such a value becomes null, which FromJson reads as 0.
    json["concentration"] = alarm && std::isfinite(concentration) ? QJsonValue(concentration) : QJsonValue();
    json["alarmLevel"] = alarmLevel;
    json["fault"] = TextOrNull(fault);
    json["silentMinutes"] = kind == NotificationKind::CommunicationLost ? QJsonValue(silentMinutes) : QJsonValue();
    json["message"] = Summary();
    return json;
}

bool CNotificationEvent::FromJson(const QJsonObject& json, CNotificationEvent& event)
{
    // Filled aside and copied to event only at the end, so a false return leaves the caller's
    // event untouched.
    CNotificationEvent read;
    if (!KindFromName(json.value("event").toString(), read.kind))
        return false;
    read.serial = json.value("instrument").toString();
    read.tag = json.value("tag").toString();
    const QDateTime time = QDateTime::fromString(json.value("time").toString(), Qt::ISODate);
    read.time = time.isValid() ? time.toMSecsSinceEpoch() : 0;
    read.analysisTime = json.value("analysisTime").toString();
    read.compound = json.value("compound").toString();
    read.concentration = json.value("concentration").toDouble();
    // Keeps the level to the three that the texts know: 7 becomes 2, -1 becomes 0.
    read.alarmLevel = std::clamp(json.value("alarmLevel").toInt(), 0, 2);
    read.fault = json.value("fault").toString();
    read.silentMinutes = json.value("silentMinutes").toInt();
    event = read;
    return true;
}

QString CNotificationEvent::Summary() const
{
    const QString where = serial.isEmpty() ? QString() : QStringLiteral(", instrument ") + serial;
    switch (kind) {
    case NotificationKind::Alarm: {
        // The two-argument arg() fills both places in one pass, so a compound name that contains
        // %2 is not itself filled in.
        QString text = QStringLiteral("Alarm: %1 %2 ppm").arg(compound, Ppm(concentration));
        if (alarmLevel > 0)
            text += QStringLiteral(" (%1)").arg(AlarmLevelText(alarmLevel));
        if (!tag.isEmpty())
            text += QStringLiteral(", tag ") + tag;
        return text + where;
    }
    case NotificationKind::Fault:
        return QStringLiteral("Fault: ") + fault + where;
    case NotificationKind::CommunicationLost:
        return QStringLiteral("Communication lost: no status for %1 min").arg(silentMinutes) + where;
    case NotificationKind::CommunicationRestored:
        return QStringLiteral("Communication restored") + where;
    case NotificationKind::Test:
        break;
    }
    return QStringLiteral("Test notification") + where;
}

QString CNotificationEvent::Subject() const
{
    return QStringLiteral("Orvane ") + Summary();
}

QString CNotificationEvent::Body() const
{
    QString text = Summary().simplified() + "\n\n";
    // One line per field, whatever the instrument put into its texts.
    auto line = [&text](const char* name, QString value) {
        // The value is the lambda's own copy, so the event stays unchanged. A line break inside it
        // becomes a blank, and an empty value drops the whole line, as for alarm level 0.
        for (QChar& c : value)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = QLatin1Char(' ');
        if (!value.isEmpty())
            text += QString::fromLatin1(name) + ": " + value + "\n";
    };
    line("Event", KindName(kind));
    line("Instrument", serial);
    line("Tag", tag);
    line("Time", UtcText(time));
    line("Analysis time", analysisTime);
    line("Compound", compound);
    if (kind == NotificationKind::Alarm) {
        line("Concentration", Ppm(concentration) + " ppm");
        line("Alarm level", AlarmLevelText(alarmLevel));
    }
    line("Fault", fault);
    if (kind == NotificationKind::CommunicationLost)
        line("Silent for", QStringLiteral("%1 min").arg(silentMinutes));
    return text;
}
