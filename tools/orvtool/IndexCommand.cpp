// orvtool index DIR... [--store STORE] [--verify] [--accept-changed]: builds
// or repairs the results store from the analysis and TVOC files below the
// directories and reports what it added, found changed and found missing.

#include "orvtool/BatchFiles.h"
#include "orvtool/OrvTool.h"
#include "orvtool/StoreArguments.h"
#include "store/StoreIndexer.h"

#include <cstdio>
#include <filesystem>
#include <memory>

// Sorts the arguments into directories, a store choice and indexing options, opens the store, lets
// CStoreIndexer do the work and prints its report. Every directory is checked before the store is
// opened, so a mistyped path leaves the store alone. The report comes out even when indexing
// stopped with an error, ahead of the message that says so. Unreadable files make the exit status
// OrvFailed; changed or missing files alone leave it OrvOk.
int OrvIndex(const std::vector<std::string>& args)
{
    std::vector<std::string> directories;
    std::string storeText;
    StoreIndexOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        bool usageError = false;
        if (OrvTakeStoreOption(args, i, storeText, usageError)) {
            if (usageError)
                return OrvUsage;
        } else if (args[i] == "--verify") {
            options.verify = true;
        } else if (args[i] == "--accept-changed") {
            options.accept = true;
        } else if (args[i].rfind("--", 0) == 0) {
            // Matches "--" at position 0 only: "--x" is refused here, while "-x" is taken as a
            // directory name.
            OrvError("index: unknown option \"%s\"", OrvPrintable(args[i]).c_str());
            return OrvUsage;
        } else {
            directories.push_back(args[i]);
        }
    }
    if (directories.empty()) {
        OrvError("index: give the data directories to index (usage: orvtool index DIR... [--store STORE])");
        return OrvUsage;
    }
    for (const std::string& dir : directories) {
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) {
            OrvError("index: %s: not a directory", OrvPrintable(dir).c_str());
            return OrvFailed;
        }
    }
    int exitCode = OrvOk;
    std::unique_ptr<CResultsStore> store = OrvOpenStore("index", storeText, directories.front(), true, exitCode);
    if (!store)
        return exitCode;

    StoreIndexReport report;
    std::string message;
    bool ok;
    {
        // This scope ends the progress display before the report lines are printed. The callback
        // refers to progress, so options.progress must not be called once the block is left.
        std::unique_ptr<COrvProgress> progress;
        options.progress = [&progress](const std::string& path, size_t index, size_t count) {
            // The file count is first known in the callback, so the display is created at index 0,
            // which has to come first: progress is null until then.
            if (index == 0)
                progress = std::make_unique<COrvProgress>(count);
            progress->Step(path);
        };
        ok = CStoreIndexer(*store).Index(directories, options, report, message);
    }
    for (const auto& [path, reason] : report.failedFiles)
        OrvError("%s: %s", OrvPrintable(path).c_str(), OrvPrintable(reason).c_str());
    for (const std::string& path : report.changedFiles)
        std::printf("%s: %s\n", options.accept ? "changed, taken over" : "changed outside Orvane, flagged",
            OrvPrintable(path).c_str());
    for (const std::string& path : report.missingFiles)
        std::printf("missing: %s\n", OrvPrintable(path).c_str());
    std::printf("%d added, %d already stored, %d unchanged, %d changed, %d missing, %d unreadable (%s)\n", report.added,
        report.known, report.unchanged, report.changed, report.missing, report.failed,
        OrvPrintable(store->Describe()).c_str());
    if (!ok) {
        OrvError("index: the results store %s failed: %s (what was committed stays; run index again)",
            OrvPrintable(store->Describe()).c_str(), OrvPrintable(message).c_str());
        return OrvFailed;
    }
    return report.failed ? OrvFailed : OrvOk;
}
