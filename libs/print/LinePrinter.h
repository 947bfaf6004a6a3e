#pragma once
// CLinePrinter: the line handling that every printer of this library shares.
// It turns the nine line operations into laid-out lines and hands each one to
// OutputLine of the concrete printer.
//
// Layout, in character columns:
// - Every line starts at the left margin plus the operation's indent
//   (negative values count as 0).
// - A "\n" ends a line. Each line operation prints at least one line; a final
//   "\n" ends the last line without adding an empty one, so "abc" and "abc\n"
//   both print one line and "\n" prints one empty line. A "\r" just before a
//   "\n" (or at the end of the text) is dropped.
// - Tab stops are measured from the start of the line's text (its indent
//   position), so a tabbed table keeps its shape at any indent. A tab moves to
//   the first stop after the current column, filling with blanks. With no stops
//   set the stops lie every 9 columns (9, 18, 27, ...): the report labels of up
//   to 8 characters and the 7- and 8-character number fields of the peak table
//   then line up under their headers. With stops set, a tab at or past the last
//   stop becomes one blank, so neighbouring fields never run together.
// - Characters are counted as UTF-8 characters where the bytes form valid UTF-8,
//   otherwise one byte per column (text written by older Windows programs).
//
// The format forms take printf arguments; the formatId forms take their format
// from the string table (QuelLoadString); the CString forms print their text as
// it is, never as a format. A line operation returns 1 when its lines were
// printed and 0 otherwise (no job open, a null format, a formatId without text).

#include "data/Printer.h"
#include "quelio/CString.h"

#include <cstdarg>
#include <string_view>
#include <vector>

class CLinePrinter : public CPrinter
{
public:
    enum class LineStyle { Normal, Bold, Underlined };

    int PrintLine(int indent, unsigned formatId, ...) override;
    int PrintLine(int indent, const char* format, ...) override QUEL_PRINTF(3, 4);
    int PrintLine(int indent, const CString& text) override;
    int PrintBoldLine(int indent, unsigned formatId, ...) override;
    int PrintBoldLine(int indent, const char* format, ...) override QUEL_PRINTF(3, 4);
    int PrintBoldLine(int indent, const CString& text) override;
    int PrintUnderLine(int indent, unsigned formatId, ...) override;
    int PrintUnderLine(int indent, const char* format, ...) override QUEL_PRINTF(3, 4);
    int PrintUnderLine(int indent, const CString& text) override;

    void RemoveAllTabs() override;
    // Adds a stop at position (columns from the line's text start, > 0); 0 for
    // a position below 1. Adding an existing stop changes nothing and returns 1.
    int AddTab(int position) override;
    // Adds count stops; 1 when all were added.
    int AddTabs(int* positions, int count) override;
    // Removes the stop at position; 0 when there is none.
    int RemoveTab(int position) override;
    void SetLeftMargin(int characters) override;

    int GetLeftMargin() const { return m_leftMargin; }
    const std::vector<int>& GetTabs() const { return m_tabs; }

    // The text of one line with its tabs replaced by blanks.
    CString ExpandTabs(std::string_view line) const;

    // Columns taken by text (see the counting rule above).
    static int TextColumns(std::string_view text);
    // Decodes the character at pos (a valid UTF-8 sequence, else one byte taken
    // as Latin-1), advances pos past it and returns its code point.
    static char32_t NextChar(std::string_view text, size_t& pos);

    static constexpr int DefaultTabWidth = 9; // columns
    static constexpr int MaxBlankLines = 1000; // lines; BlankLines caps larger requests

protected:
    // Prints one laid-out line: text starts at column (margin plus indent),
    // holds no "\n" and no tabs. Returns 1 on success.
    virtual int OutputLine(int column, const CString& text, LineStyle style) = 0;

private:
    int PrintText(int indent, std::string_view text, LineStyle style);
    int PrintFormat(int indent, const char* format, va_list args, LineStyle style);
    int PrintResource(int indent, unsigned formatId, va_list args, LineStyle style);
    int NextTabStop(int column) const;

    int m_leftMargin = 0; // characters
    std::vector<int> m_tabs; // columns from the line's text start, ascending
};
