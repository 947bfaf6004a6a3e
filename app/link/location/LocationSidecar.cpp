/*
 * Converts a location fix to and from a short text of named lines and stores that text beside the
 * analysis it belongs to. Write formats the whole text first and hands it to the atomic writer;
 * Read collects the file up to a size limit and leaves the judgement to Parse. Parse fills a fix
 * of its own and assigns the caller's only on success, so a refused text leaves the caller's fix
 * as it was.
 */
#include "link/location/LocationSidecar.h"

#include "quelio/AtomicFile.h"
#include "quelio/FileOps.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>

#include <unistd.h>

namespace {

constexpr const char* kFirstLine = "Orvane location 1";

// True only when the whole text is one finite number. from_chars stops at the first character it
// cannot use, so the comparison with end refuses "52.1x"; isfinite refuses "nan" and "inf", which
// from_chars accepts. value may have been changed even when the result is false.
bool ParseNumber(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

std::string NumberText(double value)
{
    char buffer[64];
    // Fixed notation with seven decimals, so 52.118723 becomes "52.1187230". to_chars adds no
    // terminating null, hence the string is built up to result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 7);
    return std::string(buffer, result.ptr);
}

bool Digits(const std::string& text, size_t at, size_t count, int& value)
{
    // Checked before the loop so that callers may ask for digits beyond the end of the text and
    // simply get false.
    if (at + count > text.size())
        return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

std::string CLocationFix::TimeText(int64_t ms)
{
    // Rounds down for times before 1970 as well: -1 ms gives second -1 and 999 ms, where plain
    // division would give second 0 and a negative millisecond part.
    const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    const int millis = static_cast<int>(ms - int64_t(seconds) * 1000);
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
        utc.tm_hour, utc.tm_min, utc.tm_sec);
    std::string out = text;
    if (millis) {
        std::snprintf(text, sizeof text, ".%03d", millis);
        out += text;
    }
    return out + "Z";
}

bool CLocationFix::ParseTime(const std::string& text, int64_t& ms)
{
    // yyyy-mm-ddThh:mm:ss[.fff][Z]
    int year, month, day, hour, minute, second, millis = 0;
    // The length test has to stay first, as the index accesses after it rely on at least 19
    // characters.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':'
        || !Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day)
        || !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second))
        return false;
    size_t at = 19;
    if (at < text.size() && text[at] == '.') {
        // A fraction has exactly three digits: ".25" fails here, and ".2504" fails below because a
        // character is left over.
        if (!Digits(text, at + 1, 3, millis))
            return false;
        at += 4;
    }
    if (at < text.size() && text[at] == 'Z')
        ++at;
    // Digits accepts no sign, so hour, minute and second need only an upper limit. Second 60 is
    // let through for leap seconds, and timegm carries it over: 12:00:60 becomes 12:01:00.
    if (at != text.size() || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    std::tm utc {};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    ms = int64_t(timegm(&utc)) * 1000 + millis;
    return true;
}

namespace LocationSidecar {

std::string PathFor(const std::string& analysisPath)
{
    return analysisPath + Extension;
}

std::string Format(const CLocationFix& fix)
{
    std::string text = std::string(kFirstLine) + "\n";
    if (!fix.valid)
        return text + "no fix\n";
    text += "latitude " + NumberText(fix.latitude) + "\n";
    text += "longitude " + NumberText(fix.longitude) + "\n";
    text += "fix-time " + CLocationFix::TimeText(fix.fixTime) + "\n";
    return text;
}

bool Parse(const std::string& text, CLocationFix& fix)
{
    if (text.size() > kMaxBytes)
        return false;
    std::istringstream lines(text);
    std::string line;
    // getline removes only the line feed, so a file with CR LF line ends still has the carriage
    // return here.
    if (!std::getline(lines, line) || (line != kFirstLine && line != std::string(kFirstLine) + "\r"))
        return false;
    CLocationFix read;
    bool haveLatitude = false, haveLongitude = false, haveTime = false, noFix = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (line == "no fix") {
            noFix = true;
            continue;
        }
        const size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue; // an unknown line of a later version
        const std::string name = line.substr(0, blank);
        const std::string value = line.substr(blank + 1);
        // The flag is set anew for each line with this name, so the last one counts: a good
        // latitude followed by a bad one makes the record fail.
        if (name == "latitude")
            haveLatitude = ParseNumber(value, read.latitude) && std::fabs(read.latitude) <= 90;
        else if (name == "longitude")
            haveLongitude = ParseNumber(value, read.longitude) && std::fabs(read.longitude) <= 180;
        else if (name == "fix-time")
            haveTime = CLocationFix::ParseTime(value, read.fixTime);
    }
    // "no fix" wins over coordinates in the same text and is a valid record, so the result is true
    // with fix.valid false.
    if (noFix) {
        fix = CLocationFix();
        return true;
    }
    if (!haveLatitude || !haveLongitude || !haveTime)
        return false;
    read.valid = true;
    fix = read;
    return true;
}

int Write(const std::string& analysisPath, const CLocationFix& fix, int* error)
{
    const std::string text = Format(fix);
    return CAtomicFile::WriteWhole(PathFor(analysisPath).c_str(), text.data(), text.size(), error);
}

int Read(const std::string& analysisPath, CLocationFix& fix)
{
    int error = 0;
    const int fd = QuelOpenInputFile(PathFor(analysisPath).c_str(), &error);
    if (fd < 0)
        return 0;
    std::string text;
    char buffer[1024];
    ssize_t n;
    // The limit is tested before each append, so text can pass kMaxBytes by at most one buffer;
    // Parse then refuses it for its size.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kMaxBytes)
        text.append(buffer, size_t(n));
    ::close(fd);
    return Parse(text, fix) ? 1 : 0;
}

} // namespace LocationSidecar
