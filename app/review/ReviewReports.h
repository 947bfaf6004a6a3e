#pragma once
// The review reports' titles and lines, printed through any CPrinter: the
// log report (one line per listed file) and the compound report (one line per
// history row). The analysis report's lines are the analysis's own report
// pieces; its title is made here.

#include "review/CompoundHistoryRow.h"
#include "review/LogListEntry.h"

#include <vector>

class CChromatogram;
class CPrinter;

namespace ReviewReports {

constexpr int kIndent = 5;
constexpr const char* kLogHeader
    = "Date and Time    Tag       Instrument Col Det Assay            Peaks Status        ";
constexpr const char* kCompoundHeader
    = "Date and Time        Tag       Conc    Height    Area    Col Det   Status       ";

// "Orvane Analysis Report " and, when the analysis has a file name, " - " and
// its name after the last separator.
CString AnalysisTitle(const CChromatogram& analysis);
inline CString LogTitle()
{
    return "Orvane Log Report";
}
inline CString CompoundTitle(const CString& compound)
{
    return "Orvane Compound Report - " + compound;
}

// The body of the log report after the first page began: a blank line, the
// underlined header, then per entry the cell texts of columns 1 to 9 each
// followed by a blank, and for an ALARM analysis the line naming its alarm
// compound. Unread entries are read here (quietly when report is false).
void PrintLog(CPrinter& printer, std::vector<LogListEntry>& entries, bool report = true);
// The body of the compound report: a blank line, the header, one line per row.
void PrintCompound(CPrinter& printer, const std::vector<CompoundHistoryRow>& rows);

} // namespace ReviewReports
