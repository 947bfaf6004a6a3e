// orvtool export-edd DIR...|--store STORE [filters] [--out FILE]: the long
// electronic-deliverable table that laboratory information systems import,
// one row per identified compound per analysis (docs/results-store.md gives
// the columns), from the analysis files below the directories or from the
// results store.

#include "orvtool/BatchFiles.h"
#include "orvtool/OrvTool.h"
#include "orvtool/StoreArguments.h"
#include "store/StoreFileReader.h"
#include "store/StoreTime.h"

#include "data/Chromatogram.h"
#include "orvtool/AnalysisFile.h"
#include "quelio/AtomicFile.h"
#include "quelio/FileOps.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <tuple>

namespace {

// The ten names stand in the same order as the cells EddLine joins, so a column added or moved
// here has to be added or moved there too. The line end is not part of the text; OrvExportEdd
// appends it.
constexpr const char* kEddHeader = "sample_tag,analysis_datetime,instrument_serial,column,detector,compound,result,"
                                   "unit,qualifier,file_name";

// Orders rows by run time, then serial, file name and compound. Tag, column, detector and
// concentration are not compared, so two peaks of one compound in one file tie, and the stable
// sort keeps them in the order they were collected.
bool EarlierRow(const StoreCompoundPoint& a, const StoreCompoundPoint& b)
{
    return std::tie(a.runAt, a.serial, a.fileName, a.compound) < std::tie(b.runAt, b.serial, b.fileName, b.compound);
}

// The unit is fixed to ppm and the qualifier is left empty, hence the two commas after "ppm". Free
// text goes through OrvCsvCell, while the column letter and detector name are added as they come.
std::string EddLine(const StoreCompoundPoint& p)
{
    return OrvCsvCell(p.tag) + "," + StoreIsoText(p.runAt) + "," + OrvCsvCell(p.serial) + ","
        + OrvColumnLetter(p.column) + "," + OrvDetectorName(p.detector) + "," + OrvCsvCell(p.compound) + ","
        + OrvFloat(static_cast<float>(p.concentration)) + ",ppm,," + OrvCsvCell(p.fileName) + "\r\n";
}

} // namespace

int OrvExportEdd(const std::vector<std::string>& args)
{
    std::string storeText;
    bool fromStore = false;
    std::string out;
    StoreFilter filter;
    std::vector<std::string> names;
    for (size_t i = 0; i < args.size(); ++i) {
        bool usageError = false;
        bool taken = false;
        // An argument after "--store" is taken as the store unless it starts with "--", so
        // "--store data" names a store and leaves no directory behind.
        if (args[i] == "--store") {
            fromStore = true;
            // "--store" alone names the store by the environment.
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0)
                storeText = args[++i];
        } else if (args[i] == "--out") {
            if (i + 1 >= args.size()) {
                OrvError("export-edd: --out needs a file");
                return OrvUsage;
            }
            // Whatever follows is the file name, even text starting with "--".
            out = args[++i];
        } else if (!OrvTakeFilterOption(args, i, filter, taken)) {
            // The filter parser has to run before the test for unknown options, or its own options
            // would be refused there. It returns false for a bad filter; otherwise "taken" says
            // whether the argument was one of its options, and the empty branch below keeps those
            // out of the directory names.
            return OrvUsage;
        } else if (taken) {
        } else if (args[i].rfind("--", 0) == 0) {
            OrvError("export-edd: unknown option \"%s\"", OrvPrintable(args[i]).c_str());
            return OrvUsage;
        } else {
            names.push_back(args[i]);
        }
        (void)usageError;
    }
    // True in both wrong cases: store and directories together (true == true), or neither (false
    // == false).
    if (fromStore == !names.empty()) {
        OrvError("export-edd: give either directories or --store (usage: orvtool export-edd DIR...|--store STORE)");
        return OrvUsage;
    }

    int exitCode = OrvOk;
    std::vector<StoreCompoundPoint> points;
    if (fromStore) {
        // A null store means that opening failed, and exitCode then holds the status to return.
        std::unique_ptr<CResultsStore> store = OrvOpenStore("export-edd", storeText, std::string(), false, exitCode);
        if (!store)
            return exitCode;
        if (!store->CompoundHistory(filter, points)) {
            OrvError("export-edd: %s", OrvPrintable(store->Error()).c_str());
            return OrvFailed;
        }
    } else {
        int failed = 0;
        const std::vector<std::string> files = OrvCollectAnalyses(names, failed);
        COrvProgress progress(files.size());
        for (const std::string& file : files) {
            progress.Step(file);
            CChromatogram analysis;
            if (OrvLoadAnalysis(CString(file), analysis) != OrvOk) {
                ++failed;
                continue;
            }
            const StoredAnalysis a = StoreAnalysisOf(analysis);
            for (const StoredCompound& c : a.compounds) {
                StoreCompoundPoint p;
                p.runAt = a.runAt;
                p.serial = a.file.serial;
                p.tag = a.tag;
                p.fileName = StoreFileNameOf(file);
                p.column = a.column;
                p.detector = a.detector;
                p.compound = c.name;
                p.concentration = c.concentration;
                p.peakStatus = c.status;
                p.analysisStatus = a.status;
                // The store gets the filter as part of its query; files read from directories have
                // to be tested here. An empty list or compound and a negative status mean no
                // restriction, and both ends of the time range are included.
                const bool selected = (filter.compound.empty() || filter.compound == p.compound)
                    && p.runAt >= filter.from && p.runAt <= filter.to
                    && (filter.instruments.empty()
                        || std::count(filter.instruments.begin(), filter.instruments.end(), p.serial))
                    && (filter.tags.empty() || std::count(filter.tags.begin(), filter.tags.end(), p.tag))
                    && (filter.status < 0 || filter.status == p.analysisStatus);
                if (selected)
                    points.push_back(std::move(p));
            }
        }
        // Unreadable files only change the exit status; the rows of the others are still sorted
        // and written.
        if (failed)
            exitCode = OrvFailed;
    }
    std::stable_sort(points.begin(), points.end(), EarlierRow);

    std::string text = std::string(kEddHeader) + "\r\n";
    for (const StoreCompoundPoint& p : points)
        text += EddLine(p);
    if (out.empty()) {
        // The flush forces buffered text out, so a write error such as a full disk shows up here
        // and not after the status has been decided.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
            OrvError("export-edd: cannot write the table: %s", std::strerror(errno));
            return OrvFailed;
        }
        return exitCode;
    }
    // Replaced whole or not at all.
    CAtomicFile file;
    // The chain stops at the first failure, so Commit is not reached after an incomplete Write.
    if (!file.Open(out.c_str()) || !file.Write(text.data(), text.size()) || !file.Commit()) {
        OrvError(
            "export-edd: cannot write %s: %s", OrvPrintable(out).c_str(), QuelFileErrorText(file.GetError()).c_str());
        return OrvFailed;
    }
    return exitCode;
}
