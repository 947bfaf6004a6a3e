/*
 * Pairs each modem operation with its callback through a queue: the Start methods append, and
 * OnModemDone takes from the front, so completions must arrive in starting order.
 */
#include "link/instrument/AfxModemControl.h"

#include "quelio/Link.h"
#include "quelio/QuelIOSerial.h"

CAfxModemControl::CAfxModemControl(CLink* link, QObject* parent)
    : QObject(parent)
    , m_link(link ? *link : AfxGetLink())
{
    connect(&m_link, &CLink::ModemDone, this, &CAfxModemControl::OnModemDone);
}

CAfxModemControl::~CAfxModemControl()
{
    // Nothing of ours may go on after us.
    if (!m_pending.empty() && m_pending.back())
        m_link.CancelModem();
}

void CAfxModemControl::StartInitialize(Done done)
{
    m_pending.push_back(std::move(done));
    m_link.StartInitializeModem();
}

void CAfxModemControl::StartDial(const CString& number, Done done)
{
    m_pending.push_back(std::move(done));
    m_link.StartDial(number.c_str());
}

void CAfxModemControl::StartHangUp(Done done)
{
    m_pending.push_back(std::move(done));
    m_link.StartHangUp();
}

void CAfxModemControl::Cancel()
{
    if (m_pending.empty() || !m_pending.back())
        return;
    // The entry is blanked, not removed, because the completion still to come takes one entry off
    // the queue.
    m_pending.back() = Done();
    m_link.CancelModem();
}

CString CAfxModemControl::GetStatus()
{
    return m_link.GetModemStatus();
}

void CAfxModemControl::OnModemDone(int result)
{
    if (m_pending.empty())
        return; // an operation someone else started
    Done done = std::move(m_pending.front());
    // The entry leaves the queue before the callback runs, so the callback can start another
    // operation.
    m_pending.pop_front();
    if (done)
        done(result);
}
