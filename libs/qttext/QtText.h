#pragma once
// The one conversion between the data library's byte strings and Qt strings.
// Bytes are read as UTF-8; a byte that does not start a valid UTF-8 sequence
// (as files of the older program hold, written in Latin-1) is taken as the
// Latin-1 character of the same value, so every byte shows as something and
// nothing is replaced. Qt strings are written as UTF-8. Embedded zero bytes
// are kept both ways. Files that convert bring the two functions in with
// "using QtText::ToQString;" and "using QtText::ToCString;".

#include "data/CString.h"

#include <QString>

#include <string_view>

namespace QtText {

namespace Detail {

inline bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at pos (no overlong forms, surrogates or
// code points beyond U+10FFFF), or 0 when there is none.
inline size_t SequenceLength(std::string_view text, size_t pos)
{
    const auto at = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const size_t left = text.size() - pos;
    const unsigned char lead = at(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && IsContinuation(at(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !IsContinuation(at(1)) || !IsContinuation(at(2)))
            return 0;
        if ((lead == 0xE0 && at(1) < 0xA0) || (lead == 0xED && at(1) > 0x9F))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !IsContinuation(at(1)) || !IsContinuation(at(2)) || !IsContinuation(at(3)))
            return 0;
        if ((lead == 0xF0 && at(1) < 0x90) || (lead == 0xF4 && at(1) > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

} // namespace Detail

inline QString ToQString(std::string_view text)
{
    std::u32string codes;
    codes.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const size_t length = Detail::SequenceLength(text, pos);
        const unsigned char lead = static_cast<unsigned char>(text[pos]);
        if (length <= 1) {
            codes.push_back(lead); // ASCII, or a byte that is not UTF-8: Latin-1
            ++pos;
            continue;
        }
        char32_t code = lead & (0xFF >> (length + 1));
        for (size_t i = 1; i < length; ++i)
            code = (code << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
        codes.push_back(code);
        pos += length;
    }
    return QString::fromUcs4(codes.data(), static_cast<qsizetype>(codes.size()));
}

inline CString ToCString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return CString(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace QtText
