#pragma once
// CFaultCycler: which fault the fault popup shows. Each PID status record with
// faults advances the popup by at most one fault, and never twice within two
// seconds, so the popup cycles through the active faults; the first step
// after each connection also starts the fault dial.

#include "quelio/CString.h"

#include <cstdint>

class CFaultCycler
{
public:
    // What one status record asks of the page.
    struct Step
    {
        bool closePopup = false; // no faults: close the popup (clears the alarm-dial flag)
        bool openPopup = false; // open the popup
        bool setText = false; // the (open) popup's text becomes text
        bool startFaultDial = false; // dial with text
        CString text;
    };

    // The fault text of bit k (0 to 7).
    static const char* FaultText(int bit);

    // A PID status record with faults arrived at now (seconds); popupOpen
    // tells whether the popup is open.
    Step OnStatus(uint8_t faults, double now, bool popupOpen);
    // The link came up: faults notified and the fault dial flag are cleared.
    void OnConnected();

    void SetLastCheck(double now) { m_lastCheck = now; } // s
    uint8_t GetFaultsShown() const { return m_shown; }
    uint8_t GetFaultsNotified() const { return m_notified; }
    bool IsFaultDialDone() const { return m_dialDone; }

private:
    double m_lastCheck = 0; // s
    uint8_t m_shown = 0;
    uint8_t m_notified = 0;
    bool m_dialDone = false;
};
