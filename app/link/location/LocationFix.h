#pragma once
// CLocationFix: where a sample was taken, as a GPS receiver gave it:
// latitude and longitude in decimal degrees (WGS 84) and the time of the fix,
// or "no fix".

#include <cstdint>
#include <string>

struct CLocationFix
{
    bool valid = false; // false: "no fix"
    double latitude = 0; // degrees, north positive, -90..90
    double longitude = 0; // degrees, east positive, -180..180
    int64_t fixTime = 0; // ms since 1970 UTC, the receiver's time of the fix

    // "2026-12-19T12:00:14Z" (".250" before the Z when the fix has milliseconds).
    static std::string TimeText(int64_t ms);
    // The time of such a text (a "Z" or no zone is UTC); false when it is not one.
    static bool ParseTime(const std::string& text, int64_t& ms);
};
