#pragma once
// The one conversion between the data library's byte strings and Qt strings.
// Bytes are read as UTF-8; a byte that does not start a valid UTF-8 sequence
// (as files of the older program hold, written in Latin-1) is taken as the
// Latin-1 character of the same value, so every byte shows as something and
// nothing is replaced. Qt strings are written as UTF-8. Embedded zero bytes
// are kept both ways. Files that convert bring the two functions in with
// "using QtText::ToQString;" and "using QtText::ToCString;".

#include "data/Utf8.h"
#include "quelio/CString.h"

#include <QString>

#include <string_view>

namespace QtText {

inline QString ToQString(std::string_view text)
{
    std::u32string codes;
    codes.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const size_t length = Utf8::SequenceLength(text, pos);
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
