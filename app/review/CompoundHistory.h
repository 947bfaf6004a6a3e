#pragma once
// CompoundHistory: the compound page's logic without widgets: the compound
// names found in the selected analyses, and the history rows of one compound.

#include "review/CompoundHistoryRow.h"
#include "review/LogListEntry.h"

#include <vector>

class CompoundHistory
{
public:
    // The compound names of every peak of every entry whose selected flag is
    // 1, in entry and peak order, sorted without regard to case. Names that
    // read "UNKNOWN" in any case are skipped, and so is a name that an entry
    // already listed begins with (without regard to case). Unreadable files
    // contribute nothing.
    static std::vector<CString> CompoundNames(const std::vector<LogListEntry>& entries);
    // Adds name to the sorted list by the rule above; false when skipped.
    static bool AddCompoundName(std::vector<CString>& names, const CString& name);
    // One row per peak named exactly name (case-sensitive) in each selected
    // entry, in entry and peak order.
    static std::vector<CompoundHistoryRow> Build(const std::vector<LogListEntry>& entries, const CString& name);
    // Display order of rows sorted by the text of column without regard to
    // case (equal texts keep their order).
    static std::vector<int> SortOrder(const std::vector<CompoundHistoryRow>& rows, int column);
    // The history file: per row the nine cell texts, quoted as the log file's.
    // 1 written, 0 it could not be created.
    static int SaveHistoryFile(const CString& path, const std::vector<CompoundHistoryRow>& rows);
};
