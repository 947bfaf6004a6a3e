/*
 * Holds the fields of an entry and turns them into one line of text and back. Escaping takes tabs
 * and line feeds out of the values, so a raw tab can only separate fields and a raw line feed can
 * only end the line. Encode seals the fields with a digest; Decode checks that digest before it
 * splits the fields and undoes the escapes.
 */
#include "history/AuditEntry.h"

#include "quelio/Sha256.h"

#include <charconv>
#include <cstdio>

namespace {

const std::string kDigestField = "\tsha256=";

// Appends to out rather than replacing it, since Encode builds the line in place.
void Escape(const std::string& value, std::string& out)
{
    // The unsigned type matters: as a negative char, a byte from 0x80 up would pass the test for
    // control characters. Such bytes are written unchanged, so UTF-8 text stays readable.
    for (unsigned char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char escape[8];
                // Two digits always, as Unescape reads exactly two: byte 1 becomes \x01.
                std::snprintf(escape, sizeof escape, "\\x%02X", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// False for a lone backslash at the end, an unknown escape or bad hex digits; out then holds what
// was read up to there.
bool Unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size())
            return false;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 'x': {
            // i stands on the 'x', so both digits must lie inside the text. For \x1F they give 1 *
            // 16 + 15 = 31, and i then moves past them.
            if (i + 2 >= text.size())
                return false;
            int high = HexDigit(text[i + 1]);
            int low = HexDigit(text[i + 2]);
            if (high < 0 || low < 0)
                return false;
            out += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

} // namespace

const std::string& CAuditEntry::Get(const std::string& name) const
{
    // Static, because the caller gets a reference. A found value refers into m_fields instead and
    // lasts only until the entry changes.
    static const std::string empty;
    for (const Field& field : m_fields)
        if (field.first == name)
            return field.second;
    return empty;
}

bool CAuditEntry::Has(const std::string& name) const
{
    for (const Field& field : m_fields)
        if (field.first == name)
            return true;
    return false;
}

void CAuditEntry::Set(const std::string& name, const std::string& value)
{
    for (Field& field : m_fields)
        if (field.first == name) {
            field.second = value;
            return;
        }
    m_fields.emplace_back(name, value);
}

int CAuditEntry::GetInt(const std::string& name, int fallback) const
{
    const std::string& text = Get(name);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number that fits an int: "12" gives 12, while "12a", an empty or
    // missing value and an overflow give the fallback.
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? value : fallback;
}

bool CAuditEntry::IsValidName(const std::string& name)
{
    // "sha256" is kept back for the digest that closes the line.
    if (name.empty() || name == "sha256")
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

std::string CAuditEntry::Encode() const
{
    std::string line;
    for (const Field& field : m_fields) {
        // A field with a bad name is left out of the line, since Decode would refuse the whole
        // line for it.
        if (!IsValidName(field.first))
            continue;
        if (!line.empty())
            line += '\t';
        line += field.first;
        line += '=';
        Escape(field.second, line);
    }
    return line + kDigestField + QuelSha256Hex(line.data(), line.size()) + "\n";
}

int CAuditEntry::Decode(const std::string& line, CAuditEntry& entry, std::string* problem)
{
    entry = CAuditEntry();
    auto fail = [problem](const char* text) {
        if (problem)
            *problem = text;
        return 0;
    };
    // The search runs from the end because the digest is the last field.
    size_t digestAt = line.rfind(kDigestField);
    if (digestAt == std::string::npos)
        return fail("no digest (the entry is incomplete)");
    const std::string body = line.substr(0, digestAt);
    // Compares through to the end of the line, so characters added after the digest fail too.
    if (line.compare(digestAt + kDigestField.size(), std::string::npos, QuelSha256Hex(body.data(), body.size())) != 0)
        return fail("the digest does not match (the entry was altered)");
    size_t start = 0;
    // With <=, an empty body or a trailing tab still yields an empty field, which is refused. For
    // "a=1\tb=2" (7 characters) start goes 0, 4, 8 and the loop ends.
    while (start <= body.size()) {
        size_t end = body.find('\t', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string field = body.substr(start, end - start);
        size_t equals = field.find('=');
        if (equals == std::string::npos || !IsValidName(field.substr(0, equals)))
            return fail("a field without a valid name");
        std::string value;
        if (!Unescape(field.substr(equals + 1), value))
            return fail("a bad escape in a value");
        // Appended without Set, so a repeated name keeps both fields in order, and Get returns the
        // first.
        entry.m_fields.emplace_back(field.substr(0, equals), std::move(value));
        start = end + 1;
    }
    return 1;
}
