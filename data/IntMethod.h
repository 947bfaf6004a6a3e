#pragma once
// CIntMethod: the parameters with which peaks are detected and measured. One
// set of slope and height thresholds serves automatic integration, another
// manual integration; the mode selects which set the mode-dependent accessors
// reach.

#include "quelio/CString.h"

class CPrinter;
class CQuelArchive;

class CIntMethod
{
public:
    CIntMethod() = default;
    CIntMethod(const CIntMethod&) = default;
    CIntMethod& operator=(const CIntMethod&) = default;

    // Every field compared, floats exactly.
    bool operator==(const CIntMethod& other) const;
    bool operator!=(const CIntMethod& other) const { return !(*this == other); }

    unsigned char GetMode() const { return m_mode; }
    // 0 or 1 sets the mode, 2 toggles it, anything else leaves it. Returns
    // the mode before the call.
    unsigned char SetMode(unsigned char mode);

    // The value of the current mode: automatic when the mode is 1.
    float GetSlopeUp() const { return m_mode == 1 ? m_autoSlopeUp : m_manualSlopeUp; }
    float GetSlopeDown() const { return m_mode == 1 ? m_autoSlopeDown : m_manualSlopeDown; }
    float GetMinHeight() const { return m_mode == 1 ? m_autoMinHeight : m_manualMinHeight; }
    void SetSlopeUp(float value) { (m_mode == 1 ? m_autoSlopeUp : m_manualSlopeUp) = value; }
    void SetSlopeDown(float value) { (m_mode == 1 ? m_autoSlopeDown : m_manualSlopeDown) = value; }
    void SetMinHeight(float value) { (m_mode == 1 ? m_autoMinHeight : m_manualMinHeight) = value; }

    float GetAutoSlopeUp() const { return m_autoSlopeUp; }
    float GetAutoSlopeDown() const { return m_autoSlopeDown; }
    float GetAutoMinHeight() const { return m_autoMinHeight; }
    float GetManualSlopeUp() const { return m_manualSlopeUp; }
    float GetManualSlopeDown() const { return m_manualSlopeDown; }
    float GetManualMinHeight() const { return m_manualMinHeight; }
    void SetAutoSlopeUp(float value) { m_autoSlopeUp = value; }
    void SetAutoSlopeDown(float value) { m_autoSlopeDown = value; }
    void SetAutoMinHeight(float value) { m_autoMinHeight = value; }
    void SetManualSlopeUp(float value) { m_manualSlopeUp = value; }
    void SetManualSlopeDown(float value) { m_manualSlopeDown = value; }
    void SetManualMinHeight(float value) { m_manualMinHeight = value; }

    unsigned char GetFilterSetting() const { return m_filterLevel; }
    void SetFilterLevel(unsigned char level) { m_filterLevel = level; }
    float GetMinArea() const { return m_minArea; }
    void SetMinArea(float area) { m_minArea = area; }
    int GetIntDelay() const { return m_intDelay; }
    void SetIntDelay(int delay) { m_intDelay = delay; }

    void ArchiveOut(CQuelArchive& ar) const;
    void ArchiveIn(CQuelArchive& ar);

    // The "INTEGRATION METHOD:" report piece.
    void Print(CPrinter& printer) const;

    // The fields the last ArchiveIn refused (not finite numbers; they kept
    // their values), comma-separated; empty when none.
    const CString& GetRefusedFields() const { return m_refusedFields; }
    // The fields that hold no finite number now (never sent), comma-separated.
    CString NonFiniteFields() const;

protected:
    CString m_refusedFields; // by the last ArchiveIn
    unsigned char m_filterLevel = 0; // 0 (high filtering) to 3 (low filtering)
    unsigned char m_mode = 1; // 1 automatic, 0 manual
    float m_manualSlopeUp = 0.1f; // mV/s
    float m_manualSlopeDown = 0.1f; // mV/s
    float m_manualMinHeight = 0.0f; // mV
    float m_autoSlopeUp = 0.1f; // mV/s
    float m_autoSlopeDown = 0.1f; // mV/s
    float m_autoMinHeight = 0.0f; // mV
    float m_minArea = 0.0f; // mV.s; smaller peaks are left out of printed peak reports
    int m_intDelay = 0; // seconds from the start before which no peak may start
};
