#pragma once
// CStatusMonitor: the instrument's status records, as the session hands them
// on, into the status panel's texts and the fault popup. Each PID record with
// faults steps the popup (CFaultCycler) on a monotonic clock; the first step
// of a fault episode after the hand-shake asks for the fault dial.

#include "link/instrument/FaultCycler.h"
#include "link/instrument/StatusPanelTexts.h"
#include "link/protocol/StatusRecord.h"

#include <QObject>

#include <array>
#include <functional>

class CInstrumentSession;

class CStatusMonitor : public QObject
{
    Q_OBJECT
public:
    explicit CStatusMonitor(const CInstrumentSession& session, QObject* parent = nullptr);

    // Seconds on a monotonic clock, for the fault popup's pace (tests step it).
    // The last fault check becomes the new clock's now.
    void SetClock(std::function<double()> clock);

    const CStatusPanelTexts& GetTexts() const { return m_texts; }
    const CStatusRecord& GetLastStatus(bool ecd) const { return m_lastStatus[ecd ? 1 : 0]; }
    bool IsFaultPopupOpen() const { return m_faultPopupOpen; }
    const CString& GetFaultPopupText() const { return m_faultPopupText; }
    // The user closed the popup.
    void CloseFaultPopup();

signals:
    void FaultPopupChanged();
    // A fault episode began on the instrument of this session: dial with text.
    void FaultDialWanted(const CString& text);

private:
    void OnStatus(bool ecd, const CStatusRecord& status);
    double Now() const;

    const CInstrumentSession& m_session;
    std::function<double()> m_clock;
    CFaultCycler m_faults;
    CString m_faultDialSerial; // the instrument of the last fault dial
    CStatusPanelTexts m_texts;
    std::array<CStatusRecord, 2> m_lastStatus {}; // PID, ECD
    bool m_faultPopupOpen = false;
    CString m_faultPopupText;
};
