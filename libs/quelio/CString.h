/*
 * Adds int-based lengths and positions, clamped substrings, ASCII blank trimming, case changes and
 * printf formatting to std::string. Format and QuelFormat only collect their arguments and pass
 * them to FormatV, which measures the text before storing it. Trimming and case changes work in
 * place and return the object, so they can be chained. Left, Right and Mid return new strings and
 * leave the source alone.
 */
#pragma once
// CString: the text type of the data model and the link. A std::string
// (bytes, not characters) with the few MFC-style operations the model uses.
// It lives at the bottom, in QuelIO, so that the data library builds on
// QuelIO and QuelIO on nothing of it.

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#if defined(__GNUC__)
// The numbers are argument positions for the compiler's format check. In a member function the
// implicit this is argument 1, hence (2, 3) for Format but (1, 2) for the free QuelFormat.
#define QUEL_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define QUEL_PRINTF(fmt, args)
#endif

class CString : public std::string
{
public:
    using std::string::string;
    CString() = default;
    CString(const std::string& s)
        : std::string(s)
    { }
    CString(std::string&& s)
        : std::string(std::move(s))
    { }
    CString(std::string_view s)
        : std::string(s)
    { }

    int GetLength() const { return static_cast<int>(size()); }
    bool IsEmpty() const { return empty(); }
    void Empty() { clear(); }

    // Replaces the content with printf-style formatted text.
    void Format(const char* format, ...) QUEL_PRINTF(2, 3);
    void FormatV(const char* format, va_list args);

    CString& TrimRight();
    CString& TrimLeft();
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    // The searches give a byte index from the start of the string, whatever start was, or -1 where
    // std::string gives npos.
    int Find(char c, int start = 0) const;
    int Find(const char* text, int start = 0) const;
    int ReverseFind(char c) const;
    CString& MakeUpper();
    CString& MakeLower();
    int Compare(const char* other) const { return compare(other); }
    int CompareNoCase(const char* other) const;
    // The index is not checked: i must lie between 0 and GetLength(), and at GetLength() itself
    // the terminating NUL is returned.
    char GetAt(int i) const { return (*this)[static_cast<size_t>(i)]; }
};

// printf into a new CString.
inline CString QuelFormat(const char* format, ...) QUEL_PRINTF(1, 2);

// Implementation (header-only so that every library can use the type).

inline void CString::FormatV(const char* format, va_list args)
{
    char small[256];
    va_list copy;
    // vsnprintf uses up the va_list it is given. The measuring pass therefore works on a copy, so
    // that args is still intact for a second pass into the larger buffer.
    va_copy(copy, args);
    int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    // A negative count is a formatting error; the string ends up empty rather than keeping its old
    // content.
    if (needed < 0) {
        clear();
        return;
    }
    // The count excludes the terminating NUL, so 255 characters still fit in the small buffer
    // while 256 were cut short and need the second pass.
    if (static_cast<size_t>(needed) < sizeof small) {
        assign(small, static_cast<size_t>(needed));
        return;
    }
    // One byte more than the text for the NUL that vsnprintf writes; assign then leaves it out.
    std::vector<char> big(static_cast<size_t>(needed) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    assign(big.data(), static_cast<size_t>(needed));
}

inline void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

inline CString QuelFormat(const char* format, ...)
{
    CString s;
    va_list args;
    va_start(args, format);
    s.FormatV(format, args);
    va_end(args);
    return s;
}

inline bool QuelIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

inline CString& CString::TrimRight()
{
    size_t n = size();
    while (n > 0 && QuelIsBlank((*this)[n - 1]))
        --n;
    resize(n);
    return *this;
}

inline CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < size() && QuelIsBlank((*this)[i]))
        ++i;
    erase(0, i);
    return *this;
}

inline CString CString::Left(int count) const
{
    if (count <= 0)
        return CString();
    // substr stops at the end of the string, so Left(10) of "abc" is "abc".
    return CString(substr(0, static_cast<size_t>(count)));
}

inline CString CString::Right(int count) const
{
    if (count <= 0)
        return CString();
    size_t n = static_cast<size_t>(count);
    if (n >= size())
        return *this;
    // For "abcde" and a count of 2 the copy starts at 5 - 2 = 3 and gives "de".
    return CString(substr(size() - n));
}

inline CString CString::Mid(int first) const
{
    if (first < 0)
        first = 0;
    // substr throws when the start lies beyond the end, so this is tested first.
    if (static_cast<size_t>(first) >= size())
        return CString();
    return CString(substr(static_cast<size_t>(first)));
}

inline CString CString::Mid(int first, int count) const
{
    // A negative start moves to 0 without shortening count: Mid(-2, 3) of "abcdef" is "abc".
    if (first < 0)
        first = 0;
    if (count <= 0 || static_cast<size_t>(first) >= size())
        return CString();
    return CString(substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

inline int CString::Find(char c, int start) const
{
    // Converted to size_t, a negative start would become a huge position and nothing would be
    // found.
    if (start < 0)
        start = 0;
    size_t pos = find(c, static_cast<size_t>(start));
    return pos == npos ? -1 : static_cast<int>(pos);
}

inline int CString::Find(const char* text, int start) const
{
    if (start < 0)
        start = 0;
    size_t pos = find(text, static_cast<size_t>(start));
    return pos == npos ? -1 : static_cast<int>(pos);
}

inline int CString::ReverseFind(char c) const
{
    size_t pos = rfind(c);
    return pos == npos ? -1 : static_cast<int>(pos);
}

inline CString& CString::MakeUpper()
{
    // toupper is defined only for EOF and unsigned char values; a byte above 127 may be negative
    // as a plain char, hence the inner cast.
    for (char& c : *this)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return *this;
}

inline CString& CString::MakeLower()
{
    for (char& c : *this)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return *this;
}

inline int CString::CompareNoCase(const char* other) const
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(other);
    // No length is needed, because the NUL takes part in the comparison: "ab" against "ABC"
    // reaches 0 against 'c' and gives -1. An embedded NUL ends the comparison too.
    for (;; ++a, ++b) {
        int ca = std::tolower(*a);
        int cb = std::tolower(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}
