/*
 * Writes values as lines of text tokens and reads them back. Tokens are separated by blanks,
 * strings are quoted with escapes, and a name in square brackets starts a block. Reading works on
 * the window from m_readNext to m_readEnd, refilled through the derived class's TextFetch; writing
 * goes out through TextEmit, with m_lineOpen telling whether the current line already holds a
 * token. Values must be read in the order they were written. A token reader stops before a line
 * end or raw marker, so a line with too few values does not use up the next one.
 */
#include "quelio/ArchiveText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

bool EndsWithLineEnd(const char* text, size_t length)
{
    // The length is tested first, so a null literal passed with length 0 is not touched.
    return length >= 2 && text[length - 2] == '\r' && text[length - 1] == '\n';
}

int HexDigit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A byte that must be written as an escape inside quotes or a block name.
bool NeedsEscape(unsigned char c)
{
    // Line ends would end a string early on reading, and an unescaped ']' would end a block name.
    // Both uses share one set, so ']' is escaped inside quotes as well.
    return c < 0x20 || c == 0x7F || c == '\\' || c == '"' || c == ']';
}

void AppendEscape(std::string& out, unsigned char c)
{
    switch (c) {
    case '\\':
        out += "\\\\";
        break;
    case '"':
        out += "\\\"";
        break;
    case ']':
        out += "\\]";
        break;
    case '\r':
        out += "\\r";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\t':
        out += "\\t";
        break;
    default: {
        char hex[5];
        // Two digits in every case, as DecodeEscape expects: byte 1 followed by the character 5
        // becomes \x015 and reads back as those two bytes. The buffer holds these four characters
        // and the final zero.
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
    }
    }
}

std::string Escape(const char* bytes, size_t count)
{
    std::string out;
    out.reserve(count + 2);
    for (size_t i = 0; i < count; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (NeedsEscape(c))
            AppendEscape(out, c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

// The whole token must be a number, otherwise value is left alone: "3.7" gives 3, while "12abc"
// and "2147483648" are refused.
bool ParseInt(const char* first, const char* last, int& value)
{
    // from_chars does not accept a leading plus sign.
    if (first != last && *first == '+')
        ++first;
    int parsed = 0;
    auto [end, ec] = std::from_chars(first, last, parsed);
    if (ec == std::errc() && end == last) {
        value = parsed;
        return true;
    }
    // A number written as a float where an int is read: truncate it.
    double d = 0;
    auto [dend, dec] = std::from_chars(first, last, d);
    if (dec == std::errc() && dend == last && std::isfinite(d) && d >= -2147483648.0 && d < 2147483648.0) {
        value = static_cast<int>(d);
        return true;
    }
    return false;
}

// Plain decimals ("-12.345") of at most nine digits: the digits and the power
// of ten are exact doubles, so their quotient is the correctly rounded double
// of the value. Rounding that to float gives the correctly rounded float (the
// one from_chars gives) unless the double lies within one of its units of a
// point halfway between two floats, where the value could lie on the other
// side: those, and every other form, return false for the general parser.
bool ParseShortDecimal(const char* first, const char* last, const char** stop, float& value)
{
    static constexpr double kPowers[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9 };
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative)
        ++p;
    // Wrapping on long inputs is harmless: more than nine digits are refused.
    uint32_t digits = 0;
    const char* start = p;
    while (p != last && static_cast<unsigned char>(*p - '0') < 10)
        digits = digits * 10 + static_cast<uint32_t>(*p++ - '0');
    long count = p - start;
    long decimals = 0;
    if (p != last && *p == '.') {
        const char* fraction = ++p;
        while (p != last && static_cast<unsigned char>(*p - '0') < 10)
            digits = digits * 10 + static_cast<uint32_t>(*p++ - '0');
        decimals = p - fraction;
        // A point without digits after it, as in "12.", is left to the general parser.
        if (decimals == 0)
            return false;
        count += decimals;
    }
    *stop = p;
    // Also guards the table access below: decimals is part of count, so it is at most 9. A count
    // of zero means there was no digit at all.
    if (count == 0 || count > 9)
        return false;
    // For "-12.345" digits is 12345 and decimals is 3, so q is 12.345; the sign is put on at the
    // end.
    const double q = static_cast<double>(digits) / kPowers[decimals];
    uint64_t bits;
    std::memcpy(&bits, &q, sizeof bits);
    // The 29 bits of a double's significand below a float's.
    constexpr uint64_t kLow = (uint64_t { 1 } << 29) - 1;
    constexpr uint64_t kHalf = uint64_t { 1 } << 28;
    const uint64_t low = bits & kLow;
    if (low >= kHalf - 1 && low <= kHalf + 1)
        return false;
    const float v = static_cast<float>(q);
    value = negative ? -v : v;
    return true;
}

bool ParseFloat(const char* first, const char* last, float& value)
{
    const size_t size = static_cast<size_t>(last - first);
    // "0x" and eight digits give the bits of the float itself, the form in which operator<< writes
    // a NaN: "0x3F800000" reads as 1.0.
    if (size == 10 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        uint32_t bits = 0;
        for (size_t i = 2; i < 10; ++i) {
            int h = HexDigit(static_cast<unsigned char>(first[i]));
            if (h < 0)
                return false;
            bits = (bits << 4) | static_cast<uint32_t>(h);
        }
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    if (first != last && *first == '+')
        ++first;
    const char* stop = nullptr;
    float shortValue = 0;
    // A short decimal must reach the end of the token; "1.5e3" stops at the 'e' and goes on to
    // from_chars.
    if (ParseShortDecimal(first, last, &stop, shortValue) && stop == last) {
        value = shortValue;
        return true;
    }
    float parsed = 0;
    auto [end, ec] = std::from_chars(first, last, parsed);
    if (end == last && (ec == std::errc() || ec == std::errc::result_out_of_range)) {
        if (ec == std::errc::result_out_of_range) {
            // Out of float range: keep the sign, saturate to infinity or zero.
            double d = 0;
            std::from_chars(first, last, d);
            parsed = static_cast<float>(d);
        }
        value = parsed;
        return true;
    }
    return false;
}

// Bytes that end an unquoted token.
struct TokenEnds
{
    // '[' is not among these bytes: it stops a reader only at the start of a token, so "a[1]" is
    // one token.
    bool is[256] = {};
    constexpr TokenEnds()
    {
        for (unsigned char c : { ' ', '\r', '\n', '"', static_cast<char>(kArchiveRawMarker) })
            is[c] = true;
    }
};
constexpr TokenEnds kTokenEnds;

bool EndsToken(char c)
{
    return kTokenEnds.is[static_cast<unsigned char>(c)];
}

} // namespace

int CArchiveText::PeekFetching(size_t offset)
{
    // Fewer bytes than asked for means that the data ends before offset. Returning the byte
    // unsigned keeps 0xFF, which is 255, apart from the -1 for the end.
    if (TextAvailable(offset + 1) <= offset)
        return -1;
    return static_cast<unsigned char>(TextPointer()[offset]);
}

void CArchiveText::SkipBlanksFetching()
{
    // Blanks may run on past the window, so this repeats until a window starts with another byte
    // or the data ends. Only ' ' is skipped; line ends stay for the callers, which treat them as
    // the end of the values.
    for (;;) {
        size_t n = TextAvailable(1);
        if (n == 0)
            return;
        const char* p = TextPointer();
        size_t i = 0;
        while (i < n && p[i] == ' ')
            ++i;
        if (i == 0)
            return;
        TextAdvance(i);
    }
}

// Called with the backslash already consumed. Returns false, consuming nothing, when the data, the
// line or the text before a raw marker ends there; the callers then end their string or name.
bool CArchiveText::DecodeEscape(CString& out)
{
    int e = Peek(0);
    if (e < 0 || e == '\r' || e == '\n' || e == kArchiveRawMarker)
        return false;
    TextAdvance(1);
    switch (e) {
    case 'r':
        out += '\r';
        break;
    case 'n':
        out += '\n';
        break;
    case 't':
        out += '\t';
        break;
    case 'x': {
        int h1 = HexDigit(Peek(0));
        // The second digit is looked at only after a valid first one. Both are consumed together,
        // so "\x41" gives 'A', and "\x4G" gives an 'x' with "4G" following as plain text.
        int h2 = h1 >= 0 ? HexDigit(Peek(1)) : -1;
        if (h1 >= 0 && h2 >= 0) {
            TextAdvance(2);
            out += static_cast<char>(h1 * 16 + h2);
        } else {
            out += 'x';
        }
        break;
    }
    default:
        out += static_cast<char>(e);
        break;
    }
    return true;
}

// Returns false when no value is left at this place, and leaves the byte that stopped it unread.
// An empty quoted string is a token and returns true, so the two cases stay distinct.
bool CArchiveText::ReadToken(CString& token)
{
    SkipBlanks();
    int c = Peek(0);
    token.clear();
    // A string that begins with '[' is written in quotes, so a bare '[' here can be taken as a
    // block name.
    if (c < 0 || c == '\r' || c == '\n' || c == kArchiveRawMarker || c == '[')
        return false;
    const char marker = static_cast<char>(kArchiveRawMarker);
    if (c == '"') {
        TextAdvance(1);
        for (;;) {
            // Copy the run of plain characters that is already available.
            size_t n = TextAvailable(1);
            const char* p = TextPointer();
            size_t i = 0;
            while (i < n && p[i] != '"' && p[i] != '\\' && p[i] != '\r' && p[i] != '\n' && p[i] != marker)
                ++i;
            token.append(p, i);
            TextAdvance(i);
            // The whole window was plain text, so the string continues in the next one. With n at
            // 0 the data has ended, which the Peek below reports.
            if (i == n && n > 0)
                continue;
            c = Peek(0);
            // A missing closing quote (damaged data) ends the string at the
            // line end, without consuming it.
            if (c < 0 || c == '\r' || c == '\n' || c == kArchiveRawMarker)
                return true;
            TextAdvance(1);
            if (c == '"')
                return true;
            if (!DecodeEscape(token))
                return true;
        }
    }
    for (;;) {
        size_t n = TextAvailable(1);
        const char* p = TextPointer();
        size_t i = 0;
        while (i < n && !EndsToken(p[i]))
            ++i;
        token.append(p, i);
        TextAdvance(i);
        // i < n means that an ending byte was found; it stays unread. Otherwise the token may
        // continue: "12" at the end of one window and "34" at the start of the next make "1234".
        if (i < n || n == 0)
            return true;
    }
}

// Drops the values left on the line and then its end, which may be "\r\n", a lone '\r' or a lone
// '\n'. Line ends inside strings are written as escapes, so the scan does not stop within one. A
// raw marker met on the way is left unread.
void CArchiveText::SkipLineEnd()
{
    SkipBlanks();
    int c = Peek(0);
    // A block name, raw data or the end of the data is left for the next reader.
    if (c < 0 || c == '[' || c == kArchiveRawMarker)
        return;
    for (;;) {
        size_t n = TextAvailable(1);
        if (n == 0)
            return;
        const char* p = TextPointer();
        size_t i = 0;
        while (i < n && p[i] != '\r' && p[i] != '\n' && p[i] != static_cast<char>(kArchiveRawMarker))
            ++i;
        TextAdvance(i);
        if (i < n)
            break;
    }
    c = Peek(0);
    if (c == '\r') {
        TextAdvance(1);
        if (Peek(0) == '\n')
            TextAdvance(1);
    } else if (c == '\n') {
        TextAdvance(1);
    }
}

CQuelArchive& CArchiveText::operator>>(const char* literal)
{
    size_t length = literal ? std::strlen(literal) : 0;
    CString ignored;
    // The literal is not compared with the data. One that ends in "\r\n" skips the rest of the
    // line, including the quoted text written for it; any other skips one token.
    if (EndsWithLineEnd(literal, length))
        SkipLineEnd();
    else
        ReadToken(ignored);
    return *this;
}

CQuelArchive& CArchiveText::operator>>(CString& value)
{
    CString token;
    if (ReadToken(token))
        value = std::move(token);
    else
        value.clear();
    // A missing string clears value, whereas the number readers leave theirs unchanged when there
    // is no token.
    return *this;
}

template<typename T, typename Parse> void CArchiveText::ReadNumber(T& value, Parse parse)
{
    SkipBlanks();
    // An unquoted token that ends inside the bytes at hand is parsed where it
    // lies; anything else goes the general way.
    const char* p = m_readNext;
    const char* end = m_readEnd;
    // A quote counts as an ending byte, so a quoted number goes through ReadToken, as does a '[',
    // where ReadToken finds no value.
    if (p != end && !EndsToken(*p) && *p != '[') {
        const char* q = p + 1;
        while (q != end && !EndsToken(*q))
            ++q;
        // A token that touches the end of the window may go on in the next one, so it cannot be
        // parsed yet.
        if (q != end) {
            parse(p, q, value);
            // Moves past the token even if parse refused it: value then keeps what it had, and the
            // next read starts at the next token.
            m_readNext = q;
            return;
        }
    }
    CString token;
    if (ReadToken(token))
        parse(token.data(), token.data() + token.size(), value);
}

CQuelArchive& CArchiveText::operator>>(unsigned char& value)
{
    ReadNumber(value, [](const char* first, const char* last, unsigned char& v) {
        int parsed = 0;
        // Negative values down to -128 are taken as signed bytes, so -1 is stored as 255. Numbers
        // outside the range leave v unchanged.
        if (ParseInt(first, last, parsed) && parsed >= -128 && parsed <= 255)
            v = static_cast<unsigned char>(parsed);
    });
    return *this;
}

CQuelArchive& CArchiveText::operator>>(float& value)
{
    // A plain decimal that ends inside the bytes at hand is read in one scan.
    SkipBlanks();
    const char* stop = nullptr;
    float parsed = 0;
    // The number must be followed by an ending byte within the window: "12" at its very end could
    // be the start of "12.5". Nothing has been consumed when this fails, so ReadNumber starts at
    // the same byte.
    if (m_readNext != m_readEnd && ParseShortDecimal(m_readNext, m_readEnd, &stop, parsed) && stop != m_readEnd
        && EndsToken(*stop)) {
        value = parsed;
        m_readNext = stop;
        return *this;
    }
    ReadNumber(value, [](const char* first, const char* last, float& v) { ParseFloat(first, last, v); });
    return *this;
}

CQuelArchive& CArchiveText::operator>>(int& value)
{
    ReadNumber(value, [](const char* first, const char* last, int& v) { ParseInt(first, last, v); });
    return *this;
}

void CArchiveText::EmitToken(const char* bytes, size_t count)
{
    // The blank goes in front of the second and later tokens, so a line neither starts nor ends
    // with one.
    if (m_lineOpen)
        TextEmit(" ", 1);
    TextEmit(bytes, count);
    m_lineOpen = true;
}

void CArchiveText::EmitQuoted(const char* bytes, size_t count)
{
    std::string quoted;
    quoted.reserve(count + 2);
    // The quotes make an empty string, or one with blanks in it, a single token for ReadToken.
    quoted += '"';
    quoted += Escape(bytes, count);
    quoted += '"';
    EmitToken(quoted.data(), quoted.size());
}

CQuelArchive& CArchiveText::operator<<(const char* literal)
{
    size_t length = literal ? std::strlen(literal) : 0;
    if (EndsWithLineEnd(literal, length)) {
        // "Name\r\n" writes "Name" in quotes and ends the line; a bare "\r\n" ends the line
        // without adding a token.
        if (length > 2)
            EmitQuoted(literal, length - 2);
        TextEmit("\r\n", 2);
        m_lineOpen = false;
    } else {
        EmitQuoted(literal ? literal : "", length);
    }
    return *this;
}

CQuelArchive& CArchiveText::operator<<(const CString& value)
{
    EmitQuoted(value.data(), value.size());
    return *this;
}

CQuelArchive& CArchiveText::operator<<(unsigned char value)
{
    // Goes out as a number, so the byte 65 is written as 65 and not as the letter A.
    return *this << static_cast<int>(value);
}

CQuelArchive& CArchiveText::operator<<(const float& value)
{
    char buffer[32];
    // A NaN is written as its bits, because a word such as "nan" would not carry its sign and
    // payload; ParseFloat turns the digits back into the same bits.
    if (std::isnan(value)) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        int n = std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(bits));
        EmitToken(buffer, static_cast<size_t>(n));
        return *this;
    }
    // Without a precision, to_chars writes the shortest text that reads back as the same float, so
    // 0.1f becomes "0.1".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    EmitToken(buffer, static_cast<size_t>(end - buffer));
    return *this;
}

CQuelArchive& CArchiveText::operator<<(int value)
{
    // The longest int, "-2147483648", takes 11 characters, so the conversion cannot run out of
    // room.
    char buffer[16];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    EmitToken(buffer, static_cast<size_t>(end - buffer));
    return *this;
}

void CArchiveText::WriteBlockName(const CString& name)
{
    // An unfinished line is ended first, so that the name stands at the start of a line, where
    // ReadBlockName looks for it.
    if (m_lineOpen)
        TextEmit("\r\n", 2);
    std::string line = "[";
    line += Escape(name.data(), name.size());
    line += "]\r\n";
    TextEmit(line.data(), line.size());
    m_lineOpen = false;
}

// Moves on to the next block name, passing over unread lines. Returns 1 when one was found, or -1
// with an empty name at the end of the data or at a raw marker, which stays unread. A null name
// skips the header without storing it.
int CArchiveText::ReadBlockName(CString* name)
{
    for (;;) {
        SkipBlanks();
        int c = Peek(0);
        if (c < 0 || c == kArchiveRawMarker) {
            if (name)
                name->clear();
            return -1;
        }
        if (c != '[') {
            // Value lines nobody read (an unknown block): skip them.
            size_t n = TextAvailable(1);
            const char* p = TextPointer();
            size_t i = 0;
            while (i < n && p[i] != '\r' && p[i] != '\n' && p[i] != static_cast<char>(kArchiveRawMarker))
                ++i;
            if (i == 0)
                TextAdvance(1); // a line end: always make progress
            else
                TextAdvance(i);
            continue;
        }
        TextAdvance(1);
        CString parsed;
        for (;;) {
            c = Peek(0);
            if (c < 0 || c == '\r' || c == '\n' || c == kArchiveRawMarker)
                break;
            TextAdvance(1);
            // Only an unescaped ']' ends the name: "a]b" is written as [a\]b], and its inner
            // bracket comes through DecodeEscape below. If the closing bracket is missing, the
            // name ends with the line.
            if (c == ']')
                break;
            if (c != '\\') {
                parsed += static_cast<char>(c);
                continue;
            }
            if (!DecodeEscape(parsed))
                break;
        }
        // Consume the rest of the name line and its end.
        SkipLineEnd();
        if (name)
            *name = std::move(parsed);
        return 1;
    }
}
