// The notification logic without a network: which events the monitor raises
// (hold-off, clearing, silence), their JSON body and e-mail text, the
// settings' checks, the queue on disk and the secret file.

#include "link/notify/DeliveryQueue.h"
#include "link/notify/NotificationMonitor.h"
#include "link/notify/NotificationSender.h"
#include "link/notify/NotificationSettings.h"
#include "link/notify/SecretStore.h"

#include "TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Checks the notification logic without sending anything. Monitor tests drive a clock by hand and
// collect the raised events in a vector, so half an hour of hold-off passes in no time. The other
// tests take one stage each: an event turned into JSON and mail text, the settings' check, the
// queue file with its retries, and the secret file. Queue and secret tests open a second object on
// the same path where they need to show that the data came from the disk. The times are in
// milliseconds.
constexpr qint64 kMinute = 60000;

// The monitor's two functions capture this, so a fixture must stay where it was built; a copy
// would still write to the first one's events and read its clock. Both are declared before the
// monitor and outlive it.
struct MonitorFixture
{
    qint64 now = 1'800'000'000'000;
    std::vector<CNotificationEvent> events;
    CNotificationMonitor monitor { [this](const CNotificationEvent& e) { events.push_back(e); },
        [this] { return now; } };

    // Column 0 stands for column A and 1 for column B; an empty list is an analysis without
    // alarms, which clears those of its column.
    CAnalysisAlarms Analysis(std::vector<CAnalysisAlarms::Compound> alarms, int column = 0)
    {
        CAnalysisAlarms analysis;
        analysis.serial = "P1234";
        analysis.tag = "Site 4";
        analysis.analysisTime = "2026-12-19T10:04:00";
        analysis.column = column;
        analysis.alarms = std::move(alarms);
        return analysis;
    }
};

TEST(NotificationMonitor, AlarmHoldOffHoldsUntilClearedOrExpired)
{
    // One step: minutes since the start, the alarm compounds of a column A
    // analysis, how many alarm events it raises.
    struct Step
    {
        // Counted from the start of the test, not from the step before.
        int minute;
        std::vector<CAnalysisAlarms::Compound> alarms;
        size_t sent;
    };
    const CAnalysisAlarms::Compound benzene { "Benzene", 12.5, 1 };
    const CAnalysisAlarms::Compound toluene { "Toluene", 80, 2 };
    // Each compound has its own clock, started by its last event. Toluene is sent at 10 and would
    // be held until 40, so at 30 benzene alone sends. At 34 toluene sends before its time is up,
    // because the analysis at 33 had cleared it.
    const std::vector<Step> steps = {
        { 0, { benzene }, 1 }, // first raise sends
        { 5, { benzene }, 0 }, // held off
        { 10, { benzene, toluene }, 1 }, // a second compound is its own condition
        { 29, { benzene, toluene }, 0 }, // both still held off
        { 30, { benzene, toluene }, 1 }, // benzene's 30 minutes are over: a reminder
        { 31, { toluene }, 0 }, // benzene cleared, toluene held off
        { 32, { benzene, toluene }, 1 }, // benzene re-raised after clearing: sent at once
        { 33, {}, 0 }, // everything cleared
        { 34, { toluene }, 1 }, // re-raised
    };
    MonitorFixture f;
    f.monitor.SetHoldOffMinutes(30, 30);
    const qint64 start = f.now;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.minute);
        // Emptied before each step, so the size counts this step alone; after the loop the last
        // step's event is left for the checks below.
        f.events.clear();
        f.now = start + step.minute * kMinute;
        f.monitor.OnAnalysis(f.Analysis(step.alarms));
        EXPECT_EQ(f.events.size(), step.sent);
    }
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events[0].compound, "Toluene");
    EXPECT_EQ(f.events[0].alarmLevel, 2);
    EXPECT_DOUBLE_EQ(f.events[0].concentration, 80);
    EXPECT_EQ(f.events[0].tag, "Site 4");
}

TEST(NotificationMonitor, AnalysesOfOtherColumnsDoNotClearAnAlarm)
{
    // The instrument alternates columns: a column B run without benzene says
    // nothing of column A's benzene.
    MonitorFixture f;
    f.monitor.OnAnalysis(f.Analysis({ { "Benzene", 3, 1 } }, 0));
    f.monitor.OnAnalysis(f.Analysis({}, 1));
    // The clock has not moved, so benzene is still held off. Had the column B run cleared it, this
    // analysis would raise a second event.
    f.monitor.OnAnalysis(f.Analysis({ { "Benzene", 3, 1 } }, 0));
    EXPECT_EQ(f.events.size(), 1u);
}

TEST(NotificationMonitor, FaultsAreHeldOffPerFaultAndSentAgainAfterClearing)
{
    MonitorFixture f;
    // The first number is for alarms, the second for faults: 10 minutes here.
    f.monitor.SetHoldOffMinutes(30, 10);
    f.monitor.OnStatus("P1234", { "Lamp error." });
    // The lamp fault is held off, the pressure fault is new: one event more. A minute later both
    // are held off, which makes two in all.
    f.monitor.OnStatus("P1234", { "Lamp error.", "Pressure error." });
    f.now += kMinute;
    f.monitor.OnStatus("P1234", { "Lamp error.", "Pressure error." });
    ASSERT_EQ(f.events.size(), 2u);
    EXPECT_EQ(f.events[0].fault, "Lamp error.");
    EXPECT_EQ(f.events[1].fault, "Pressure error.");
    // A status without faults clears both, so the lamp fault below is sent at once although its 10
    // minutes are not over.
    f.monitor.OnStatus("P1234", {});
    f.monitor.OnStatus("P1234", { "Lamp error." });
    EXPECT_EQ(f.events.size(), 3u);
    // Exactly at the limit the hold-off has ended, and a fault that is still there is sent again
    // as a reminder.
    f.now += 10 * kMinute;
    f.monitor.OnStatus("P1234", { "Lamp error." });
    EXPECT_EQ(f.events.size(), 4u);
}

TEST(NotificationMonitor, SilenceRaisesCommunicationLostOnceAndStatusRestoresIt)
{
    MonitorFixture f;
    f.monitor.Tick();
    f.now += 60 * kMinute;
    f.monitor.Tick(); // no status ever: nothing to miss
    EXPECT_TRUE(f.events.empty());

    f.monitor.OnStatus("P1234", {});
    // One millisecond short of five minutes: no event yet. The next millisecond reaches the limit,
    // which is inclusive.
    f.now += 5 * kMinute - 1;
    f.monitor.Tick();
    EXPECT_TRUE(f.events.empty());
    f.now += 1;
    f.monitor.Tick();
    // Half an hour of further silence adds no second event, and the first one keeps its 5 minutes.
    f.now += 30 * kMinute;
    f.monitor.Tick();
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events[0].kind, NotificationKind::CommunicationLost);
    EXPECT_EQ(f.events[0].silentMinutes, 5);
    EXPECT_EQ(f.events[0].serial, "P1234");
    EXPECT_TRUE(f.monitor.IsCommunicationLost());

    f.monitor.OnStatus("P1234", {});
    // The second status finds the connection already restored and raises nothing.
    f.monitor.OnStatus("P1234", {});
    ASSERT_EQ(f.events.size(), 2u);
    EXPECT_EQ(f.events[1].kind, NotificationKind::CommunicationRestored);
}

// Uses a fixed time, unlike a live event, so that the JSON can be compared letter by letter.
CNotificationEvent AlarmEvent()
{
    CNotificationEvent event;
    event.kind = NotificationKind::Alarm;
    event.serial = "P1234";
    event.tag = "Site 4";
    event.time = 1'766'138'640'000; // 2025-12-19T10:04:00Z
    event.analysisTime = "2025-12-19T11:03:10";
    event.compound = "Benzene";
    event.concentration = 12.5;
    event.alarmLevel = 1;
    return event;
}

TEST(NotificationEvent, JsonBodyCarriesEveryFieldAndReadsBack)
{
    const QJsonObject json = AlarmEvent().ToJson();
    EXPECT_EQ(json["event"].toString(), "alarm");
    EXPECT_EQ(json["instrument"].toString(), "P1234");
    EXPECT_EQ(json["tag"].toString(), "Site 4");
    EXPECT_EQ(json["time"].toString(), "2025-12-19T10:04:00Z");
    EXPECT_EQ(json["compound"].toString(), "Benzene");
    EXPECT_DOUBLE_EQ(json["concentration"].toDouble(), 12.5);
    EXPECT_EQ(json["alarmLevel"].toInt(), 1);
    EXPECT_TRUE(json["fault"].isNull());
    // Level 1 is written ALARM, without a number.
    EXPECT_EQ(json["message"].toString(), "Alarm: Benzene 12.5 ppm (ALARM), tag Site 4, instrument P1234");

    CNotificationEvent back;
    ASSERT_TRUE(CNotificationEvent::FromJson(json, back));
    // Comparing the JSON of both events covers the fields that ToJson writes, without listing them
    // again.
    EXPECT_EQ(back.ToJson(), json);
    // An event name that is not known is refused rather than mapped to some kind.
    QJsonObject unknown = json;
    unknown["event"] = "party";
    EXPECT_FALSE(CNotificationEvent::FromJson(unknown, back));
}

TEST(NotificationEvent, InstrumentTextsCannotAddMailHeaders)
{
    CNotificationSettings settings;
    settings.smtpFrom = "orvane@example.org";
    CNotificationEvent event = AlarmEvent();
    // With the line break left in, the rest of the compound's name would become a header of its
    // own.
    event.compound = "Benzene\r\nBcc: everyone@example.org";
    // Non-ASCII letters force the subject into an encoded word, which the check for =?UTF-8?B?
    // expects.
    event.tag = "Größe";
    const QByteArray message = BuildEmailMessage(settings, "ops@example.org", event);
    // The headers end at the first blank line. The 2 keeps the line end of the last header, so the
    // searches below also match there; the rest begins with the blank line.
    const QByteArray headers = message.left(message.indexOf("\r\n\r\n") + 2);
    // Looks for Bcc: at the start of a line; the same letters inside a line do no harm.
    EXPECT_FALSE(headers.contains("\r\nBcc:"));
    EXPECT_TRUE(headers.contains("Subject: =?UTF-8?B?"));
    EXPECT_TRUE(headers.contains("To: <ops@example.org>\r\n"));
    EXPECT_FALSE(message.mid(headers.size()).contains("\r\nBcc:"));
}

TEST(NotificationSettings, CheckNamesWhatCannotBeUsed)
{
    struct Case
    {
        const char* what;
        // Applied to settings that are usable as they stand, so a case spoils one thing and
        // expects one line.
        std::function<void(CNotificationSettings&)> change;
        const char* fault; // part of the one line expected, "" for none
    };
    const std::vector<Case> cases = {
        { "usable", [](CNotificationSettings&) {}, "" },
        { "two addresses in one", [](CNotificationSettings& s) { s.rules[0].recipients = { "a@x.org<b@y.org>" }; },
            "is not an e-mail address" },
        { "header in an address", [](CNotificationSettings& s) { s.rules[1].recipients = { "a@x.org\r\nBcc:" }; },
            "is not an e-mail address" },
        { "ftp webhook", [](CNotificationSettings& s) { s.rules[0].webhooks = { "ftp://127.0.0.1/x" }; },
            "is not an http or https URL" },
        { "no server", [](CNotificationSettings& s) { s.smtpServer.clear(); }, "no SMTP server" },
        { "password in the clear",
            [](CNotificationSettings& s) {
                // A user name means a login, and without encryption the password would travel
                // readable; Check has to refuse the pair.
                s.smtpUser = "orvane";
                s.smtpSecurity = CNotificationSettings::SmtpSecurity::None;
            },
            "never sent in the clear" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that no change leaks into the next.
        CNotificationSettings settings;
        settings.smtpServer = "127.0.0.1";
        settings.smtpFrom = "orvane@example.org";
        settings.rules[0].recipients = { "ops@example.org" };
        settings.rules[0].webhooks = { "https://127.0.0.1:8443/hook" };
        c.change(settings);
        const QStringList faults = settings.Check();
        if (*c.fault == 0) {
            EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
        } else {
            // Fatal, because the next line reads the first entry.
            ASSERT_EQ(faults.size(), 1) << faults.join("\n").toStdString();
            EXPECT_TRUE(faults[0].contains(c.fault)) << faults[0].toStdString();
        }
    }
    // Addresses are split at commas, semicolons and line breaks, and trimmed.
    EXPECT_EQ(CNotificationSettings::SplitList(" a@x.org, b@y.org;\nc@z.org "),
        QStringList({ "a@x.org", "b@y.org", "c@z.org" }));
    // Commas and semicolons may belong to a URL, so here they stay and the line break separates.
    EXPECT_EQ(CNotificationSettings::SplitUrls("https://x.org/h?a=1,2;b=3\n https://y.org/"),
        QStringList({ "https://x.org/h?a=1,2;b=3", "https://y.org/" }));
}

TEST(DeliveryQueue, SurvivesARestartAndBacksOffUntilItGivesUp)
{
    TempDir dir;
    const QString path = QString::fromStdString(dir.File("queue.json"));
    {
        // The block ends this queue's life; the one below knows just what the file holds.
        CDeliveryQueue queue(path);
        CDeliveryItem item;
        item.target = "ops@example.org";
        item.event = AlarmEvent();
        item.nextAttempt = 1000;
        ASSERT_TRUE(queue.Add(item));
        // The same variable serves for the second item. The queue hands out the ids, 1 and 2 in
        // the order of adding.
        item.channel = CDeliveryItem::Channel::Webhook;
        item.target = "https://127.0.0.1/hook";
        ASSERT_TRUE(queue.Add(item));
        // Arguments are the id, the time now and the reason. Item 1 is then due at 1000 + 30000 =
        // 31000.
        ASSERT_TRUE(queue.Failed(1, 1000, "Couldn't connect to server"));
    }
    CDeliveryQueue queue(path);
    ASSERT_EQ(queue.Load(), 1);
    ASSERT_EQ(queue.Items().size(), 2u);
    EXPECT_EQ(queue.Items()[0].attempts, 1);
    EXPECT_EQ(queue.Items()[0].nextAttempt, 1000 + CDeliveryQueue::kBackOffBaseMs);
    EXPECT_EQ(queue.Items()[0].lastError, "Couldn't connect to server");
    EXPECT_EQ(queue.Items()[1].channel, CDeliveryItem::Channel::Webhook);
    EXPECT_EQ(queue.Items()[1].event.ToJson(), AlarmEvent().ToJson());
    // At 1000 item 1 still waits for 31000, so item 2, whose time is 1000, comes first.
    EXPECT_EQ(queue.NextDue(1000)->id, 2);

    // Doubles with each failure, 30 s, 60 s, 120 s, up to a ceiling. Uncapped, 20 failures would
    // give 30000 times 2 to the 19th, more than a 32-bit number holds.
    EXPECT_EQ(queue.BackOff(1), 30000);
    EXPECT_EQ(queue.BackOff(2), 60000);
    EXPECT_EQ(queue.BackOff(3), 120000);
    EXPECT_EQ(queue.BackOff(20), CDeliveryQueue::kBackOffMaxMs);
    // Starts at 2 because item 1 already failed once before the restart, and that count was
    // stored.
    for (int attempt = 2; attempt < CDeliveryQueue::kMaxAttempts; ++attempt)
        EXPECT_TRUE(queue.Failed(1, 0, "refused"));
    EXPECT_FALSE(queue.Failed(1, 0, "refused")); // the last attempt: given up
    // The item given up is gone from the queue; the webhook item is left.
    EXPECT_EQ(queue.Items().size(), 1u);
    // A new item never reuses a stored id.
    CDeliveryItem another;
    another.target = "x@example.org";
    queue.Add(another);
    // Ids go on from the last one given out: 3, not the 1 that the dropped item left free.
    EXPECT_EQ(queue.Items().back().id, 3);
}

TEST(DeliveryQueue, ADamagedFileIsKeptAsideAndTheQueueStartsEmpty)
{
    TempDir dir;
    const QString path = QString::fromStdString(dir.File("queue.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Cut off in the middle of an item, like a file whose writing was interrupted.
    file.write("{\"format\": 1, \"items\": [ {\"id\": 1, ");
    file.close();
    CDeliveryQueue queue(path);
    QString warning;
    EXPECT_EQ(queue.Load(&warning), 0);
    EXPECT_TRUE(queue.Items().empty());
    EXPECT_TRUE(warning.contains("could not be read"));
    // The damaged file is moved, not deleted: its content can still be looked at, and the next
    // save does not overwrite it.
    EXPECT_TRUE(QFileInfo::exists(path + ".damaged"));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(SecretStore, TheFileFallbackIsReadableOnlyByTheUserAndWarns)
{
    TempDir dir;
    // The directory does not exist yet, so Write has to create it, with its own narrow mode.
    const QString path = QString::fromStdString(dir.File("private/secrets.json"));
    CFileSecretStore store(path);
    ASSERT_TRUE(store.Write(SecretName::SmtpPassword, "s3cret \"quoted\""));
    ASSERT_TRUE(store.Write(SecretName::WebhookToken, "token-1"));
    struct stat status
    { };
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &status), 0);
    // The mask drops the file type bits; 0600 lets the owner read and write and nobody else.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // The directory needs the owner's execute bit as well, or the file in it could not be opened.
    ASSERT_EQ(::stat(QFileInfo(path).absolutePath().toLocal8Bit().constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    QString value;
    // A second store on the same path has to take the value from the file. The quotes and the
    // space check that it is escaped on the way.
    ASSERT_TRUE(CFileSecretStore(path).Read(SecretName::SmtpPassword, value));
    EXPECT_EQ(value, "s3cret \"quoted\"");
    // Writing an empty value removes the entry: reading it fails afterwards, while the other
    // secret in the same file stays.
    ASSERT_TRUE(store.Write(SecretName::SmtpPassword, ""));
    EXPECT_FALSE(store.Read(SecretName::SmtpPassword, value));
    EXPECT_TRUE(store.Read(SecretName::WebhookToken, value));
    EXPECT_TRUE(store.Warning().contains(path));

    // A mode widened by someone is narrowed before the secret is read.
    ::chmod(path.toLocal8Bit().constData(), 0644);
    EXPECT_TRUE(store.Read(SecretName::WebhookToken, value));
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

} // namespace
