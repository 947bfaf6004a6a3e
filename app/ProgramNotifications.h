#pragma once
// The program's network notifications: the notification center on the
// user's data area with the settings of Orvane.conf, fed by the Instrument
// page; "&Notifications..." in the Communications menu; a delivery that
// failed shown in the status bar.

#include <memory>

class CMainFrame;
class CNotificationCenter;
class CSettingsStore;

class CProgramNotifications
{
public:
    static constexpr int kNotificationsCommand = 32985;

    explicit CProgramNotifications(CSettingsStore& store);
    ~CProgramNotifications();

    // Adds the menu command, the status bar messages and the Instrument
    // page's feed to frame, which must not outlive this.
    void Attach(CMainFrame& frame);
    CNotificationCenter& Center() { return *m_center; }

private:
    void RunDialog(CMainFrame& frame);

    CSettingsStore& m_store;
    std::unique_ptr<CNotificationCenter> m_center;
};
