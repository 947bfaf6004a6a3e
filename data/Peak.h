#pragma once
// CPeak: one peak of a chromatogram's peak list: its compound name, status
// flags, times, baseline levels, height, area and concentration.

#include "quelio/CString.h"

class CPrinter;

class CPeak
{
public:
    // Status bits.
    static constexpr unsigned char kAlarm = 0x01; // alarm level 1, "ALARM"
    static constexpr unsigned char kAlarm2 = 0x02; // alarm level 2, "ALARM2"
    static constexpr unsigned char kCalibration = 0x08; // calibration peak, "Cal"

    CPeak() = default;
    CPeak(const CPeak&) = default;
    CPeak& operator=(const CPeak&) = default;
    bool operator==(const CPeak& o) const;
    bool operator!=(const CPeak& o) const { return !(*this == o); }

    const CString& GetName() const { return m_name; }
    unsigned char GetStatus() const { return m_status; }
    unsigned char GetMark() const { return m_mark; }
    float GetRetentionTime() const { return m_retentionTime; }
    float GetStartTime() const { return m_startTime; }
    float GetEndTime() const { return m_endTime; }
    float GetBaselineStart() const { return m_baselineStart; }
    float GetBaselineEnd() const { return m_baselineEnd; }
    float GetHeight() const { return m_height; }
    float GetRefStart() const { return m_refStart; }
    float GetRefEnd() const { return m_refEnd; }
    float GetArea() const { return m_area; }
    float GetConcentration() const { return m_concentration; }

    void SetName(const CString& name) { m_name = name; }
    void SetStatus(unsigned char status) { m_status = status; }
    void SetMark(unsigned char mark) { m_mark = mark; }
    void SetRetentionTime(float t) { m_retentionTime = t; }
    void SetStartTime(float t) { m_startTime = t; }
    void SetEndTime(float t) { m_endTime = t; }
    void SetBaselineStart(float mV) { m_baselineStart = mV; }
    void SetBaselineEnd(float mV) { m_baselineEnd = mV; }
    void SetHeight(float mV) { m_height = mV; }
    void SetRefStart(float mV) { m_refStart = mV; }
    void SetRefEnd(float mV) { m_refEnd = mV; }
    void SetArea(float area) { m_area = area; }
    void SetConcentration(float ppm) { m_concentration = ppm; }

    // "ALARM", "ALARM2", "Cal" or empty, by the status bits in that priority.
    CString GetStatusText() const;

    // The two heading lines of a printed peak table.
    static void PrintHeader(CPrinter* printer);
    // One row of the peak table, numbered number; a concentration below 0.001
    // leaves its column blank.
    void Print(CPrinter* printer, int number) const;

    // The analysis record reader fills the fields in place.
    friend class CChromatogram;

private:
    CString m_name = "UNKNOWN";
    unsigned char m_status = 0; // bit 0 alarm, bit 1 alarm 2, bit 3 calibration peak
    unsigned char m_mark = 0; // second flag byte, kept but not interpreted here
    float m_retentionTime = 0; // s, apex
    float m_startTime = 0; // s
    float m_endTime = 0; // s
    float m_baselineStart = 0; // mV, drawn baseline level at the start time
    float m_baselineEnd = 0; // mV, drawn baseline level at the end time
    float m_height = 0; // mV above the baseline at the apex
    float m_refStart = 0; // mV, baseline level at the start for working out a missing height
    float m_refEnd = 0; // mV, same at the end
    float m_area = 0; // mV.s
    float m_concentration = 0; // ppm
};
