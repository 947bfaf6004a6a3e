#pragma once
// CQuelTime: a calendar date and time of day (local time, no zone), as the
// instrument reports when an analysis ran. The fields are kept as given, so
// that a record read from a file writes back unchanged; formatting copes with
// values outside their range.

#include "quelio/CString.h"

class CQuelTime
{
public:
    CQuelTime() = default; // 1 Jan 1996 12:00:00
    CQuelTime(int year, int month, int day, int hour, int minute, int second);

    // The computer's local time now.
    static CQuelTime GetCurrentTime();

    int GetYear() const { return m_year; }
    int GetMonth() const { return m_month; } // 1 to 12
    int GetDay() const { return m_day; } // 1 to 31
    int GetHour() const { return m_hour; }
    int GetMinute() const { return m_minute; }
    int GetSecond() const { return m_second; }
    // 1 Sunday to 7 Saturday (of the proleptic Gregorian calendar).
    int GetDayOfWeek() const;
    // Seconds since 1 Jan 1970 00:00:00 of the same calendar, for ordering.
    long long GetTotalSeconds() const;
    // True when every field lies in its range (the day in its month).
    bool IsValid() const;

    // strftime-like, independent of the locale: %a %A %b %B (English names),
    // %d %e %m %y %Y %H %I %M %S %p %j and %%; other characters are copied.
    CString Format(const char* format) const;

    bool operator==(const CQuelTime& o) const { return GetTotalSeconds() == o.GetTotalSeconds(); }
    bool operator!=(const CQuelTime& o) const { return !(*this == o); }
    bool operator<(const CQuelTime& o) const { return GetTotalSeconds() < o.GetTotalSeconds(); }

private:
    int m_year = 1996;
    int m_month = 1;
    int m_day = 1;
    int m_hour = 12;
    int m_minute = 0;
    int m_second = 0;
};
