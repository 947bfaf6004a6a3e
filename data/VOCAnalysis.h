#pragma once
// CVOCAnalysis: one total-VOC reading of the instrument (when it was taken,
// concentration, area, two temperatures, result number, tag, status byte and
// instrument name), stored as a ".VOC" file.
//
// Record: the 14-byte signature "QuelVOC V 1.0 ", then the block
// "VOC Results" with the lines Date, Time, ResultNumber, Temperatures,
// Concentration, Area, Tag, Status and Instrument. Older records end after
// the Area line.

#include "quelio/CString.h"

#include <ctime>

class CQuelArchive;

class CVOCAnalysis
{
public:
    // Time of construction, everything else zero or empty.
    CVOCAnalysis();

    static constexpr char kSignature[] = "QuelVOC V 1.0 ";
    static constexpr unsigned kSignatureLength = 14;

    // Writes the record; returns 1.
    int ArchiveOut(CQuelArchive& ar);
    // Reads a record; 0 (values kept) when the signature or block name differ.
    int ArchiveIn(CQuelArchive& ar);
    // File forms; a file that cannot be created or opened is reported to the
    // user by name and gives 0.
    int ArchiveOut(const CString& path);
    int ArchiveIn(const CString& path);

    // The concentration as "%6.1f" below 100.0, else "%6.0f".
    CString& GetConc();

    const CString& GetInstrument() const { return m_instrument; }
    void SetInstrument(const CString& instrument) { m_instrument = instrument; }
    const CString& GetTag() const { return m_tag; }
    void SetTag(const CString& tag) { m_tag = tag; }
    std::time_t GetTime() const { return m_time; }
    void SetTime(std::time_t time) { m_time = time; }
    // Sets the time from local date and time parts (month 1 to 12). Returns 0
    // and keeps the time when a part is out of range.
    int SetTime(int year, int month, int day, int hour, int minute, int second);
    float GetConcentration() const { return m_concentration; }
    void SetConcentration(float ppm) { m_concentration = ppm; }
    float GetArea() const { return m_area; }
    void SetArea(float area) { m_area = area; }
    float GetTemperature1() const { return m_temperature1; }
    float GetTemperature2() const { return m_temperature2; }
    void SetTemperatures(float first, float second)
    {
        m_temperature1 = first;
        m_temperature2 = second;
    }
    int GetAnalysisNumber() const { return m_analysisNumber; }
    void SetAnalysisNumber(int number) { m_analysisNumber = number; }
    unsigned char GetStatus() const { return m_status; }
    void SetStatus(unsigned char status) { m_status = status; }

private:
    float m_temperature1 = 0.0f; // degrees C, as the instrument reports it
    float m_temperature2 = 0.0f; // degrees C, as the instrument reports it
    int m_analysisNumber = 0; // the instrument's result number
    std::time_t m_time = 0; // when the reading was taken
    float m_concentration = 0.0f; // ppm
    float m_area = 0.0f; // mV.s
    CString m_concText; // filled by GetConc
    CString m_tag;
    CString m_instrument;
    unsigned char m_status = 0; // status byte as the instrument reports it
};
