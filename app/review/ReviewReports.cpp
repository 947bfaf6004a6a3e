#include "review/ReviewReports.h"

#include "data/Chromatogram.h"
#include "data/Printer.h"

namespace ReviewReports {

CString AnalysisTitle(const CChromatogram& analysis)
{
    CString title = "Orvane Analysis Report ";
    if (!analysis.GetFileName().empty())
        title += " - " + ReviewFileName(analysis.GetFileName());
    return title;
}

void PrintLog(CPrinter& printer, std::vector<LogListEntry>& entries, bool report)
{
    printer.BlankLines(1.0f);
    printer.PrintUnderLine(kIndent, CString(kLogHeader));
    for (LogListEntry& entry : entries) {
        CString line;
        for (int col = 1; col < LogListEntry::kColumnCount; ++col)
            line += entry.GetColumnText(col, report) + " ";
        line += "\n";
        printer.PrintLine(kIndent, line);
        if (entry.status == LogListEntry::kStatusAlarm && !entry.IsVOC())
            printer.PrintLine(kIndent,
                QuelFormat("          *** The compound %s caused the ALARM *** \n", entry.alarmPeak.GetName().c_str()));
    }
}

void PrintCompound(CPrinter& printer, const std::vector<CompoundHistoryRow>& rows)
{
    printer.BlankLines(1.0f);
    printer.PrintUnderLine(kIndent, CString(kCompoundHeader));
    for (const CompoundHistoryRow& row : rows) {
        CString line;
        for (int col = 0; col < CompoundHistoryRow::kColumnCount; ++col)
            line += row.GetColumnText(col) + " ";
        line += "\n";
        printer.PrintLine(kIndent, line);
    }
}

} // namespace ReviewReports
