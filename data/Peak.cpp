/*
 * Compares peaks and prints them as rows of a report table, choosing decimals by the size of each
 * value and a status word from the flag bits. Column tabs are part of the printed texts, so
 * headings and rows have to be changed together.
 */
#include "data/Peak.h"

#include "data/Printer.h"

namespace {

// Decimals of a peak-table value: 3 below 10, 1 below 100, else 0.
int Decimals(float value)
{
    // Negative values also get three decimals. The choice precedes rounding, so 9.9999 prints as
    // 10.000.
    if (value < 10.0f)
        return 3;
    if (value < 100.0f)
        return 1;
    return 0;
}

} // namespace

bool CPeak::operator==(const CPeak& o) const
{
    return m_name == o.m_name && m_status == o.m_status && m_mark == o.m_mark && m_retentionTime == o.m_retentionTime
        && m_startTime == o.m_startTime && m_endTime == o.m_endTime && m_baselineStart == o.m_baselineStart
        && m_baselineEnd == o.m_baselineEnd && m_height == o.m_height && m_refStart == o.m_refStart
        && m_refEnd == o.m_refEnd && m_area == o.m_area && m_concentration == o.m_concentration;
}

CString CPeak::GetStatusText() const
{
    // One word is returned even when several bits are set: 0x0A, alarm 2 with calibration, gives
    // "ALARM2".
    if (m_status & kAlarm)
        return "ALARM";
    if (m_status & kAlarm2)
        return "ALARM2";
    if (m_status & kCalibration)
        return "Cal";
    return CString();
}

void CPeak::PrintHeader(CPrinter* printer)
{
    if (!printer)
        return;
    printer->PrintLine(5, " # Name                \t\tConc \tArea  \tHeight\tR.T.\tStatus \n");
    printer->PrintUnderLine(5, "                       \t\t(PPM)\t(mVS) \t (mV) \t (S)                              ");
}

void CPeak::Print(CPrinter* printer, int number) const
{
    if (!printer)
        return;
    CString status = GetStatusText();
    CString format;
    if (m_concentration >= 0.001f) {
        // The format is built in two passes: "%%" becomes "%" and "%i" the number of decimals. A
        // concentration of 12.5 turns "%%6.%if" into "%6.1f".
        format.Format("%%2i %%-25s\t %%6.%if\t%%7.%if\t%%8.%if\t%%7.1f\t%%6s\n", Decimals(m_concentration),
            Decimals(m_area), Decimals(m_height));
        printer->PrintLine(5, format.c_str(), number, m_name.c_str(), static_cast<double>(m_concentration),
            static_cast<double>(m_area), static_cast<double>(m_height), static_cast<double>(m_retentionTime),
            status.c_str());
    } else {
        // The blank column keeps its tab, so the later columns stay in place.
        format.Format("%%2i %%-25s\t       \t%%7.%if\t%%8.%if\t%%7.1f\t%%6s\n", Decimals(m_area), Decimals(m_height));
        printer->PrintLine(5, format.c_str(), number, m_name.c_str(), static_cast<double>(m_area),
            static_cast<double>(m_height), static_cast<double>(m_retentionTime), status.c_str());
    }
}
