#pragma once
// CInstrumentNotificationFeed: what the Instrument page's logic receives,
// handed to the notification monitor: each analysis record's alarm compounds,
// each PID status record's faults, and a one-second tick for the silence
// check. The events it raises go to the notification center's queue; the
// page never waits on the network.

#include "link/notify/NotificationMonitor.h"

#include <QObject>
#include <QTimer>

class CChromatogram;
class CNotificationCenter;
class CRealTimeController;

class CInstrumentNotificationFeed : public QObject
{
    Q_OBJECT
public:
    CInstrumentNotificationFeed(CRealTimeController& controller, CNotificationCenter& center,
        CNotificationMonitor::Clock clock = {}, QObject* parent = nullptr);

    // The compounds in alarm of an analysis, one per name (the highest level
    // and the sum of the concentrations of its peaks).
    static CAnalysisAlarms AlarmsOf(const CChromatogram& analysis, const QString& serial);

    // The silence check; the feed's timer calls it every second.
    void Tick();
    CNotificationMonitor& Monitor() { return m_monitor; }

private:
    void ApplySettings();

    CRealTimeController& m_controller;
    CNotificationCenter& m_center;
    CNotificationMonitor m_monitor;
    QTimer m_timer;
};
