#pragma once
// CStatusPanelTexts: the 22 texts of the instrument status panel (values and
// row labels), formatted from the last status records of each channel, and
// the rule by which each text is aligned in its place.

#include "quelio/CString.h"

#include <array>

struct CStatusRecord;

class CStatusPanelTexts
{
public:
    enum Index : int {
        Pressure,
        Injection,
        ColumnTemp,
        Battery,
        LabelState,
        LabelSignal,
        LabelOffset,
        LabelTemp,
        LabelTarget,
        LabelTune,
        LabelTuneVolts,
        PidTemp,
        PidStatus,
        PidSignal,
        PidOffset,
        TuneTarget,
        TuneActual,
        TuneVolts,
        EcdTemp,
        EcdStatus,
        EcdSignal,
        EcdOffset,
        kCount
    };
    enum Align : int { AlignLeft, AlignRight, AlignCentre };

    CStatusPanelTexts();

    const CString& Get(int index) const { return m_texts[static_cast<size_t>(index)]; }
    // Texts of ECD parts, drawn only while the instrument has an ECD.
    static bool IsEcdText(int index) { return index >= EcdTemp; }

    // Both channels: pressure, column temperature and battery.
    void SetCommon(const CStatusRecord& status);
    // The PID channel's texts and the injection text.
    void SetPid(const CStatusRecord& status);
    void SetEcd(const CStatusRecord& status);

    // A text beginning with a digit or "-" is right-aligned, one beginning with
    // "^" is centred and drawn without it, any other left-aligned.
    static Align AlignmentOf(const CString& text);
    static CString DrawnText(const CString& text);
    // The detector signal: "%.4f" when -9.9 < mV < 100.0, else "%.0f".
    static CString FormatSignal(double mV);

private:
    std::array<CString, kCount> m_texts;
};
