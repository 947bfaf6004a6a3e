// Delivery against real servers on 127.0.0.1, started by the test: the SMTP
// sink (STARTTLS, authentication) and the HTTPS sink, each with a
// self-signed certificate made by openssl.

#include "link/notify/NotificationCenter.h"
#include "link/notify/NotificationMonitor.h"

#include "LoopbackServers.h"
#include "QtTestSupport.h"

#include <QCoreApplication>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// Runs a notification center against sink processes on the loopback address and compares what the
// sinks recorded with the center's own log and queue. The certificates are made once and shared by
// the suite, while each test has its own directories for mail, webhook requests and the center's
// data. The usual path is to start the sinks first, because Settings needs their ports, then to
// build a center, start it and hand it an event. Delivery goes on in the background, so a test
// waits on the log or the queue before it opens the sinks' files.
class NotificationDelivery : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsureQtApp();
        s_certificates = new TempDir;
        // The sinks present "server"; "other" is just as well formed but does not vouch for them.
        // The result is kept for SetUp to check, so that each test fails with a clear message.
        s_ok = MakeTestCertificate(Dir(*s_certificates)) && MakeTestCertificate(Dir(*s_certificates), "other");
    }
    // Deleted here, at the end of the suite, so that the directory does not wait for the program's
    // exit.
    static void TearDownTestSuite()
    {
        delete s_certificates;
        s_certificates = nullptr;
    }
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running.
        ASSERT_TRUE(s_ok) << "openssl could not make the test certificates";
        QDir().mkpath(Mail());
        QDir().mkpath(Hooks());
    }

    static QString Dir(const TempDir& dir) { return QString::fromStdString(dir.Path().string()); }
    // The names follow MakeTestCertificate: name.pem for the certificate, name-key.pem for its
    // key.
    static QString Certificate(const QString& name = "server") { return Dir(*s_certificates) + "/" + name + ".pem"; }
    static QString Key() { return Dir(*s_certificates) + "/server-key.pem"; }
    QString Mail() const { return Dir(m_dir) + "/mail"; }
    QString Hooks() const { return Dir(m_dir) + "/hooks"; }
    QString Data() const { return Dir(m_dir) + "/data"; }

    // Port 0 leaves the option out; the port in use is then the one the sink prints, which
    // SinkServer::Port returns. User and password must match those in Settings and Center, or the
    // login fails.
    bool StartSmtp(SinkServer& sink, int port = 0)
    {
        QStringList arguments { "--out", Mail(), "--cert", Certificate(), "--key", Key(), "--user", "orvane",
            "--password", "pa55 word" };
        if (port)
            arguments << "--port" << QString::number(port);
        return sink.Start("smtp_sink.py", arguments);
    }
    // status is the HTTP status the sink is told to answer with.
    bool StartHttps(SinkServer& sink, int status = 200)
    {
        return sink.Start("https_sink.py",
            { "--out", Hooks(), "--cert", Certificate(), "--key", Key(), "--status", QString::number(status) });
    }

    // A port of 0 leaves that channel without a target: Settings(0, port) gives an alarm one
    // webhook and no mail, so Notify queues one item.
    CNotificationSettings Settings(int smtpPort, int httpsPort) const
    {
        CNotificationSettings settings;
        settings.smtpServer = "127.0.0.1";
        settings.smtpPort = smtpPort;
        settings.smtpUser = "orvane";
        settings.smtpFrom = "orvane@example.org";
        // A self-signed certificate is its own authority, so trusting the sinks' certificate is
        // what lets the connection pass verification.
        settings.smtpCertificate = Certificate();
        settings.webhookCertificate = Certificate();
        auto& alarm = settings.Rule(NotificationRuleKind::Alarm);
        if (smtpPort)
            alarm.recipients = { "ops@example.org" };
        if (httpsPort)
            alarm.webhooks = { QStringLiteral("https://127.0.0.1:%1/hooks/orvane").arg(httpsPort) };
        // Communication events take over the webhooks but get no recipients, so they go out by
        // webhook alone.
        settings.Rule(NotificationRuleKind::Communication).webhooks = alarm.webhooks;
        return settings;
    }

    // A center on the test's data directory, with the secrets in its file.
    std::unique_ptr<CNotificationCenter> Center(const CNotificationSettings& settings)
    {
        // The secrets are written before the store is moved into the center; afterwards this
        // pointer is empty.
        auto secrets = std::make_unique<CFileSecretStore>(Data() + "/secrets.json");
        secrets->Write(SecretName::SmtpPassword, "pa55 word");
        secrets->Write(SecretName::WebhookToken, "hook-token-7");
        auto center = std::make_unique<CNotificationCenter>(Data(), std::move(secrets));
        // Brings back what an earlier center left in the same data directory, which the restart
        // test relies on.
        center->Load();
        center->SetSettings(settings);
        // Milliseconds: with the queue's usual base of 30 s, a retry would come after WaitUntil's
        // 20 s have passed.
        center->SetBackOffBase(200);
        center->SetSendOptions(5, 20);
        // Handed out without being started, so that a test can look at the queue before anything
        // is sent.
        return center;
    }

    static CNotificationEvent Alarm()
    {
        CNotificationEvent event;
        event.kind = NotificationKind::Alarm;
        event.serial = "P1234";
        event.tag = "Site 4";
        event.time = QDateTime::currentMSecsSinceEpoch();
        event.analysisTime = "2026-12-19T11:03:10";
        event.compound = "Benzene";
        event.concentration = 12.5;
        event.alarmLevel = 2;
        return event;
    }

    // Outcome and text have to match in the same entry; a failed mail and a sent webhook do not
    // add up to a sent mail.
    static bool LogHas(const CNotificationCenter& center, CDeliveryLogEntry::Outcome outcome, const QString& text)
    {
        for (const CDeliveryLogEntry& entry : center.GetLog())
            if (entry.outcome == outcome && entry.Line().contains(text))
                return true;
        return false;
    }

    static TempDir* s_certificates;
    static bool s_ok;
    TempDir m_dir;
};

TempDir* NotificationDelivery::s_certificates = nullptr;
bool NotificationDelivery::s_ok = false;

TEST_F(NotificationDelivery, OneAlarmSendsExactlyOneMailAndOneWebhookWithItsFields)
{
    SinkServer smtp, https;
    ASSERT_TRUE(StartSmtp(smtp));
    ASSERT_TRUE(StartHttps(https));
    auto center = Center(Settings(smtp.Port(), https.Port()));
    center->Start();
    // One item per target: one recipient and one webhook.
    EXPECT_EQ(center->Notify(Alarm()), 2);
    // Two entries mean one attempt per item. A retry would add a third, so this also shows that
    // both went through at the first try.
    ASSERT_TRUE(WaitUntil([&] { return center->GetLog().size() == 2; }));
    EXPECT_TRUE(center->GetPending().empty());
    EXPECT_TRUE(LogHas(*center, CDeliveryLogEntry::Outcome::Sent, "email  ops@example.org"));
    EXPECT_TRUE(LogHas(*center, CDeliveryLogEntry::Outcome::Sent, "webhook  https://127.0.0.1"));

    // The sink writes two files per message, the mail itself and its envelope as JSON; counting
    // the .eml files counts messages.
    ASSERT_EQ(Recorded(Mail(), ".eml").size(), 1);
    const QJsonObject envelope = ReadJson(Mail() + "/000.json");
    EXPECT_EQ(envelope["from"].toString(), "orvane@example.org");
    EXPECT_EQ(envelope["to"].toArray().size(), 1);
    EXPECT_EQ(envelope["to"].toArray()[0].toString(), "ops@example.org");
    EXPECT_TRUE(envelope["authenticated"].toBool());
    EXPECT_TRUE(envelope["tls"].toBool());
    const QString mail = QString::fromUtf8(ReadAll(Mail() + "/000.eml"));
    // The line end is part of the comparison, so the subject may neither go on after the serial
    // number nor be folded.
    EXPECT_TRUE(mail.contains("Subject: Orvane Alarm: Benzene 12.5 ppm (ALARM2), tag Site 4, instrument P1234\r\n"))
        << mail.toStdString();
    for (const char* line : { "Instrument: P1234", "Tag: Site 4", "Compound: Benzene", "Concentration: 12.5 ppm",
             "Alarm level: ALARM2", "Analysis time: 2026-12-19T11:03:10" })
        EXPECT_TRUE(mail.contains(QString(line) + "\r\n")) << line;
    EXPECT_FALSE(mail.contains("pa55")); // the password is not in the message

    ASSERT_EQ(Recorded(Hooks(), ".json").size(), 1);
    const QJsonObject request = ReadJson(Hooks() + "/000.json");
    EXPECT_EQ(request["path"].toString(), "/hooks/orvane");
    EXPECT_EQ(request["headers"].toObject()["Authorization"].toString(), "Bearer hook-token-7");
    EXPECT_EQ(request["headers"].toObject()["Content-Type"].toString(), "application/json");
    // The sink records the body as a string inside its own JSON, so it is parsed a second time.
    const QJsonObject body = QJsonDocument::fromJson(request["body"].toString().toUtf8()).object();
    EXPECT_EQ(body["event"].toString(), "alarm");
    EXPECT_EQ(body["instrument"].toString(), "P1234");
    EXPECT_EQ(body["tag"].toString(), "Site 4");
    EXPECT_EQ(body["compound"].toString(), "Benzene");
    EXPECT_DOUBLE_EQ(body["concentration"].toDouble(), 12.5);
    EXPECT_EQ(body["alarmLevel"].toInt(), 2);
    // The key has to be present with a null value: a missing key would give an undefined value,
    // for which isNull is false.
    EXPECT_TRUE(body["fault"].isNull());

    // Nothing of the secrets reached the queue or the log on disk.
    for (const char* file : { CNotificationCenter::QueueFileName, CNotificationCenter::LogFileName }) {
        const QByteArray bytes = ReadAll(Data() + "/" + file);
        EXPECT_FALSE(bytes.contains("pa55") || bytes.contains("hook-token")) << file;
    }
}

TEST_F(NotificationDelivery, TheHoldOffLetsOneMessageThroughForARepeatedAlarm)
{
    SinkServer https;
    ASSERT_TRUE(StartHttps(https));
    auto center = Center(Settings(0, https.Port()));
    center->Start();
    // The monitor reads this variable through its clock function, so the test moves time without
    // waiting.
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    CNotificationMonitor monitor([&](const CNotificationEvent& e) { center->Notify(e); }, [&] { return now; });
    CAnalysisAlarms analysis;
    analysis.serial = "P1234";
    analysis.alarms = { { "Benzene", 12.5, 1 } };
    // Analyses at 0, 1 and 2 minutes with the same compound: the first raises the event, the other
    // two fall into the hold-off.
    for (int run = 0; run < 3; ++run, now += 60000)
        monitor.OnAnalysis(analysis);
    // The monitor calls Notify directly from OnAnalysis, so whatever the three runs raised is
    // queued by now, and an empty queue means all of it is settled.
    ASSERT_TRUE(WaitUntil([&] { return !center->GetLog().empty() && center->GetPending().empty(); }));
    EXPECT_EQ(Recorded(Hooks(), ".json").size(), 1);
}

TEST_F(NotificationDelivery, ARefusedConnectionIsRetriedAndLogged)
{
    // A port nobody listens on, until the sink takes it.
    QTcpServer reserve;
    // Listening and closing again yields a port number that refuses connections and that the sink
    // can take later.
    ASSERT_TRUE(reserve.listen(QHostAddress::LocalHost));
    const int port = reserve.serverPort();
    reserve.close();
    auto center = Center(Settings(port, 0));
    center->Start();
    ASSERT_EQ(center->Notify(Alarm()), 1);
    // The second entry shows that the item came up again by itself; nothing calls Notify a second
    // time.
    ASSERT_TRUE(WaitUntil([&] { return center->GetLog().size() >= 2; }));
    const auto log = center->GetLog();
    EXPECT_EQ(log[0].outcome, CDeliveryLogEntry::Outcome::Retrying);
    EXPECT_TRUE(log[0].reason.contains("connect", Qt::CaseInsensitive)) << log[0].reason.toStdString();
    EXPECT_EQ(log[1].attempt, 2);
    // Retries work on the one stored item and raise its count instead of queueing copies.
    ASSERT_EQ(center->GetPending().size(), 1u);
    EXPECT_GE(center->GetPending()[0].attempts, 2);

    SinkServer smtp;
    // It has to be the same port, as the center's settings already name it.
    ASSERT_TRUE(StartSmtp(smtp, port));
    ASSERT_TRUE(WaitUntil([&] { return center->GetPending().empty(); }));
    // The refused attempts stay in the log, so the delivery is its last entry.
    EXPECT_EQ(center->GetLog().back().outcome, CDeliveryLogEntry::Outcome::Sent);
    EXPECT_EQ(Recorded(Mail(), ".eml").size(), 1);
}

TEST_F(NotificationDelivery, AnUnverifiedCertificateIsRefusedOnBothChannels)
{
    SinkServer smtp, https;
    ASSERT_TRUE(StartSmtp(smtp));
    ASSERT_TRUE(StartHttps(https));
    // Trusting another certificate, and trusting only the system's authorities.
    for (const QString& trusted : { Certificate("other"), QString() }) {
        SCOPED_TRACE(trusted.toStdString());
        CNotificationSettings settings = Settings(smtp.Port(), https.Port());
        // Overrides the matching certificate that Settings filled in; an empty name leaves the
        // system's authorities.
        settings.smtpCertificate = settings.webhookCertificate = trusted;
        auto center = Center(settings);
        center->Start();
        ASSERT_EQ(center->Notify(Alarm()), 2);
        // The queue empties although nothing was delivered: a certificate that fails verification
        // is given up at once. Exactly two log entries, one per channel, show that there was no
        // retry.
        ASSERT_TRUE(WaitUntil([&] { return center->GetPending().empty(); }));
        const auto log = center->GetLog();
        ASSERT_EQ(log.size(), 2u);
        for (const CDeliveryLogEntry& entry : log) {
            EXPECT_EQ(entry.outcome, CDeliveryLogEntry::Outcome::Failed);
            // The wording comes from the TLS library, so either word will do.
            EXPECT_TRUE(entry.reason.contains("certificate", Qt::CaseInsensitive)
                || entry.reason.contains("SSL", Qt::CaseInsensitive))
                << entry.reason.toStdString();
        }
        // The center goes first, then its log file, so that the next round, on the same data
        // directory, counts its own two entries and not these.
        center.reset();
        QFile::remove(Data() + "/" + CNotificationCenter::LogFileName);
    }
    // Checked after both rounds: neither sink recorded a message, so the refusal came before any
    // content was handed over.
    EXPECT_TRUE(Recorded(Mail(), ".eml").isEmpty());
    EXPECT_TRUE(Recorded(Hooks(), ".json").isEmpty());
}

TEST_F(NotificationDelivery, AServerThatRefusesTheRequestIsLoggedWithItsReason)
{
    SinkServer https;
    ASSERT_TRUE(StartHttps(https, 404));
    auto center = Center(Settings(0, https.Port()));
    center->Start();
    center->Notify(Alarm());
    ASSERT_TRUE(WaitUntil([&] { return !center->GetLog().empty(); }));
    const CDeliveryLogEntry entry = center->GetLog()[0];
    EXPECT_EQ(entry.outcome, CDeliveryLogEntry::Outcome::Failed); // a 404 is not retried
    // The reason joins the status with the text of the answer, which tells the user more than the
    // number.
    EXPECT_EQ(entry.reason, "HTTP 404: no such hook");
    EXPECT_TRUE(center->GetPending().empty());
}

TEST_F(NotificationDelivery, QueuedItemsAreDeliveredAfterARestart)
{
    SinkServer https;
    ASSERT_TRUE(StartHttps(https));
    {
        // The inner block destroys this center before the next one opens the same data directory.
        auto center = Center(Settings(0, https.Port()));
        center->Notify(Alarm()); // never started: the program stopped before sending
        EXPECT_EQ(center->GetPending().size(), 1u);
    }
    auto center = Center(Settings(0, https.Port()));
    // Checked before Start, so the item can only have come from the disk.
    ASSERT_EQ(center->GetPending().size(), 1u);
    center->Start();
    ASSERT_TRUE(WaitUntil([&] { return center->GetPending().empty(); }));
    // One file, not two: the restart does not send the item twice.
    EXPECT_EQ(Recorded(Hooks(), ".json").size(), 1);
}

TEST_F(NotificationDelivery, SilenceAndRecoveryOfTheInstrumentAreEachSentOnce)
{
    SinkServer https;
    ASSERT_TRUE(StartHttps(https));
    auto center = Center(Settings(0, https.Port()));
    center->Start();
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    CNotificationMonitor monitor([&](const CNotificationEvent& e) { center->Notify(e); }, [&] { return now; });
    // A status a second for a minute, then silence for ten minutes, then status again.
    for (int second = 0; second < 60; ++second, now += 1000) {
        monitor.OnStatus("P1234", {});
        monitor.Tick();
    }
    for (int second = 0; second < 600; ++second, now += 1000)
        monitor.Tick();
    monitor.OnStatus("P1234", {});
    monitor.Tick();
    ASSERT_TRUE(WaitUntil([&] { return center->GetLog().size() == 2; }));
    ASSERT_EQ(Recorded(Hooks(), ".json").size(), 2);
    // Pads the number to three digits, as the sink names its files: 0 gives /000.json and 1 gives
    // /001.json.
    const auto body = [&](int n) {
        return QJsonDocument::fromJson(
            ReadJson(Hooks() + QStringLiteral("/%1.json").arg(n, 3, 10, QChar('0')))["body"].toString().toUtf8())
            .object();
    };
    EXPECT_EQ(body(0)["event"].toString(), "communication-lost");
    // The silence at the moment the event was raised, not the ten minutes it lasted in the end.
    EXPECT_EQ(body(0)["silentMinutes"].toInt(), 5);
    EXPECT_EQ(body(1)["event"].toString(), "communication-restored");
}

} // namespace
