/*
 * Owns the notification center and ties it to the main frame. The constructor builds the center
 * and gives it the stored settings. Attach then loads it, connects its failures to the status bar,
 * adds the dialog command, makes a feed for each Instrument page that has a controller, and starts
 * the center last. The destructor stops it.
 */
#include "ProgramNotifications.h"

#include "link/instrument/InstrumentNotificationFeed.h"
#include "link/instrument/RealTimeController.h"
#include "link/instrument/RealTimeView.h"
#include "link/notify/NotificationCenter.h"
#include "link/notify/NotificationsDlg.h"
#include "link/notify/NotificationsModel.h"
#include "link/startup/SettingsStore.h"
#include "shell/GravikView.h"
#include "shell/MainFrame.h"
#include "shell/ShellCommands.h"

#include <QDir>
#include <QStatusBar>

CProgramNotifications::CProgramNotifications(CSettingsStore& store)
    : m_store(store)
{
    const QString directory = CNotificationCenter::DefaultDirectory();
    m_center = std::make_unique<CNotificationCenter>(
        directory, CreateSecretStore(QDir(directory).filePath(CNotificationCenter::SecretFileName)));
    CNotificationSettings settings;
    settings.Load(store);
    m_center->SetSettings(settings);
}

CProgramNotifications::~CProgramNotifications()
{
    m_center->Stop();
}

void CProgramNotifications::Attach(CMainFrame& frame)
{
    const QString warning = m_center->Load();
    if (!warning.isEmpty())
        frame.statusBar()->showMessage(warning);
    // The frame is the connection's context, so Qt drops the connection with the frame and the
    // captured reference is not used afterwards. The message stays for 60000 ms, one minute.
    QObject::connect(m_center.get(), &CNotificationCenter::DeliveryFailed, &frame,
        [&frame](const QString& line) { frame.statusBar()->showMessage("Notification failed: " + line, 60000); });
    frame.AddCommand(ShellMenu::Communications, kNotificationsCommand, "&Notifications...",
        "Sends alarms, faults and a silent instrument by e-mail and webhook", QKeySequence(),
        [this, &frame]() { RunDialog(frame); });
    // The feed lives as long as the Instrument page's logic.
    for (int i = 0; i < frame.GetView()->GetPageCount(); ++i)
        if (auto* page = dynamic_cast<CRealTimeView*>(frame.GetView()->GetPage(i)); page && page->Controller())
            new CInstrumentNotificationFeed(*page->Controller(), *m_center, {}, page->Controller());
    // Started after the connection and the feeds are in place, so that a failure reported early
    // still reaches the status bar.
    m_center->Start();
}

void CProgramNotifications::RunDialog(CMainFrame& frame)
{
    CNotificationsModel model(*m_center, m_store);
    CRealTimeController* controller = nullptr;
    // The first controller found supplies the serial number; without one the dialog gets an empty
    // string.
    for (int i = 0; i < frame.GetView()->GetPageCount() && !controller; ++i)
        if (auto* page = dynamic_cast<CRealTimeView*>(frame.GetView()->GetPage(i)))
            controller = page->Controller();
    CNotificationsDlg dialog(
        model, [controller] { return controller ? QString::fromStdString(controller->GetSerialNumber()) : QString(); },
        &frame);
    // The dialog is the receiver, so the connection ends with it when this function returns.
    QObject::connect(m_center.get(), &CNotificationCenter::LogChanged, &dialog, &CNotificationsDlg::RefreshLog);
    dialog.exec();
}
