/*
 * Converts between calendar dates, civil seconds and ISO text. Both directions go through a day
 * count whose years begin on 1 March, so that a leap day is the last day of its year and shifts no
 * other date. Parsing checks the fields and then uses the same conversion as callers with separate
 * fields.
 */
#include "store/StoreTime.h"

#include <cstdio>

namespace {

// Days from 1970-01-01 to y-m-d of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    y -= m <= 2;
    // Integer division truncates toward zero, so negative years are shifted first: y = -1 gives
    // era -1 and yoe 399, which keeps yoe in 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day within the March-based year: 1 March gives 0, 31 December 305 and 1 January 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days; 719468 moves day 0 to 1970-01-01, for which era is 4 and doe
    // 135080.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

} // namespace

int64_t StoreCivilSeconds(int year, int month, int day, int hour, int minute, int second)
{
    // Months outside 1..12 are carried into the year, so any stored value
    // still gives a time that orders sensibly.
    int64_t y = year + (month - 1) / 12;
    int m = (month - 1) % 12;
    // Month 0 gives m = -1 here and so becomes December of the year before.
    if (m < 0) {
        m += 12;
        --y;
    }
    return DaysFromCivil(y, m + 1, 1) * 86400 + (day - 1) * int64_t(86400) + hour * int64_t(3600) + minute * 60
        + second;
}

std::string StoreIsoText(int64_t civilSeconds)
{
    int64_t days = civilSeconds / 86400;
    int64_t rest = civilSeconds % 86400;
    // Times before 1970 leave a negative remainder: -1 becomes day -1 with 86399 seconds,
    // 1969-12-31T23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int64_t y;
    int m, d;
    CivilFromDays(days, y, m, d);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d", static_cast<long long>(y), m, d,
        static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    return text;
}

bool StoreParseIso(const std::string& text, bool endOfDay, int64_t& civilSeconds)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    char sep = 0;
    // The count from %n must be 10, which turns away short fields such as "2024-1-5" (8
    // characters).
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3 || used != 10)
        return false;
    if (text.size() == 10) {
        if (endOfDay) {
            h = 23;
            mi = 59;
            s = 59;
        }
    } else {
        int more = 0;
        const std::string tail = text.substr(10);
        if (tail.size() == 6 && std::sscanf(tail.c_str(), "%c%2d:%2d%n", &sep, &h, &mi, &more) == 3 && more == 6) {
            // Without seconds, endOfDay covers the whole minute: "T10:30" ends at 10:30:59.
            s = endOfDay ? 59 : 0;
        } else if (!(tail.size() == 9 && std::sscanf(tail.c_str(), "%c%2d:%2d:%2d%n", &sep, &h, &mi, &s, &more) == 4
                       && more == 9)) {
            return false;
        }
        if (sep != 'T' && sep != ' ')
            return false;
    }
    // The month is checked before DaysInMonth, which uses it as a table index. 2023-02-29 fails
    // here.
    if (mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0)
        return false;
    civilSeconds = StoreCivilSeconds(y, mo, d, h, mi, s);
    return true;
}
