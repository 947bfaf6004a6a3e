/*
 * Takes each status record from the session, stores it by channel and updates the panel texts. PID
 * records also go through the fault cycler, whose step says whether to close, open or reword the
 * popup or ask for a dial. The monitor holds the popup's state and signals changes to it; it shows
 * no window itself.
 */
#include "link/instrument/StatusMonitor.h"

#include "link/instrument/InstrumentSession.h"

#include <QElapsedTimer>

namespace {

double MonotonicSeconds()
{
    // Started once, on first use, so all monitors count from the same moment.
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed() / 1000.0;
}

} // namespace

CStatusMonitor::CStatusMonitor(const CInstrumentSession& session, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_clock(&MonotonicSeconds)
{
    // Needs m_clock, which the initialiser list has already set.
    m_faults.SetLastCheck(Now());
    connect(&session, &CInstrumentSession::StatusReceived, this, &CStatusMonitor::OnStatus);
    // Tells the cycler whether the instrument now connected is the one last dialled for.
    connect(&session, &CInstrumentSession::Connected, this,
        [this] { m_faults.OnConnected(m_session.GetSerialNumber() == m_faultDialSerial); });
}

void CStatusMonitor::SetClock(std::function<double()> clock)
{
    m_clock = std::move(clock);
    m_faults.SetLastCheck(Now());
}

double CStatusMonitor::Now() const
{
    return m_clock ? m_clock() : MonotonicSeconds();
}

void CStatusMonitor::OnStatus(bool ecd, const CStatusRecord& status)
{
    m_lastStatus[ecd ? 1 : 0] = status;
    m_texts.SetCommon(status);
    // ECD records end here, so only the PID record's faults drive the popup.
    if (ecd) {
        m_texts.SetEcd(status);
        return;
    }
    const CFaultCycler::Step step = m_faults.OnStatus(status.faults, Now(), m_faultPopupOpen, m_session.IsConnected());
    // Closing is handled and signalled before opening, so a step with both ends with the popup
    // open.
    if (step.closePopup) {
        m_faultPopupOpen = false;
        emit FaultPopupChanged();
    }
    if (step.openPopup)
        m_faultPopupOpen = true;
    if (step.setText)
        m_faultPopupText = step.text;
    if (step.openPopup || step.setText)
        emit FaultPopupChanged();
    if (step.startFaultDial) {
        // Stored before the signal, so a slot already finds the serial number up to date.
        m_faultDialSerial = m_session.GetSerialNumber();
        emit FaultDialWanted(step.text);
    }
    m_texts.SetPid(status);
}

void CStatusMonitor::CloseFaultPopup()
{
    if (!m_faultPopupOpen)
        return;
    m_faultPopupOpen = false;
    emit FaultPopupChanged();
}
