/*
 * Reduces the nine print operations to single laid-out lines for OutputLine. The formatId forms
 * load a format in PrintResource, which joins the printf forms in PrintFormat; the formatted text
 * then meets the CString forms in PrintText, which splits it at line ends and expands tabs. The
 * tab functions and SetLeftMargin change state that is read as each line is laid out, so they
 * affect later lines only.
 */
#include "print/LinePrinter.h"

#include "data/StringTable.h"
#include "data/Utf8.h"

#include <algorithm>

// Needs pos < text.size(), and moves pos by at least one byte, which is what ends the loops of its
// callers.
char32_t CLinePrinter::NextChar(std::string_view text, size_t& pos)
{
    const size_t length = Utf8::SequenceLength(text, pos);
    const unsigned char lead = static_cast<unsigned char>(text[pos]);
    if (length <= 1) {
        ++pos;
        return lead; // ASCII, or a byte that is not UTF-8: Latin-1
    }
    // The mask keeps the payload bits of the lead byte and each further byte adds six. For C3 A9
    // the length is 2, the mask 0xFF >> 3 = 0x1F, the lead gives 3, and (3 << 6) | 0x29 = 0xE9.
    char32_t code = lead & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    pos += length;
    return code;
}

int CLinePrinter::TextColumns(std::string_view text)
{
    int columns = 0;
    for (size_t pos = 0; pos < text.size();) {
        NextChar(text, pos);
        ++columns;
    }
    return columns;
}

// The result is greater than column, so a tab yields at least one blank. Without stops, column 8
// gives 9 and column 9 gives 18; with stops 5 and 12, column 5 gives 12 and column 12 gives 13.
int CLinePrinter::NextTabStop(int column) const
{
    if (m_tabs.empty())
        return (column / DefaultTabWidth + 1) * DefaultTabWidth;
    auto stop = std::upper_bound(m_tabs.begin(), m_tabs.end(), column);
    return stop == m_tabs.end() ? column + 1 : *stop;
}

// With the default stops "ab\tc" becomes "ab", seven blanks and "c" at column 9. The column counts
// characters, not bytes, so a two-byte letter before a tab does not shift the field after it.
CString CLinePrinter::ExpandTabs(std::string_view line) const
{
    CString out;
    out.reserve(line.size());
    int column = 0;
    for (size_t pos = 0; pos < line.size();) {
        const size_t start = pos;
        const char32_t c = NextChar(line, pos);
        if (c == U'\t') {
            const int stop = NextTabStop(column);
            out.append(static_cast<size_t>(stop - column), ' ');
            column = stop;
        } else {
            // The original bytes are copied, not the decoded character; a byte that is not UTF-8
            // passes through unchanged.
            out.append(line.substr(start, pos - start));
            ++column;
        }
    }
    return out;
}

int CLinePrinter::PrintText(int indent, std::string_view text, LineStyle style)
{
    // Each value is clamped on its own, so a negative indent cannot eat into the margin.
    const int column = std::max(0, m_leftMargin) + std::max(0, indent);
    int result = 1;
    size_t begin = 0;
    // The test stands at the end so that an empty text still prints one empty line. For "a\n\nb"
    // the passes print "a", "" and "b"; for "a\n" begin reaches 2, the size of the text, and the
    // loop stops after one line.
    do {
        size_t end = text.find('\n', begin);
        const bool last = end == std::string_view::npos;
        if (last)
            end = text.size();
        std::string_view line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A failed line does not stop the loop: the remaining lines are still tried, and the
        // result stays 0.
        if (!OutputLine(column, ExpandTabs(line), style))
            result = 0;
        begin = end + 1;
        // A text ending in "\n" has no further line after it.
        if (last || begin >= text.size())
            break;
    } while (true);
    return result;
}

int CLinePrinter::PrintFormat(int indent, const char* format, va_list args, LineStyle style)
{
    if (!format)
        return 0;
    CString text;
    // Formatting comes before splitting, so a line end inside a string argument starts a new line
    // as well.
    text.FormatV(format, args);
    return PrintText(indent, text, style);
}

// The loaded string is used as a printf format, so args must match the conversions in the string
// table's text.
int CLinePrinter::PrintResource(int indent, unsigned formatId, va_list args, LineStyle style)
{
    const CString format = QuelLoadString(formatId);
    if (format.IsEmpty())
        return 0; // an unknown string number is a fault of the caller, not an empty line
    return PrintFormat(indent, format.c_str(), args, style);
}

// Forms the whole body of a variadic function: it declares args and result and returns, so it can
// be used once per function. The call is evaluated between va_start and va_end because args is
// valid only there; last must be the function's last named parameter.
#define QUEL_PRINT_VARIADIC(call, last)                                                                                \
    va_list args;                                                                                                      \
    va_start(args, last);                                                                                              \
    const int result = call;                                                                                           \
    va_end(args);                                                                                                      \
    return result

int CLinePrinter::PrintLine(int indent, unsigned formatId, ...)
{
    QUEL_PRINT_VARIADIC(PrintResource(indent, formatId, args, LineStyle::Normal), formatId);
}

int CLinePrinter::PrintLine(int indent, const char* format, ...)
{
    QUEL_PRINT_VARIADIC(PrintFormat(indent, format, args, LineStyle::Normal), format);
}

int CLinePrinter::PrintLine(int indent, const CString& text)
{
    return PrintText(indent, text, LineStyle::Normal);
}

int CLinePrinter::PrintBoldLine(int indent, unsigned formatId, ...)
{
    QUEL_PRINT_VARIADIC(PrintResource(indent, formatId, args, LineStyle::Bold), formatId);
}

int CLinePrinter::PrintBoldLine(int indent, const char* format, ...)
{
    QUEL_PRINT_VARIADIC(PrintFormat(indent, format, args, LineStyle::Bold), format);
}

int CLinePrinter::PrintBoldLine(int indent, const CString& text)
{
    return PrintText(indent, text, LineStyle::Bold);
}

int CLinePrinter::PrintUnderLine(int indent, unsigned formatId, ...)
{
    QUEL_PRINT_VARIADIC(PrintResource(indent, formatId, args, LineStyle::Underlined), formatId);
}

int CLinePrinter::PrintUnderLine(int indent, const char* format, ...)
{
    QUEL_PRINT_VARIADIC(PrintFormat(indent, format, args, LineStyle::Underlined), format);
}

int CLinePrinter::PrintUnderLine(int indent, const CString& text)
{
    return PrintText(indent, text, LineStyle::Underlined);
}

#undef QUEL_PRINT_VARIADIC

void CLinePrinter::RemoveAllTabs()
{
    m_tabs.clear();
}

int CLinePrinter::AddTab(int position)
{
    if (position < 1)
        return 0;
    // Inserting at the lower bound keeps m_tabs ascending and free of duplicates, which the binary
    // searches in NextTabStop and RemoveTab depend on.
    auto at = std::lower_bound(m_tabs.begin(), m_tabs.end(), position);
    if (at == m_tabs.end() || *at != position)
        m_tabs.insert(at, position);
    return 1;
}

// A bad position does not stop the rest: for 5, 0, 12 the stops 5 and 12 are added and the result
// is 0. A count of 0 or less adds nothing and returns 1, even with a null pointer.
int CLinePrinter::AddTabs(int* positions, int count)
{
    if (count > 0 && !positions)
        return 0;
    int result = 1;
    for (int i = 0; i < count; ++i)
        result &= AddTab(positions[i]);
    return result;
}

int CLinePrinter::RemoveTab(int position)
{
    auto at = std::lower_bound(m_tabs.begin(), m_tabs.end(), position);
    if (at == m_tabs.end() || *at != position)
        return 0;
    m_tabs.erase(at);
    return 1;
}

void CLinePrinter::SetLeftMargin(int characters)
{
    m_leftMargin = std::max(0, characters);
}
