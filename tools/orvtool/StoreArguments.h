#pragma once
// What the orvtool store commands (index, query, export-edd) share: the
// --store option, the list filters and CSV cells.

#include "store/ResultsStore.h"
#include "store/StoreLocation.h"

#include <memory>
#include <string>
#include <vector>

// The environment variable that names the store when --store is not given.
constexpr const char* kOrvStoreVariable = "ORVANE_RESULTS_STORE";

// Reads "--store TEXT" at args[i] (advancing i); false when args[i] is not it.
// A second value or a missing one is a usage error (usageError set).
bool OrvTakeStoreOption(const std::vector<std::string>& args, size_t& i, std::string& store, bool& usageError);
// The store named by text, else by the environment, else fallback (may be
// empty: then it is a usage error, reported). Null after reporting why.
std::unique_ptr<CResultsStore> OrvOpenStore(
    const char* command, const std::string& text, const std::string& fallbackDirectory, bool create, int& exitCode);

// Filters as the options --compound --from --to --instrument --tag --status
// give them; false (reported) when a value is wrong.
bool OrvTakeFilterOption(const std::vector<std::string>& args, size_t& i, StoreFilter& filter, bool& taken);

// "A", "B", "C" for the columns 0 to 2, "?" otherwise.
std::string OrvColumnLetter(int column);
// "PID" for detector 1, "ECD" otherwise.
const char* OrvDetectorName(int detector);
