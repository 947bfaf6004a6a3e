#pragma once
// Times in the results store: "civil seconds", the seconds from 1 Jan 1970
// 00:00:00 to a date and time of the same calendar, taken as it stands (the
// instrument's local time, no zone). They order and compare like the times
// themselves and turn back into the same date and time.

#include <cstdint>
#include <string>

int64_t StoreCivilSeconds(int year, int month, int day, int hour, int minute, int second);
// "YYYY-MM-DDTHH:MM:SS" (ISO 8601 without a zone).
std::string StoreIsoText(int64_t civilSeconds);
// Reads "YYYY-MM-DD" (then 00:00:00, or 23:59:59 with endOfDay),
// "YYYY-MM-DDTHH:MM" or "YYYY-MM-DDTHH:MM:SS" (a blank for the "T" too).
// False when text is none of these or a field is out of range.
bool StoreParseIso(const std::string& text, bool endOfDay, int64_t& civilSeconds);
