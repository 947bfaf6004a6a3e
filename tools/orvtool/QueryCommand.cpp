// orvtool query [filters] [--tvoc] [--csv] [--store STORE]: the analyses of
// the results store, with --compound the history of that compound, or with
// --tvoc the TVOC readings, as a table or as CSV.

#include "orvtool/OrvTool.h"
#include "orvtool/StoreArguments.h"
#include "store/StoreTime.h"

#include <cstdio>

namespace {

// Reads the results store and prints one of three listings: compound history, TVOC readings or
// analyses. OrvQuery parses the whole command line before it opens the store, picks the listing
// from the filter and flags, and turns each record into a row of text cells. PrintTable then
// measures the columns, and PrintLine writes each row, either padded for a terminal or as CSV. A
// row's cells must stand in the order of its header.
const char* FileStateText(StoreFileState state)
{
    switch (state) {
    case StoreFileState::Changed:
        return "changed";
    case StoreFileState::Missing:
        return "missing";
    default:
        return "";
    }
}

// One line of a table or a CSV file from its cells.
void PrintLine(const std::vector<std::string>& cells, const std::vector<int>& widths, bool csv)
{
    // The line is built whole and written by length, so its bytes go out unchanged.
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (csv) {
            line += (i ? "," : "") + OrvCsvCell(cells[i]);
        } else {
            std::string cell = OrvPrintable(cells[i]);
            // The last cell is not padded, which avoids trailing spaces. A cell longer than its
            // width is never cut.
            if (i + 1 < cells.size() && static_cast<int>(cell.size()) < widths[i])
                cell.resize(static_cast<size_t>(widths[i]), ' ');
            line += (i ? "  " : "") + cell;
        }
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

void PrintTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows, bool csv)
{
    // One width per header cell, so no row may have more cells than the header. CSV output leaves
    // the widths at 0 and does not use them.
    std::vector<int> widths(header.size(), 0);
    if (!csv)
        for (const auto& row : std::vector<std::vector<std::string>> { header })
            for (size_t i = 0; i < row.size(); ++i)
                widths[i] = static_cast<int>(OrvPrintable(row[i]).size());
    // Widths are measured on the escaped text, because that is what is printed: a tab becomes "\t"
    // and takes two places.
    if (!csv)
        for (const auto& row : rows)
            for (size_t i = 0; i < row.size(); ++i)
                widths[i] = std::max(widths[i], static_cast<int>(OrvPrintable(row[i]).size()));
    PrintLine(header, widths, csv);
    for (const auto& row : rows)
        PrintLine(row, widths, csv);
}

} // namespace

int OrvQuery(const std::vector<std::string>& args)
{
    std::string storeText;
    StoreFilter filter;
    bool csv = false;
    bool tvoc = false;
    for (size_t i = 0; i < args.size(); ++i) {
        bool usageError = false;
        bool taken = false;
        if (OrvTakeStoreOption(args, i, storeText, usageError)) {
            if (usageError)
                return OrvUsage;
        } else if (!OrvTakeFilterOption(args, i, filter, taken)) {
            // A false return means a bad filter option; whether the argument was a filter at all
            // is told by taken.
            return OrvUsage;
        } else if (taken) {
        } else if (args[i] == "--csv") {
            csv = true;
        } else if (args[i] == "--tvoc") {
            tvoc = true;
        } else {
            OrvError("query: unknown argument \"%s\"", OrvPrintable(args[i]).c_str());
            return OrvUsage;
        }
    }
    // Checked after the loop, since the options may come in any order. A status below 0 means that
    // no status filter was given.
    if (tvoc && (!filter.compound.empty() || filter.status >= 0)) {
        OrvError("query: --tvoc lists TVOC readings, which have no compounds or analysis status");
        return OrvUsage;
    }
    int exitCode = OrvOk;
    // A null store means opening failed, and exitCode then holds what to return.
    std::unique_ptr<CResultsStore> store = OrvOpenStore("query", storeText, std::string(), false, exitCode);
    if (!store)
        return exitCode;

    std::vector<std::vector<std::string>> rows;
    // A compound filter alone selects this listing; together with --tvoc it was refused above, so
    // the order of the two branches does not matter.
    if (!filter.compound.empty()) {
        std::vector<StoreCompoundPoint> points;
        if (!store->CompoundHistory(filter, points)) {
            OrvError("query: %s", OrvPrintable(store->Error()).c_str());
            return OrvFailed;
        }
        for (const StoreCompoundPoint& p : points)
            rows.push_back({ StoreIsoText(p.runAt), p.serial, p.tag, OrvColumnLetter(p.column),
                OrvDetectorName(p.detector), p.compound, OrvFloat(static_cast<float>(p.concentration)),
                StoreStatusText(p.analysisStatus), p.fileName });
        PrintTable(
            { "Date/time", "Instrument", "Tag", "Column", "Detector", "Compound", "Conc (ppm)", "Status", "File" },
            rows, csv);
        return OrvOk;
    }
    if (tvoc) {
        std::vector<StoredTvoc> readings;
        if (!store->Tvocs(filter, readings)) {
            OrvError("query: %s", OrvPrintable(store->Error()).c_str());
            return OrvFailed;
        }
        for (const StoredTvoc& t : readings)
            rows.push_back({ StoreIsoText(t.runAt), t.file.serial, t.tag, OrvFloat(static_cast<float>(t.concentration)),
                OrvFloat(static_cast<float>(t.area)), std::to_string(t.status), FileStateText(t.file.state),
                t.file.path });
        PrintTable(
            { "Date/time", "Instrument", "Tag", "TVOC (ppm)", "Area", "Status", "File state", "File" }, rows, csv);
        return OrvOk;
    }
    // The listing when neither a compound nor --tvoc was asked for.
    std::vector<StoredAnalysis> analyses;
    if (!store->Analyses(filter, analyses)) {
        OrvError("query: %s", OrvPrintable(store->Error()).c_str());
        return OrvFailed;
    }
    for (const StoredAnalysis& a : analyses)
        rows.push_back(
            { StoreIsoText(a.runAt), a.file.serial, a.tag, OrvColumnLetter(a.column), OrvDetectorName(a.detector),
                a.assayName, StoreStatusText(a.status), FileStateText(a.file.state), a.file.path });
    PrintTable(
        { "Date/time", "Instrument", "Tag", "Column", "Detector", "Assay", "Status", "File state", "File" }, rows, csv);
    // Finding no records is not a failure: the header is printed alone and the exit code is still
    // OrvOk.
    return OrvOk;
}
