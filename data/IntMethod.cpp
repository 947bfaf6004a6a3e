/*
 * Compares, stores, reads back and prints the parameters of peak integration. ArchiveOut and
 * ArchiveIn form a pair that must keep the same fields in the same order, because reading goes by
 * position. Both threshold sets are archived whatever the mode, while Print shows just the set
 * that the mode selects. Numbers that are not finite are kept out on reading and can be listed by
 * name at any time.
 */
#include "data/IntMethod.h"

#include "data/Printer.h"
#include "quelio/QuelArchive.h"

#include <cmath>
#include <utility>

bool CIntMethod::operator==(const CIntMethod& o) const
{
    // m_refusedFields is left out, as it tells about the last read and not about the parameters. A
    // threshold holding NaN makes a method unequal even to itself.
    return m_filterLevel == o.m_filterLevel && m_mode == o.m_mode && m_manualSlopeUp == o.m_manualSlopeUp
        && m_manualSlopeDown == o.m_manualSlopeDown && m_manualMinHeight == o.m_manualMinHeight
        && m_autoSlopeUp == o.m_autoSlopeUp && m_autoSlopeDown == o.m_autoSlopeDown
        && m_autoMinHeight == o.m_autoMinHeight && m_minArea == o.m_minArea && m_intDelay == o.m_intDelay;
}

unsigned char CIntMethod::SetMode(unsigned char mode)
{
    // Kept before the change because the toggle overwrites it; a caller can restore the mode by
    // passing the returned value back.
    unsigned char previous = m_mode;
    if (mode == 0 || mode == 1)
        m_mode = mode;
    else if (mode == 2)
        m_mode = m_mode == 0 ? 1 : 0;
    return previous;
}

CString CIntMethod::NonFiniteFields() const
{
    // The names are the labels that ArchiveOut writes, so a message built from them matches the
    // archived text.
    const std::pair<const char*, float> fields[] = { { "MinArea", m_minArea }, { "MinHeight", m_manualMinHeight },
        { "SlopeUp", m_manualSlopeUp }, { "SlopeDown", m_manualSlopeDown }, { "MinHeightAuto", m_autoMinHeight },
        { "SlopeUpAuto", m_autoSlopeUp }, { "SlopeDownAuto", m_autoSlopeDown } };
    CString names;
    for (const auto& [name, value] : fields)
        if (!std::isfinite(value))
            names += (names.empty() ? "" : ", ") + CString(name);
    return names;
}

void CIntMethod::ArchiveOut(CQuelArchive& ar) const
{
    ar << "FilterLevel" << m_filterLevel << "\r\n";
    // The mode travels as a word, and a mode other than 1 is written as Manual.
    ar << "Integration" << (m_mode == 1 ? "Automatic" : "Manual") << "\r\n";
    ar << "MinArea" << m_minArea << "\r\n";
    ar << "MinHeight" << m_manualMinHeight << "\r\n";
    ar << "SlopeUp" << m_manualSlopeUp << "\r\n";
    ar << "SlopeDown" << m_manualSlopeDown << "\r\n";
    ar << "MinHeightAuto" << m_autoMinHeight << "\r\n";
    ar << "SlopeUpAuto" << m_autoSlopeUp << "\r\n";
    ar << "SlopeDownAuto" << m_autoSlopeDown << "\r\n";
    ar << "IntegrationDelay" << m_intDelay << "\r\n";
}

void CIntMethod::ArchiveIn(CQuelArchive& ar)
{
    CString label;
    CString mode;
    // Each label is read only to step past it and is not compared with the expected name.
    ar >> label >> m_filterLevel >> "\r\n";
    ar >> label >> mode >> "\r\n";
    // A word other than exactly "Automatic" selects manual mode.
    m_mode = mode == "Automatic" ? 1 : 0;
    // A value that is not a finite number (nan, inf) is refused: the field
    // keeps the value it had, and is named in GetRefusedFields.
    m_refusedFields.clear();
    auto read = [&](const char* field, float& into) {
        float value = into;
        // The whole line is consumed before the value is judged, so a refused value does not shift
        // the fields after it.
        ar >> label >> value >> "\r\n";
        if (std::isfinite(value)) {
            into = value;
            return;
        }
        // The separator goes in only after a first name: refusing MinArea and SlopeUp gives
        // "MinArea, SlopeUp".
        m_refusedFields += m_refusedFields.empty() ? "" : ", ";
        m_refusedFields += field;
    };
    read("MinArea", m_minArea);
    read("MinHeight", m_manualMinHeight);
    read("SlopeUp", m_manualSlopeUp);
    read("SlopeDown", m_manualSlopeDown);
    read("MinHeightAuto", m_autoMinHeight);
    read("SlopeUpAuto", m_autoSlopeUp);
    read("SlopeDownAuto", m_autoSlopeDown);
    ar >> label >> m_intDelay >> "\r\n";
}

void CIntMethod::Print(CPrinter& printer) const
{
    // Treats a nonzero mode as automatic, which agrees with the accessors' test for 1 because
    // SetMode and ArchiveIn store only 0 or 1.
    bool automatic = m_mode != 0;
    float slopeUp = automatic ? m_autoSlopeUp : m_manualSlopeUp;
    float slopeDown = automatic ? m_autoSlopeDown : m_manualSlopeDown;
    float minHeight = automatic ? m_autoMinHeight : m_manualMinHeight;
    printer.PrintBoldLine(0, "INTEGRATION METHOD:\n");
    printer.PrintLine(5, automatic ? "Automatic Integration\n" : "Manual Integration\n");
    printer.PrintLine(5, "SlopeUp     \t%-6.1f mV/S\n", static_cast<double>(slopeUp));
    printer.PrintLine(5, "SlopeDown   \t%-6.1f mV/S\n", static_cast<double>(slopeDown));
    printer.PrintLine(5, "Min Height  \t%-6.1f mV\n", static_cast<double>(minHeight));
    printer.PrintLine(5, "Min Area    \t%-6.1f mVS\n", static_cast<double>(m_minArea));
    // Stored levels 0 to 3 are printed as 1 to 4, the numbering the user sees in the dialog.
    printer.PrintLine(5, "FilterLevel\t%-i\n", m_filterLevel + 1);
    printer.PrintLine(5, "Delay    \t%-i Sec\n", m_intDelay);
    printer.BlankLines(0.5f);
}
