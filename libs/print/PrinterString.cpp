#include "print/PrinterString.h"

#include <algorithm>
#include <cmath>

int CPrinterString::OutputLine(int column, const CString& text, LineStyle style)
{
    m_text.append(static_cast<size_t>(column), ' ');
    m_text += text;
    m_text += '\n';
    if (style == LineStyle::Underlined && !text.IsEmpty()) {
        m_text.append(static_cast<size_t>(column), ' ');
        m_text.append(static_cast<size_t>(TextColumns(text)), '-');
        m_text += '\n';
    }
    return 1;
}

int CPrinterString::BlankLines(float lines)
{
    // Small tolerance so that 1.0000001 from arithmetic stays one line; no
    // report asks for more than a few lines, so a wild value is capped.
    const float wanted = std::min(lines, static_cast<float>(MaxBlankLines));
    const int count = wanted > 0.0f ? static_cast<int>(std::ceil(wanted - 1e-4f)) : 0;
    m_text.append(static_cast<size_t>(count), '\n');
    return 1;
}
