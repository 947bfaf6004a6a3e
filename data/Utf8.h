#pragma once
// UTF-8 sequences in byte strings: what the program's texts are, with a
// Latin-1 reading for bytes that are not UTF-8 (texts of older files).

#include <cstddef>
#include <string_view>

namespace Utf8 {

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
            return 0; // overlong form or surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !IsContinuation(at(1)) || !IsContinuation(at(2)) || !IsContinuation(at(3)))
            return 0;
        if ((lead == 0xF0 && at(1) < 0x90) || (lead == 0xF4 && at(1) > 0x8F))
            return 0; // overlong form or beyond U+10FFFF
        return 4;
    }
    return 0;
}

// Whether the whole text is valid UTF-8.
inline bool IsValid(std::string_view text)
{
    for (size_t pos = 0; pos < text.size();) {
        const size_t length = SequenceLength(text, pos);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

} // namespace Utf8
