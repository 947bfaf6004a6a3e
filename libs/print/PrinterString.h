#pragma once
// CPrinterString: a printer that prints into a text string, used to show a
// report as text.
//
// Each printed line is appended as its margin and indent in blanks, the line's
// text with tabs expanded to blanks (see LinePrinter.h), and "\n". Trailing
// blanks of the text are kept. Bold lines are plain text. An underlined line is
// followed by a rule of '-' under the whole text as printed, from its first to
// its last column (trailing blanks included, as a printed underline would
// cover them); an empty underlined line gets no rule. BlankLines appends whole
// empty lines, rounding a fraction up (0.5 and 1.0 give one, 1.5 and 2.0 two).

#include "print/LinePrinter.h"

class CPrinterString : public CLinePrinter
{
public:
    CPrinterString() = default;
    ~CPrinterString() override = default;

    // The text printed so far.
    CString GetPrintString() const { return m_text; }
    void ClearPrintString() { m_text.Empty(); }

    int BlankLines(float lines) override;

protected:
    int OutputLine(int column, const CString& text, LineStyle style) override;

private:
    CString m_text;
};
