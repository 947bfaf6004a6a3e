/*
 * Turns the store commands' arguments into an open results store and a list filter. The two option
 * readers look at args[i] and, when the option is theirs, move i on to its value, so a caller can
 * offer them one argument after another. The store text gathered that way goes to OrvOpenStore,
 * which settles the location and, on failure, the exit code. Errors are printed here, so a caller
 * only has to stop.
 */
#include "orvtool/StoreArguments.h"

#include "orvtool/OrvTool.h"
#include "store/StoreTime.h"

#include <cstdlib>

bool OrvTakeStoreOption(const std::vector<std::string>& args, size_t& i, std::string& store, bool& usageError)
{
    if (args[i] != "--store")
        return false;
    // A store text that is already filled means a second --store, which is refused rather than
    // letting the last one win.
    if (i + 1 >= args.size() || !store.empty()) {
        OrvError("--store takes one store (a directory, a store file or postgresql:CONNINFO)");
        usageError = true;
        return true;
    }
    store = args[++i];
    return true;
}

std::unique_ptr<CResultsStore> OrvOpenStore(
    const char* command, const std::string& text, const std::string& fallbackDirectory, bool create, int& exitCode)
{
    std::string name = text;
    if (name.empty()) {
        const char* variable = std::getenv(kOrvStoreVariable);
        if (variable && *variable)
            name = variable;
    }
    StoreLocation where;
    std::string message;
    // The order of precedence is the --store text, then the environment variable, then the
    // fallback directory. An empty variable counts as not set.
    if (name.empty()) {
        if (fallbackDirectory.empty()) {
            OrvError("%s: name the results store with --store (or %s)", command, kOrvStoreVariable);
            exitCode = OrvUsage;
            return nullptr;
        }
        where = StoreInDirectory(fallbackDirectory);
    } else if (!StoreParseLocation(name, where, message)) {
        OrvError("%s: %s", command, OrvPrintable(message).c_str());
        exitCode = OrvUsage;
        return nullptr;
    }
    // A name that cannot be parsed is a usage error, while a store that will not open is a
    // failure. On success exitCode is left untouched.
    std::unique_ptr<CResultsStore> store = StoreOpen(where, create, message);
    if (!store) {
        OrvError("%s: %s", command, OrvPrintable(message).c_str());
        exitCode = OrvFailed;
    }
    return store;
}

bool OrvTakeFilterOption(const std::vector<std::string>& args, size_t& i, StoreFilter& filter, bool& taken)
{
    const std::string& option = args[i];
    taken = option == "--compound" || option == "--from" || option == "--to" || option == "--instrument"
        || option == "--tag" || option == "--status";
    // True with taken false means the option belongs to someone else; false is returned only after
    // an error has been printed.
    if (!taken)
        return true;
    if (i + 1 >= args.size()) {
        OrvError("%s needs a value", option.c_str());
        return false;
    }
    const std::string& value = args[++i];
    if (option == "--compound") {
        filter.compound = value;
    } else if (option == "--from" || option == "--to") {
        int64_t at = 0;
        if (!StoreParseIso(value, option == "--to", at)) {
            OrvError("%s: \"%s\" is not a date (YYYY-MM-DD, YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS)", option.c_str(),
                OrvPrintable(value).c_str());
            return false;
        }
        (option == "--from" ? filter.from : filter.to) = at;
    } else if (option == "--instrument") {
        // Instruments and tags add up when repeated, while a repeated compound, date or status
        // replaces the earlier one.
        filter.instruments.push_back(value);
    } else if (option == "--tag") {
        filter.tags.push_back(value);
    } else {
        filter.status = StoreStatusFromText(value);
        if (filter.status < 0) {
            OrvError("--status: \"%s\" is none of Sample, Cal, Syringe, ALARM", OrvPrintable(value).c_str());
            return false;
        }
    }
    return true;
}

std::string OrvColumnLetter(int column)
{
    return column >= 0 && column <= 2 ? std::string(1, static_cast<char>('A' + column)) : std::string("?");
}

const char* OrvDetectorName(int detector)
{
    return detector == 1 ? "PID" : "ECD";
}
