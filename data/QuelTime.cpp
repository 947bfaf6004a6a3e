/*
 * Turns calendar fields into day and second counts and into text. Weekday, ordering and day of the
 * year all rest on DaysFromCivil, which accepts fields outside their range, so these work without
 * calling IsValid first. The fields themselves are never normalised; a carry shows only in the
 * computed results.
 */
#include "data/QuelTime.h"

#include <ctime>

namespace {

const char* const kMonthShort[12]
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
const char* const kMonthLong[12] = { "January", "February", "March", "April", "May", "June", "July", "August",
    "September", "October", "November", "December" };
const char* const kDayShort[7] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
const char* const kDayLong[7] = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };

// Days from 1 Jan 1970 to the given civil date; months outside 1..12 carry
// into the year, so that every input has a well-defined result.
long long DaysFromCivil(long long y, long long m, long long d)
{
    long long m0 = m - 1;
    // Division rounded down, since C++ truncates toward zero: month 0 gives m0 = -1 and one year
    // less, month 13 gives one year more.
    y += m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
    m = ((m0 % 12) + 12) % 12 + 1;
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yoe = y - era * 400;
    long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // For 1 Jan 1970, yoe is 369 and doy 306, so doe is 135080; with era 4 the sum is 719468, and
    // the result 0.
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static const int days[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

} // namespace

CQuelTime::CQuelTime(int year, int month, int day, int hour, int minute, int second)
    : m_year(year)
    , m_month(month)
    , m_day(day)
    , m_hour(hour)
    , m_minute(minute)
    , m_second(second)
{ }

CQuelTime CQuelTime::GetCurrentTime()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return CQuelTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

int CQuelTime::GetDayOfWeek() const
{
    // The remainder is negative before 1970, hence the added 7: 31 Dec 1969 is day -1 and gives 3,
    // returned as 4 for Wednesday.
    long long days = DaysFromCivil(m_year, m_month, m_day);
    // 1 Jan 1970 was a Thursday (4 counting from Sunday as 0).
    long long weekday = ((days % 7) + 7 + 4) % 7;
    return static_cast<int>(weekday) + 1;
}

long long CQuelTime::GetTotalSeconds() const
{
    // Fields past their range carry over, so hour 24 compares equal to hour 0 of the next day
    // although the stored fields differ.
    return DaysFromCivil(m_year, m_month, m_day) * 86400LL + m_hour * 3600LL + m_minute * 60LL + m_second;
}

bool CQuelTime::IsValid() const
{
    // The month test must stay ahead of DaysInMonth, which indexes its table with the month
    // unchecked.
    return m_month >= 1 && m_month <= 12 && m_day >= 1 && m_day <= DaysInMonth(m_year, m_month) && m_hour >= 0
        && m_hour <= 23 && m_minute >= 0 && m_minute <= 59 && m_second >= 0 && m_second <= 59;
}

CString CQuelTime::Format(const char* format) const
{
    CString out;
    if (!format)
        return out;
    bool monthKnown = m_month >= 1 && m_month <= 12;
    for (const char* p = format; *p; ++p) {
        // A percent sign ending the format is copied as it is; stepping past it would run over the
        // terminator.
        if (*p != '%' || p[1] == '\0') {
            out += *p;
            continue;
        }
        ++p;
        switch (*p) {
        case 'a':
            // Needs no range check, unlike the month names: GetDayOfWeek gives 1 to 7 whatever the
            // fields hold.
            out += kDayShort[GetDayOfWeek() - 1];
            break;
        case 'A':
            out += kDayLong[GetDayOfWeek() - 1];
            break;
        case 'b':
            out += monthKnown ? kMonthShort[m_month - 1] : "???";
            break;
        case 'B':
            out += monthKnown ? kMonthLong[m_month - 1] : "???";
            break;
        case 'd':
            out += QuelFormat("%02d", m_day);
            break;
        case 'e':
            out += QuelFormat("%2d", m_day);
            break;
        case 'm':
            out += QuelFormat("%02d", m_month);
            break;
        case 'y':
            out += QuelFormat("%02d", ((m_year % 100) + 100) % 100);
            break;
        case 'Y':
            out += QuelFormat("%d", m_year);
            break;
        case 'H':
            out += QuelFormat("%02d", m_hour);
            break;
        case 'I':
            // Hours 0 and 12 both print as 12, and 13 as 01.
            out += QuelFormat("%02d", (m_hour % 12 + 12) % 12 == 0 ? 12 : (m_hour % 12 + 12) % 12);
            break;
        case 'M':
            out += QuelFormat("%02d", m_minute);
            break;
        case 'S':
            out += QuelFormat("%02d", m_second);
            break;
        case 'p':
            out += m_hour < 12 ? "AM" : "PM";
            break;
        case 'j': {
            // Counted from 1 January of the same year, which is day 1: 1 March 1996 gives 31 + 29
            // + 1 = 61.
            long long day = DaysFromCivil(m_year, m_month, m_day) - DaysFromCivil(m_year, 1, 1) + 1;
            out += QuelFormat("%03lld", day);
            break;
        }
        case '%':
            out += '%';
            break;
        default:
            out += '%';
            out += *p;
            break;
        }
    }
    return out;
}
