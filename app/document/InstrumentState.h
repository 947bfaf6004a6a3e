#pragma once
// CInstrumentState: the instrument side of the program: the analyses of the
// instrument page, the connected instrument's serial number and whether it
// has an ECD, the status texts and the names under which the next log
// entries of each detector are stored. Detector 0 is the ECD, 1 the PID;
// other values are clamped.

#include "data/Chromatogram.h"
#include "quelio/CString.h"

#include <algorithm>
#include <array>

class CInstrumentState
{
public:
    static constexpr int kDetectors = 2;

    CChromatogram& GetECDAnalysis() { return m_ecdAnalysis; }
    CChromatogram& GetPIDAnalysis() { return m_pidAnalysis; }
    const CString& GetSerial() const { return m_serial; }
    void SetSerial(const CString& serial) { m_serial = serial; }
    int GetHasECD() const { return m_hasECD; }
    void SetHasECD(int hasECD) { m_hasECD = hasECD; }
    const CString& GetStatusText(int detector) const { return m_statusTexts[Index(detector)]; }
    void SetStatusText(int detector, const CString& text) { m_statusTexts[Index(detector)] = text; }
    const CString& GetLogFileName(int detector) const { return m_logFileNames[Index(detector)]; }
    void SetLogFileName(int detector, const CString& path) { m_logFileNames[Index(detector)] = path; }

private:
    static size_t Index(int detector) { return static_cast<size_t>(std::clamp(detector, 0, kDetectors - 1)); }

    CChromatogram m_ecdAnalysis;
    CChromatogram m_pidAnalysis;
    CString m_serial; // of the connected instrument; empty until it identifies itself
    int m_hasECD = 0;
    std::array<CString, kDetectors> m_statusTexts;
    std::array<CString, kDetectors> m_logFileNames;
};
