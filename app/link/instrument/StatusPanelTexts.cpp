/*
 * Holds the panel's texts by index and replaces them as status records come in, SetCommon for the
 * shared ones and SetPid or SetEcd for a channel's own. The first character of a text carries its
 * alignment, so every format used here also decides where the text is drawn.
 */
#include "link/instrument/StatusPanelTexts.h"

#include "link/protocol/StatusRecord.h"

CStatusPanelTexts::CStatusPanelTexts()
{
    // Placeholders in the order of Index; a new index needs its text at the same position. The row
    // labels are not written again by the setters.
    m_texts = { "1.0 psi", "Syr 1.0 mL", "50.0 c", "10.0 V", "State", "Signal (mV)", "Offset (mV)", "Temp (C)",
        "Target (%)", "Tune (%)", "Tune (V)", "45.0", "^ON", "100", "20", "0", "0", "0", "50.0", "^OFF", "0", "0" };
}

void CStatusPanelTexts::SetCommon(const CStatusRecord& s)
{
    m_texts[Pressure] = QuelFormat("%.2f psi", s.Pressure());
    m_texts[ColumnTemp] = QuelFormat("%.1f C", s.ColumnTemp());
    m_texts[Battery] = QuelFormat("%3.1f V", s.Battery());
}

void CStatusPanelTexts::SetPid(const CStatusRecord& s)
{
    // A nonzero kind shows a volume, zero a time. One decimal fills the width of 3 even for 5.0,
    // so no leading space upsets the alignment by first character.
    m_texts[Injection] = s.injectionKind ? QuelFormat("%3.1f ul", static_cast<double>(s.injectionVolume))
                                         : QuelFormat("%3.1f sec", s.InjectionTimeSeconds());
    m_texts[PidTemp] = QuelFormat("%.1f", s.DetectorTemp());
    // Status 0 is off, 1 is tuning and any other value counts as on.
    m_texts[PidStatus] = s.tuneStatus == 0 ? "^OFF" : s.tuneStatus == 1 ? "Tuning" : "^ON";
    m_texts[PidSignal] = FormatSignal(s.signal);
    m_texts[PidOffset] = QuelFormat("%.0f", s.SignalOffset());
    m_texts[TuneTarget] = QuelFormat("%3.1f", s.TuneTargetPercent());
    m_texts[TuneActual] = QuelFormat("%3.1f", s.TuneActualPercent());
    m_texts[TuneVolts] = QuelFormat("%4.3f", s.TuneVolts());
}

void CStatusPanelTexts::SetEcd(const CStatusRecord& s)
{
    m_texts[EcdTemp] = QuelFormat("%.1f", s.DetectorTemp());
    m_texts[EcdStatus] = s.detectorOn ? "^ON" : "^OFF";
    m_texts[EcdSignal] = FormatSignal(s.signal);
    m_texts[EcdOffset] = QuelFormat("%.0f", s.SignalOffset());
}

CStatusPanelTexts::Align CStatusPanelTexts::AlignmentOf(const CString& text)
{
    // Guards the look at the first character below.
    if (text.empty())
        return AlignLeft;
    const char c = text[0];
    if ((c >= '0' && c <= '9') || c == '-')
        return AlignRight;
    return c == '^' ? AlignCentre : AlignLeft;
}

CString CStatusPanelTexts::DrawnText(const CString& text)
{
    // "^ON" is drawn as "ON"; texts without the mark pass unchanged.
    return AlignmentOf(text) == AlignCentre ? text.Mid(1) : text;
}

CString CStatusPanelTexts::FormatSignal(double mV)
{
    // Both limits are exclusive: 25.648 gives 25.6480, while 100.0 gives 100 and -9.9 gives -10.
    return mV > -9.9 && mV < 100.0 ? QuelFormat("%.4f", mV) : QuelFormat("%.0f", mV);
}
