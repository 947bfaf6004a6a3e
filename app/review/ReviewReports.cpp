/*
 * Turns log entries and compound history rows into printed lines, each built by joining cell texts
 * with a blank after every cell. The page must already be started, since these functions neither
 * open nor end one. An empty list prints just the header.
 */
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
        // Starts at 1, so the list's column 0 is not printed.
        for (int col = 1; col < LogListEntry::kColumnCount; ++col) {
            // Fetched before IsVOC and IsBad are asked, because an unread entry is read on the way
            // to its text.
            CString cell = entry.GetColumnText(col, report);
            // Under "Tag" a TVOC reading's own tag; its concentration (the
            // list's TAG cell) gets a line of its own that names it.
            if (col == 3 && entry.IsVOC() && !entry.IsBad())
                cell = QuelFormat("%10s", entry.readingTag.c_str());
            // "%10s" pads a short tag on the left, so "A12" gets seven blanks before it; a longer
            // tag is not cut.
            line += cell + " ";
        }
        line += "\n";
        printer.PrintLine(kIndent, line);
        if (entry.IsVOC() && !entry.IsBad()) {
            // A copy, so that trimming leaves the entry's own tag as it was.
            CString concentration = entry.tag;
            printer.PrintLine(
                kIndent, QuelFormat("          TVOC concentration %s \n", concentration.TrimLeft().c_str()));
        }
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
