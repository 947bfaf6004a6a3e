/*
 * Reads the selected analyses from disk to list their compounds and to collect the rows of one
 * compound. Both passes open each selected file anew and keep no analysis: what a row needs is
 * copied into it. Sorting yields a list of indexes and leaves the rows where they are, so callers
 * map a display position through that order.
 */
#include "review/CompoundHistory.h"

#include "data/Chromatogram.h"
#include "quelio/ArchiveFile.h"
#include "review/LogListing.h"

#include <algorithm>
#include <numeric>

namespace {

// Loads the header and peaks quietly: the file list already shows a file
// that cannot be read.
bool LoadPeaks(const CString& path, CChromatogram& analysis)
{
    CArchiveFile file;
    if (!file.Open(path.c_str(), CArchiveFile::modeRead))
        return false;
    // Only a result of 1 counts as loaded; with any other the file adds neither names nor rows.
    return analysis.Load(file, 0) == 1;
}

bool LessNoCase(const CString& a, const CString& b)
{
    return a.CompareNoCase(b.c_str()) < 0;
}

} // namespace

bool CompoundHistory::AddCompoundName(std::vector<CString>& names, const CString& name)
{
    CString upper = name;
    if (upper.MakeUpper() == "UNKNOWN")
        return false;
    // The test runs one way: with Benzene listed, Benz is skipped, but with Benz listed first,
    // Benzene is still added.
    for (const CString& listed : names)
        if (listed.Left(name.GetLength()).CompareNoCase(name.c_str()) == 0)
            return false;
    // Needs names to be sorted by LessNoCase already; the insertion keeps it so.
    names.insert(std::upper_bound(names.begin(), names.end(), name, LessNoCase), name);
    return true;
}

std::vector<CString> CompoundHistory::CompoundNames(const std::vector<LogListEntry>& entries)
{
    std::vector<CString> names;
    for (const LogListEntry& entry : entries) {
        if (entry.selected != 1)
            continue;
        CChromatogram analysis;
        if (!LoadPeaks(entry.path, analysis))
            continue;
        for (int i = 0; i < analysis.GetPeakCount(); ++i)
            AddCompoundName(names, analysis.PeakAt(i)->GetName());
    }
    return names;
}

std::vector<CompoundHistoryRow> CompoundHistory::Build(const std::vector<LogListEntry>& entries, const CString& name)
{
    std::vector<CompoundHistoryRow> rows;
    if (name.empty())
        return rows;
    for (const LogListEntry& entry : entries) {
        if (entry.selected != 1)
            continue;
        CChromatogram analysis;
        if (!LoadPeaks(entry.path, analysis))
            continue;
        for (int i = 0; i < analysis.GetPeakCount(); ++i) {
            const CPeak* peak = analysis.PeakAt(i);
            // Upper and lower case count here, unlike in AddCompoundName.
            if (peak->GetName() == name)
                rows.emplace_back(analysis, *peak);
        }
    }
    return rows;
}

std::vector<int> CompoundHistory::SortOrder(const std::vector<CompoundHistoryRow>& rows, int column)
{
    // Each cell text is formatted once, not at each comparison. The order is that of the
    // characters shown, not of the numbers.
    std::vector<CString> keys;
    keys.reserve(rows.size());
    for (const CompoundHistoryRow& row : rows)
        keys.push_back(row.GetColumnText(column));
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return keys[static_cast<size_t>(a)].CompareNoCase(keys[static_cast<size_t>(b)].c_str()) < 0;
    });
    return order;
}

int CompoundHistory::SaveHistoryFile(const CString& path, const std::vector<CompoundHistoryRow>& rows)
{
    CArchiveFile file;
    if (!file.Open(path.c_str(), CArchiveFile::modeCreate | CArchiveFile::modeWrite))
        return 0;
    // Lines follow the order of rows, not that of a sorted list.
    for (const CompoundHistoryRow& row : rows) {
        std::vector<CString> fields;
        for (int col = 0; col < CompoundHistoryRow::kColumnCount; ++col)
            fields.push_back(row.GetColumnText(col));
        CString line = LogListing::LogFileLine(fields);
        file.Write(line.data(), static_cast<unsigned>(line.size()));
    }
    return file.Close();
}
