/*
 * Turns each print call into an entry of one list, in call order. The variadic forms format their
 * arguments through Record, the CString forms keep their text as given, and both end in Add;
 * blank-line requests join the same list without text. Margin changes are kept outside the list,
 * so their place among the lines is not recorded.
 */
#pragma once
// A printer that formats every line form and records what was printed, for
// tests of report pieces: each line with its kind and indent, blank-line
// requests and the left margin.

#include "data/Printer.h"
#include "data/StringTable.h"

#include <cstdarg>
#include <string>
#include <vector>

class RecordingPrinter : public CPrinter
{
public:
    enum class Kind { Plain, Bold, Underline, Blank };

    struct Entry
    {
        Kind kind;
        int indent;
        std::string text; // empty for Blank
        float lines; // Blank only
    };

    int PrintLine(int indent, unsigned formatId, ...) override
    {
        va_list args;
        va_start(args, formatId);
        // The c_str() pointer is used only within this statement, so even a temporary string lives
        // until the formatting is done.
        Record(Kind::Plain, indent, QuelLoadString(formatId).c_str(), args);
        va_end(args);
        return 1;
    }
    int PrintLine(int indent, const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        Record(Kind::Plain, indent, format, args);
        va_end(args);
        return 1;
    }
    // The text is no format here: a percent sign in it is recorded unchanged.
    int PrintLine(int indent, const CString& text) override { return Add(Kind::Plain, indent, text); }
    int PrintBoldLine(int indent, unsigned formatId, ...) override
    {
        va_list args;
        va_start(args, formatId);
        Record(Kind::Bold, indent, QuelLoadString(formatId).c_str(), args);
        va_end(args);
        return 1;
    }
    int PrintBoldLine(int indent, const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        Record(Kind::Bold, indent, format, args);
        va_end(args);
        return 1;
    }
    int PrintBoldLine(int indent, const CString& text) override { return Add(Kind::Bold, indent, text); }
    int PrintUnderLine(int indent, unsigned formatId, ...) override
    {
        va_list args;
        va_start(args, formatId);
        Record(Kind::Underline, indent, QuelLoadString(formatId).c_str(), args);
        va_end(args);
        return 1;
    }
    int PrintUnderLine(int indent, const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        Record(Kind::Underline, indent, format, args);
        va_end(args);
        return 1;
    }
    int PrintUnderLine(int indent, const CString& text) override { return Add(Kind::Underline, indent, text); }
    int BlankLines(float lines) override
    {
        // Indent 0 and the empty text are mere fillers; the count is a float, so half a line is
        // kept as 0.5.
        m_entries.push_back({ Kind::Blank, 0, std::string(), lines });
        return 1;
    }
    void SetLeftMargin(int characters) override
    {
        m_leftMargin = characters;
        ++m_marginCalls;
    }

    const std::vector<Entry>& Entries() const { return m_entries; }
    // The texts of the printed lines (not blank-line requests), in order.
    std::vector<std::string> Texts() const
    {
        // Filtering goes by kind, not by empty text, so a printed empty line still yields an empty
        // string.
        std::vector<std::string> texts;
        for (const Entry& e : m_entries)
            if (e.kind != Kind::Blank)
                texts.push_back(e.text);
        return texts;
    }
    int LeftMargin() const { return m_leftMargin; }
    int MarginCalls() const { return m_marginCalls; }
    // The margin and its call count survive this.
    void Clear() { m_entries.clear(); }

private:
    // Formatting uses up args, so the caller may only end the list afterwards, which it must do
    // itself.
    void Record(Kind kind, int indent, const char* format, va_list args)
    {
        CString text;
        text.FormatV(format, args);
        Add(kind, indent, text);
    }
    int Add(Kind kind, int indent, const CString& text)
    {
        m_entries.push_back({ kind, indent, text, 0.0f });
        return 1;
    }

    std::vector<Entry> m_entries;
    // Stays -1 until the first SetLeftMargin, then holds the latest value only.
    int m_leftMargin = -1;
    int m_marginCalls = 0;
};
