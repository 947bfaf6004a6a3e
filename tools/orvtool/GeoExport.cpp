/*
 * Turns a list of map points into the complete text of a GeoJSON or a KML document, held in memory
 * and returned as one string. OrvGeoJson gives every point a feature, while OrvGeoKml passes over
 * those without a valid fix. Names, tags and paths go through OrvJsonString or OrvXmlText, which
 * both convert to UTF-8 with OrvUtf8 before escaping. Numbers are formatted by the Number
 * overloads and alarm levels by LevelText, so both documents show them alike. The functions share
 * no state and can be called in any order.
 */
#include "orvtool/GeoExport.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

std::string Number(double value, int decimals = -1)
{
    char buffer[64];
    auto result = decimals < 0
        ? std::to_chars(buffer, buffer + sizeof buffer, value)
        : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// A concentration in its shortest form that reads back to the stored float.
std::string Number(float value)
{
    char buffer[64];
    // The float must not be widened first: 0.1f as a double would print as 0.10000000149011612
    // instead of 0.1.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

const char* LevelText(int level)
{
    return level >= 2 ? "ALARM2" : level == 1 ? "ALARM" : "";
}

// Length of the valid UTF-8 sequence at text[i], 0 when there is none.
size_t Utf8Length(const std::string& text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A
    // continuation byte (0x80 to 0xBF) matches none of the patterns and gives 0.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text is refused before its bytes are read. 0xC0 and
    // 0xC1 could only start an overlong form of an ASCII character.
    if (length == 0 || i + length > text.size() || (length == 2 && c < 0xC2))
        return 0;
    for (size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    return length;
}

} // namespace

// Gives 0 when there are no compounds.
int COrvGeoPoint::HighestAlarmLevel() const
{
    int level = 0;
    for (const COrvGeoCompound& c : compounds)
        level = std::max(level, c.alarmLevel);
    return level;
}

std::string OrvUtf8(const std::string& bytes)
{
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = Utf8Length(bytes, i);
        // A well-formed sequence is copied as it is, so text already converted passes through a
        // second call unchanged. Latin-1 bytes that happen to form such a sequence are kept as
        // UTF-8 too.
        if (length) {
            out.append(bytes, i, length);
            i += length;
        } else {
            // Only bytes from 0x80 up get here, since ASCII has length 1, and each fits a two-byte
            // sequence: 0xB5 becomes 0xC2 0xB5. Just one byte is consumed, so the next is tested
            // as a new start.
            const unsigned char c = static_cast<unsigned char>(bytes[i++]);
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The result includes the surrounding quotes. Going byte by byte is enough, because all bytes of a
// multi-byte UTF-8 sequence are 0x80 or higher and cannot be mistaken for a quote, a backslash or
// a control character.
std::string OrvJsonString(const std::string& text)
{
    std::string out = "\"";
    for (char ch : OrvUtf8(text)) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// Each input character is replaced once, so the "&" of an inserted entity is not escaped again.
// Text that is already escaped must not be passed in.
std::string OrvXmlText(const std::string& text)
{
    std::string out;
    for (char ch : OrvUtf8(text)) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // XML 1.0 has no place for other control characters.
            if (c < 0x20 && c != '\t' && c != '\n')
                out += ' ';
            else
                out += ch;
        }
    }
    return out;
}

std::string OrvGeoJson(const std::vector<COrvGeoPoint>& points)
{
    std::string out = "{\n  \"type\": \"FeatureCollection\",\n  \"features\": [";
    for (size_t i = 0; i < points.size(); ++i) {
        const COrvGeoPoint& p = points[i];
        // The separator goes before each feature except the first, which leaves no trailing comma;
        // JSON does not allow one.
        out += i ? ",\n" : "\n";
        out += "    {\n      \"type\": \"Feature\",\n      \"geometry\": ";
        // GeoJSON puts longitude before latitude.
        if (p.fix.valid)
            out += "{ \"type\": \"Point\", \"coordinates\": [" + Number(p.fix.longitude, 7) + ", "
                + Number(p.fix.latitude, 7) + "] }";
        else
            out += "null";
        out += ",\n      \"properties\": {\n";
        out += "        \"file\": " + OrvJsonString(p.file) + ",\n";
        out += "        \"instrument\": " + OrvJsonString(p.instrument) + ",\n";
        out += "        \"tag\": " + OrvJsonString(p.tag) + ",\n";
        out += "        \"time\": " + OrvJsonString(p.time) + ",\n";
        out += "        \"detector\": " + OrvJsonString(p.detector) + ",\n";
        out += "        \"column\": " + OrvJsonString(std::string(1, p.column)) + ",\n";
        out += "        \"location\": "
            + OrvJsonString(!p.locationRecorded ? "not recorded"
                    : p.fix.valid               ? "fix"
                                                : "no fix")
            + ",\n";
        // Without a fix this is the bare JSON null, not a quoted string.
        out += "        \"fixTime\": "
            + (p.fix.valid ? OrvJsonString(CLocationFix::TimeText(p.fix.fixTime)) : std::string("null")) + ",\n";
        out += "        \"alarmLevel\": " + std::to_string(p.HighestAlarmLevel()) + ",\n";
        out += "        \"alarm\": " + OrvJsonString(LevelText(p.HighestAlarmLevel())) + ",\n";
        out += "        \"compounds\": [";
        for (size_t k = 0; k < p.compounds.size(); ++k) {
            const COrvGeoCompound& c = p.compounds[k];
            out += k ? ", " : "";
            out += "{ \"name\": " + OrvJsonString(c.name) + ", \"concentration\": " + Number(c.concentration)
                + ", \"alarmLevel\": " + std::to_string(c.alarmLevel) + " }";
        }
        out += "]\n      }\n    }";
    }
    // An empty list closes the bracket at once and gives "features": [].
    out += points.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

std::string OrvGeoKml(const std::vector<COrvGeoPoint>& points)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n  <name>Orvane analyses</name>\n";
    for (const COrvGeoPoint& p : points) {
        if (!p.fix.valid)
            continue;
        const int level = p.HighestAlarmLevel();
        // The description is put together as plain text and escaped once as a whole below;
        // escaping the parts here would double the entities.
        std::string description = p.time + " " + p.detector + " column " + p.column;
        if (level)
            description += std::string(", ") + LevelText(level);
        for (const COrvGeoCompound& c : p.compounds) {
            description += "\n" + c.name + ": " + Number(c.concentration) + " ppm";
            if (c.alarmLevel)
                description += std::string(" (") + LevelText(c.alarmLevel) + ")";
        }
        out += "  <Placemark>\n";
        out += "    <name>" + OrvXmlText(p.tag.empty() ? p.file : p.tag) + "</name>\n";
        out += "    <description>" + OrvXmlText(description) + "</description>\n";
        // This is the time of the fix; the instrument's own time of the analysis is in the
        // description and in the "time" data value.
        out += "    <TimeStamp><when>" + CLocationFix::TimeText(p.fix.fixTime) + "</when></TimeStamp>\n";
        out += "    <ExtendedData>\n";
        const std::pair<const char*, std::string> data[] = { { "file", p.file }, { "instrument", p.instrument },
            { "time", p.time }, { "alarmLevel", std::to_string(level) } };
        for (const auto& [name, value] : data)
            out += std::string("      <Data name=\"") + name + "\"><value>" + OrvXmlText(value) + "</value></Data>\n";
        out += "    </ExtendedData>\n";
        // No space after the comma, because KML uses white space to separate one coordinate tuple
        // from the next.
        out += "    <Point><coordinates>" + Number(p.fix.longitude, 7) + "," + Number(p.fix.latitude, 7)
            + "</coordinates></Point>\n";
        out += "  </Placemark>\n";
    }
    return out + "</Document>\n</kml>\n";
}
