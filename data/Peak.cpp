#include "Peak.h"

bool CPeak::operator==(const CPeak& o) const
{
    return m_name == o.m_name && m_status == o.m_status && m_mark == o.m_mark
        && m_retentionTime == o.m_retentionTime && m_startTime == o.m_startTime && m_endTime == o.m_endTime
        && m_baselineStart == o.m_baselineStart && m_baselineEnd == o.m_baselineEnd && m_height == o.m_height
        && m_refStart == o.m_refStart && m_refEnd == o.m_refEnd && m_area == o.m_area
        && m_concentration == o.m_concentration;
}

CString CPeak::GetStatusText() const
{
    if (m_status & kAlarm)
        return "ALARM";
    if (m_status & kAlarm2)
        return "ALARM2";
    if (m_status & kCalibration)
        return "Cal";
    return CString();
}
