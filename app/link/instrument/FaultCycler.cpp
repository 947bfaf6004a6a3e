/*
 * Decides for each status record which single fault to show and whether to open or close the popup
 * or start the dial. OnStatus keeps two bit sets: m_shown for the current round through the
 * faults, and m_notified for those shown since the popup last opened or the link came up.
 * OnConnected resets the second and may allow another dial.
 */
#include "link/instrument/FaultCycler.h"

namespace {
constexpr const char* kFaultTexts[8] = {
    "Ambient temperature error.",
    "Calibration error.",
    "Oven temperature error.",
    "Pressure error.",
    "Lamp error.",
    "Low battery voltage",
    "Log is full.",
    "Baseline is over range.",
};
constexpr double kStepSeconds = 2.0;
} // namespace

const char* CFaultCycler::FaultText(int bit)
{
    return bit >= 0 && bit < 8 ? kFaultTexts[bit] : "";
}

CFaultCycler::Step CFaultCycler::OnStatus(uint8_t faults, double now, bool popupOpen, bool connected)
{
    Step step;
    // This comes before the time check, so the popup closes on the first clear record.
    if (faults == 0) {
        step.closePopup = popupOpen;
        m_clearSinceDial = true;
        return step;
    }
    if (now - m_lastCheck <= kStepSeconds)
        return step;
    m_lastCheck = now;
    // With faults 0x05 and m_shown 0x01, pending is 0x04 and k becomes 2; at the next step m_shown
    // is 0x05, pending is 0 and the round restarts at bit 0.
    uint8_t pending = faults & static_cast<uint8_t>(~m_shown);
    if (pending == 0) {
        m_shown = 0;
        pending = faults;
    }
    int k = 0;
    // The loop ends because pending cannot be 0 here.
    while (!(pending & (1u << k)))
        ++k;
    const uint8_t bit = static_cast<uint8_t>(1u << k);
    step.text = FaultText(k);
    if (!popupOpen && (faults & static_cast<uint8_t>(~m_notified))) {
        step.openPopup = true;
        popupOpen = true;
        m_notified = bit;
    } else {
        m_notified |= bit;
    }
    step.setText = popupOpen;
    if (!m_dialDone && connected) {
        m_dialDone = true;
        m_clearSinceDial = false;
        step.startFaultDial = true;
    }
    m_shown |= bit;
    return step;
}

void CFaultCycler::OnConnected(bool sameInstrument)
{
    m_notified = 0;
    if (!sameInstrument || m_clearSinceDial)
        m_dialDone = false;
}
