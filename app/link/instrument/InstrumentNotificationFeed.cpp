/*
 * Turns the controller's signals into input for a notification monitor, whose events go to the
 * notification center. A received analysis passes through AlarmsOf, which lists its alarmed
 * compounds; a PID status record becomes a list of fault texts. The signals carry only the
 * channel, so the handlers read the data from the controller. A one-second timer drives the
 * monitor and refreshes its settings first.
 */
#include "link/instrument/InstrumentNotificationFeed.h"

#include "data/Chromatogram.h"
#include "data/Peak.h"
#include "link/instrument/FaultCycler.h"
#include "link/instrument/RealTimeController.h"
#include "link/notify/NotificationCenter.h"

#include <algorithm>
#include <charconv>

CInstrumentNotificationFeed::CInstrumentNotificationFeed(
    CRealTimeController& controller, CNotificationCenter& center, CNotificationMonitor::Clock clock, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_center(center)
    , m_monitor([&center](const CNotificationEvent& event) { center.Notify(event); }, std::move(clock))
{
    // The monitor gets its times before the signals are connected, so the first record is already
    // judged by the user's settings.
    ApplySettings();
    connect(&controller, &CRealTimeController::AnalysisReceived, this, [this](bool ecd) {
        const QString serial = QString::fromStdString(m_controller.GetSerialNumber());
        m_monitor.OnAnalysis(AlarmsOf(m_controller.Analysis(ecd), serial));
    });
    connect(&controller, &CRealTimeController::StatusRecordReceived, this, [this](bool ecd) {
        if (ecd)
            return; // faults come with the PID channel's status
        QStringList faults;
        const uint8_t bits = m_controller.GetLastStatus(false).faults;
        for (int bit = 0; bit < 8; ++bit)
            if (bits & (1u << bit))
                faults << QString::fromLatin1(CFaultCycler::FaultText(bit));
        // The list is passed on even when empty, so the monitor also hears of records without
        // faults.
        m_monitor.OnStatus(QString::fromStdString(m_controller.GetSerialNumber()), faults);
    });
    connect(&m_timer, &QTimer::timeout, this, &CInstrumentNotificationFeed::Tick);
    m_timer.start(1000);
}

void CInstrumentNotificationFeed::ApplySettings()
{
    const CNotificationSettings settings = m_center.GetSettings();
    m_monitor.SetSilentMinutes(settings.silentMinutes);
    m_monitor.SetHoldOffMinutes(settings.Rule(NotificationRuleKind::Alarm).holdOffMinutes,
        settings.Rule(NotificationRuleKind::Fault).holdOffMinutes);
}

void CInstrumentNotificationFeed::Tick()
{
    ApplySettings(); // the Notifications dialog may have changed them
    m_monitor.Tick();
}

namespace {

// A concentration as the instrument's float gives it (12.5, not 12.50000001).
double Shortest(float value)
{
    char text[32];
    // to_chars writes the fewest digits that read back as the same float, and parsing those as a
    // double drops the conversion noise: the float 0.1 gives 0.1, not 0.10000000149. The text has
    // no terminator, so from_chars is given its end.
    const auto written = std::to_chars(text, text + sizeof text, value);
    double shortest = value;
    std::from_chars(text, written.ptr, shortest);
    return shortest;
}

} // namespace

// Builds one entry per compound name from the peaks in alarm; an analysis without such peaks gives
// an empty list with the header fields still filled in.
CAnalysisAlarms CInstrumentNotificationFeed::AlarmsOf(const CChromatogram& analysis, const QString& serial)
{
    CAnalysisAlarms alarms;
    alarms.serial = serial;
    alarms.tag = QString::fromStdString(analysis.GetTag());
    const CQuelTime& t = analysis.GetTime();
    alarms.analysisTime = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", t.GetYear(), t.GetMonth(), t.GetDay(),
        t.GetHour(), t.GetMinute(), t.GetSecond());
    // A detector value other than 1 is reported as 0.
    alarms.detector = analysis.GetDetector() == 1 ? 1 : 0;
    alarms.column = analysis.GetColumn();
    for (int i = 0; i < analysis.GetPeakCount(); ++i) {
        const CPeak* peak = analysis.PeakAt(i);
        if (!peak)
            continue;
        // The second level is tested first, so a peak with both bits set counts as level 2.
        const int level = (peak->GetStatus() & CPeak::kAlarm2) ? 2 : (peak->GetStatus() & CPeak::kAlarm) ? 1 : 0;
        if (level == 0)
            continue;
        const QString name = QString::fromStdString(peak->GetName());
        auto it = std::find_if(alarms.alarms.begin(), alarms.alarms.end(),
            [&](const CAnalysisAlarms::Compound& c) { return c.name == name; });
        if (it == alarms.alarms.end()) {
            alarms.alarms.push_back({ name, Shortest(peak->GetConcentration()), level });
        } else {
            // Peaks of the same name are merged: 1.5 at level 1 and 2.25 at level 2 become 3.75 at
            // level 2. Peaks without an alarm were skipped above and add nothing. The sum is made
            // in float and shortened again, so it stays as clean as a single reading.
            it->concentration = Shortest(static_cast<float>(it->concentration) + peak->GetConcentration());
            it->alarmLevel = std::max(it->alarmLevel, level);
        }
    }
    return alarms;
}
