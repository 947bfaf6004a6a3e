// Network notifications of the simulated instrument: the simulator's alarm
// compounds and its fault reach a real HTTPS server on 127.0.0.1 once each
// (the fault comes with every status record), a second run with the same
// alarms is held off, and the instrument falling silent and coming back are
// each sent once.

#include "LoopbackServers.h"
#include "QtTestSupport.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"

#include "document/GravikDoc.h"
#include "link/instrument/InstrumentNotificationFeed.h"
#include "link/instrument/RealTimeController.h"
#include "link/notify/NotificationCenter.h"
#include "peregrix-sim/PeregrixSim.h"
#include "quelio/AfxInstrumentLink.h"
#include "quelio/QuelIOSerial.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(SimNotifications, AlarmsFaultsHoldOffAndTheSilentInstrumentReachTheWebhook)
{
    EnsureQtApp();
    ScriptedUiServices ui;
    TempDir dir;
    const QString root = QString::fromStdString(dir.Path().string());
    ASSERT_TRUE(MakeTestCertificate(root));
    QDir().mkpath(root + "/hooks");
    SinkServer https;
    ASSERT_TRUE(https.Start("https_sink.py",
        { "--out", root + "/hooks", "--cert", root + "/server.pem", "--key", root + "/server-key.pem" }));

    CNotificationSettings settings;
    settings.webhookCertificate = root + "/server.pem";
    const QString url = QStringLiteral("https://127.0.0.1:%1/orvane").arg(https.Port());
    settings.Rule(NotificationRuleKind::Alarm).webhooks = { url };
    settings.Rule(NotificationRuleKind::Fault).webhooks = { url };
    settings.Rule(NotificationRuleKind::Communication).webhooks = { url };
    CNotificationCenter center(root + "/data", std::make_unique<CFileSecretStore>(root + "/data/secrets.json"));
    center.SetSettings(settings);
    center.Start();

    CSimOptions options;
    options.serial = "PGX-SIM-7";
    options.speed = 30; // a 60 s run takes 2 s
    options.statusIntervalMs = 200;
    options.ecdFitted = false;
    options.alarmLevel = 0.001f; // every identified compound is in alarm
    options.faults = 0x10; // "Lamp error." in every status record
    options.link = dir.File("peregrix");
    auto sim = std::make_unique<CPeregrixSim>(options);
    std::string error;
    ASSERT_EQ(sim->Start(error), 1) << error;
    ASSERT_EQ(AfxBeginCommunications(options.link.c_str(), 9600), 1);

    CGravikDoc doc;
    CAfxInstrumentLink link;
    auto controller = std::make_unique<CRealTimeController>(doc, link);
    controller->SetDataDirectory(dir.Path().string()); // log entries land in the test's directory
    controller->Initialize("PID", false);
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, controller.get(), &CRealTimeController::Tick);
    ticker.start(60);
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    CInstrumentNotificationFeed feed(*controller, center, [&now] { return now; });
    ASSERT_TRUE(WaitFor([&] { return controller->IsConnected(); }, 10000));

    // The bodies received, of one kind of event or all.
    auto bodies = [&](const QString& event = QString()) {
        std::vector<QJsonObject> out;
        for (const QString& name : Recorded(root + "/hooks", ".json")) {
            const QJsonObject body
                = QJsonDocument::fromJson(ReadJson(root + "/hooks/" + name)["body"].toString().toUtf8()).object();
            if (event.isEmpty() || body["event"].toString() == event)
                out.push_back(body);
        }
        return out;
    };
    int analyses = 0;
    QObject::connect(controller.get(), &CRealTimeController::AnalysisReceived, [&](bool) { ++analyses; });
    auto run = [&] {
        const int before = analyses;
        ASSERT_TRUE(WaitFor([&] { return controller->GetStartStopText() == "Start"; }, 10000));
        controller->OnStartStopButton();
        ASSERT_TRUE(WaitFor([&] { return analyses > before; }, 20000));
        ASSERT_TRUE(WaitFor([&] { return center.GetPending().empty(); }, 20000));
    };

    run();
    const std::vector<QJsonObject> faults = bodies("fault");
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0]["fault"].toString(), "Lamp error.");
    const std::vector<QJsonObject> first = bodies("alarm");
    ASSERT_FALSE(first.empty());
    std::set<QString> compounds;
    for (const QJsonObject& body : first) {
        EXPECT_EQ(body["event"].toString(), "alarm");
        EXPECT_EQ(body["instrument"].toString(), "PGX-SIM-7");
        EXPECT_EQ(body["alarmLevel"].toInt(), 1);
        EXPECT_GT(body["concentration"].toDouble(), 0.001);
        EXPECT_TRUE(compounds.insert(body["compound"].toString()).second) << "one message per compound";
    }
    EXPECT_TRUE(compounds.count("Benzene"));

    // The same alarms again within the hold-off: nothing new.
    now += 60000;
    run();
    EXPECT_EQ(bodies().size(), first.size() + 1);

    // The instrument goes silent: after five minutes without status, one
    // message; its status again: one more.
    sim.reset();
    RunFor(500);
    now += 5 * 60000 + 1000;
    feed.Tick();
    feed.Tick();
    ASSERT_TRUE(WaitFor([&] { return bodies("communication-lost").size() == 1; }, 20000));
    EXPECT_EQ(bodies().back()["event"].toString(), "communication-lost");
    EXPECT_EQ(bodies().back()["silentMinutes"].toInt(), 5);

    sim = std::make_unique<CPeregrixSim>(options);
    ASSERT_EQ(sim->Start(error), 1) << error;
    ASSERT_EQ(AfxBeginCommunications(options.link.c_str(), 9600), 1);
    ASSERT_TRUE(WaitFor([&] { return bodies("communication-restored").size() == 1; }, 20000));
    EXPECT_EQ(bodies().back()["event"].toString(), "communication-restored");
    EXPECT_EQ(bodies().back()["instrument"].toString(), "PGX-SIM-7");
    // The lamp fault is still on after the gap, within its hold-off: not sent again.
    RunFor(1000);
    EXPECT_EQ(bodies("fault").size(), 1u);

    ticker.stop();
    controller.reset();
    AfxEndCommunications();
    sim.reset();
}

} // namespace
