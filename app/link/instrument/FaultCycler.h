#pragma once
// CFaultCycler: which fault the fault popup shows. Each PID status record with
// faults advances the popup by at most one fault, and never twice within two
// seconds, so the popup cycles through the active faults; the first step
// after each connection also starts the fault dial, once per fault episode:
// not before the hand-shake (status comes before it), and not again when the
// link comes up once more with the same instrument while its faults go on.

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
    // tells whether the popup is open, connected whether the hand-shake is
    // done (only then is the fault dial started).
    Step OnStatus(uint8_t faults, double now, bool popupOpen, bool connected = true);
    // The link came up: faults notified are cleared, and the fault dial flag
    // too unless the instrument is the one of the last dial and its faults
    // have not cleared since.
    void OnConnected(bool sameInstrument = false);

    void SetLastCheck(double now) { m_lastCheck = now; } // s
    uint8_t GetFaultsShown() const { return m_shown; }
    uint8_t GetFaultsNotified() const { return m_notified; }
    bool IsFaultDialDone() const { return m_dialDone; }

private:
    double m_lastCheck = 0; // s
    uint8_t m_shown = 0;
    uint8_t m_notified = 0;
    bool m_dialDone = false;
    bool m_clearSinceDial = true; // a status without faults came after the last fault dial
};
