// orvtool history, restore and verify: the record kept beside each analysis
// (its versions and audit trail, docs/history.md).

#include "orvtool/OrvTool.h"

#include "orvtool/BatchFiles.h"

#include "history/AnalysisHistory.h"
#include "history/AnalysisSave.h"

#include "data/Chromatogram.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The trail fields printed on a line of their own under an entry's heading.
const char* const kShownFields[] = { "reason", "version", "restored-version", "before-sha256", "after-sha256",
    "file-sha256", "method-before", "method-after", "peaks-before", "peaks-after", "notes-before", "notes-after",
    "role-before", "role-after", "note", "error" };

void PrintEntry(const CAuditEntry& entry)
{
    const std::string state = entry.Get("state").empty() ? std::string() : " (" + entry.Get("state") + ")";
    // The temporary strings behind the c_str() calls live until the end of this whole call, so the
    // text for the user has to be built inside it and not kept as a pointer beforehand.
    std::printf("#%s %s%s %s (local %s) by %s%s\n", OrvPrintable(entry.Get("seq")).c_str(),
        OrvPrintable(entry.Get("action")).c_str(), state.c_str(), OrvPrintable(entry.Get("utc")).c_str(),
        OrvPrintable(entry.Get("local")).c_str(), OrvPrintable(entry.Get("system-user")).c_str(),
        entry.Get("user").empty() ? "" : (" (" + OrvPrintable(entry.Get("user")) + ")").c_str());
    for (const char* name : kShownFields) {
        if (!entry.Has(name))
            continue;
        // In a "done" entry this hides method-after, peaks-after, notes-after and role-after.
        // after-sha256 is still printed, because it starts with "after" and has no "-after" in it.
        if (std::string(name).find("-after") != std::string::npos && entry.Get("state") == "done")
            continue;
        // Notes that did not change are left out, both the before and the after line.
        if (std::string(name).compare(0, 6, "notes-") == 0 && entry.Get("notes-before") == entry.Get("notes-after"))
            continue;
        std::printf("    %s: %s\n", name, OrvPrintable(entry.Get(name)).c_str());
    }
}

// The switch has no default; a value outside the listed states falls through to "?".
const char* StateText(CHistoryCheck::State state)
{
    switch (state) {
    case CHistoryCheck::NotRecorded:
        return "not recorded";
    case CHistoryCheck::Intact:
        return "intact";
    case CHistoryCheck::ChangedOutside:
        return "changed outside Orvane";
    case CHistoryCheck::Deleted:
        return "deleted (kept in its history)";
    case CHistoryCheck::RemovedOutside:
        return "removed outside Orvane";
    }
    return "?";
}

// "--reason TEXT" and "--user NAME" out of args into change; "" or what is wrong.
std::string TakeWhoAndWhy(std::vector<std::string>& args, CHistoryChange& change, bool& hasReason)
{
    hasReason = false;
    // The index moves only past arguments that stay. After an erase the next argument has slipped
    // into the same place: from {"a", "--reason", "x", "3"}, index 1 finds "--reason", the pair
    // goes, and index 1 is then "3". Unknown options stay in args for the caller to judge.
    for (size_t i = 0; i < args.size();) {
        if (args[i] == "--reason" || args[i] == "--user") {
            // A missing text ends the parse at once, with any earlier pairs already removed from
            // args.
            if (i + 1 >= args.size())
                return args[i] + " takes a text";
            (args[i] == "--reason" ? change.reason : change.who.user) = args[i + 1];
            // Has to come before the erase, which puts another argument at this index. An option
            // given twice keeps its last text, and an empty reason still sets the flag.
            hasReason |= args[i] == "--reason";
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        } else {
            ++i;
        }
    }
    return std::string();
}

// "3", "v3", "v0003" or the version's file name.
int ParseVersion(const CAnalysisHistory& history, const std::string& text)
{
    // An exact file name wins over reading the text as a number.
    for (const CAnalysisVersion& version : history.ListVersions())
        if (text == version.name)
            return version.number;
    std::string digits = !text.empty() && (text[0] == 'v' || text[0] == 'V') ? text.substr(1) : text;
    // Six digits at most keep the value well inside the range of an int. "v0003" leaves "0003",
    // which atoi reads in base ten as 3. Whether a version of that number exists is not tested
    // here; the caller passes the number on to Restore.
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoi(digits.c_str());
}

} // namespace

// The same parser for callers that have no CHistoryChange. The flag for a given reason is dropped,
// so a missing reason and an empty one look alike to the caller; after a problem, reason and user
// hold what was read up to then.
std::string OrvTakeWhoAndWhy(std::vector<std::string>& args, std::string& reason, std::string& user)
{
    CHistoryChange change;
    bool hasReason = false;
    std::string problem = TakeWhoAndWhy(args, change, hasReason);
    reason = change.reason;
    user = change.who.user;
    return problem;
}

int OrvSaveAnalysisRecorded(CChromatogram& analysis, const std::string& path, const CAnalysisSummary* before,
    const char* action, const std::string& reason, const std::string& user)
{
    // lstat does not follow links, so a symbolic link counts as an existing file even when its
    // target is gone.
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return analysis.Save(path); // a new file: nothing to keep
    CAnalysisSummary old;
    // Without a summary from the caller, the old state is read from the file itself. This must
    // happen before the save, which puts the new analysis in its place. If the stored file does
    // not load, the summary stays at its defaults and the save still goes on.
    if (!before) {
        CChromatogram stored;
        if (stored.Load(path, 0) == 1)
            old = CAnalysisSummary::Of(stored);
    }
    std::string problem;
    // Of the person's details only the user name is filled in here.
    CHistoryChange change { action, reason, { {}, user }, {} };
    if (!QuelSaveAnalysisWithHistory(analysis, path, before ? *before : old, change, &problem)) {
        OrvError("%s", OrvPrintable(problem).c_str());
        return 0;
    }
    return 1;
}

int OrvHistory(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        OrvError("history needs one analysis file (see orvtool history --help)");
        return OrvUsage;
    }
    CAnalysisHistory history(args[0]);
    // The check is made once, before anything is printed; its state heads the report, and its
    // notes, problems and damage flag are used at the end.
    const CHistoryCheck check = history.Check();
    std::printf("File: %s\nState: %s\n", OrvPrintable(args[0]).c_str(), StateText(check.state));
    const std::vector<CAnalysisVersion> versions = history.ListVersions();
    std::printf("Versions: %zu\n", versions.size());
    for (const CAnalysisVersion& version : versions)
        std::printf("  %d  %s\n", version.number, OrvPrintable(version.path).c_str());
    CAuditTrailRead read;
    std::string problem;
    // A trail that cannot be read does not end the report: the entries that were obtained are
    // still listed, and the message kept in "problem" makes the command fail at the end.
    if (!history.ReadTrail(read, &problem))
        OrvError("%s", OrvPrintable(problem).c_str());
    std::printf("Trail: %zu entries\n", read.entries.size());
    for (const CAuditEntry& entry : read.entries)
        PrintEntry(entry);
    for (const std::string& note : check.notes)
        std::printf("Note: %s\n", OrvPrintable(note).c_str());
    for (const std::string& text : check.problems)
        OrvError("%s", OrvPrintable(text).c_str());
    // Notes do not affect the status, nor does the state alone: a file that was changed outside
    // counts as a failure here only if the check also sets damaged or the trail gave a problem.
    return check.damaged || !problem.empty() ? OrvFailed : OrvOk;
}

int OrvRestore(const std::vector<std::string>& given)
{
    std::vector<std::string> args = given;
    CHistoryChange change;
    change.action = "restore";
    bool hasReason = false;
    std::string problem = TakeWhoAndWhy(args, change, hasReason);
    // Each test runs only while no problem has been found, so the first one is reported, and
    // args[1] is read only once exactly two arguments are known to be left.
    if (problem.empty() && args.size() != 2)
        problem = "restore needs a file and a version";
    if (problem.empty() && (!hasReason || change.reason.empty()))
        problem = "restore needs --reason TEXT";
    // The object is made before the problem is reported, so the empty argument list has to be
    // handled here.
    CAnalysisHistory history(args.empty() ? std::string() : args[0]);
    // Text that is not a version is a usage error; a failure of Restore itself returns OrvFailed.
    const int version = problem.empty() ? ParseVersion(history, args[1]) : -1;
    if (problem.empty() && version < 0)
        problem = "no version " + OrvPrintable(args[1]);
    if (!problem.empty()) {
        OrvError("%s (see orvtool restore --help)", problem.c_str());
        return OrvUsage;
    }
    if (!history.Restore(version, change, &problem)) {
        OrvError("%s", OrvPrintable(problem).c_str());
        return OrvFailed;
    }
    std::printf("Restored %s from %s.\n", OrvPrintable(args[0]).c_str(), history.VersionName(version).c_str());
    return OrvOk;
}

int OrvVerify(const std::vector<std::string>& given)
{
    std::vector<std::string> args;
    bool record = false;
    CHistoryChange change;
    for (const std::string& arg : given) {
        // Anything else starting with a single "-" is refused, so an analysis directory with such
        // a name has to be given as "./-name".
        if (arg == "--record")
            record = true;
        else if (!arg.empty() && arg[0] == '-') {
            OrvError("unknown option %s (see orvtool verify --help)", OrvPrintable(arg).c_str());
            return OrvUsage;
        } else
            args.push_back(arg);
    }
    if (args.empty()) {
        OrvError("verify needs a directory (see orvtool verify --help)");
        return OrvUsage;
    }
    int failed = 0;
    std::vector<std::string> files = OrvExpandDirectories(args, { ".PID", ".ECD" }, failed);
    // Analyses deleted by the program (or removed by hand) have only their
    // history folder left.
    std::set<std::string> seen(files.begin(), files.end());
    for (const std::string& dir : args) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // Only history folders are of interest in this walk; the analysis files themselves are
            // already in the list.
            if (!it->is_directory(ec) || !QuelIsHistoryFolder(it->path().filename().string()))
                continue;
            // The subfolders are read by the loop below, so the outer walk must not go down into
            // them as well.
            it.disable_recursion_pending();
            std::error_code inner;
            for (fs::directory_iterator sub(it->path(), inner), end; !inner && sub != end; sub.increment(inner)) {
                // Each subfolder bears the name of its analysis, which belongs beside the history
                // folder: the subfolder RUN.PID in a history folder below "data" stands for
                // data/RUN.PID. The insert succeeds only for a path not yet seen, so an analysis
                // still on disk is not checked twice.
                const std::string analysis = (it->path().parent_path() / sub->path().filename()).string();
                if (sub->is_directory(inner) && seen.insert(analysis).second)
                    files.push_back(analysis);
            }
        }
    }
    int changed = 0;
    int unrecorded = 0;
    for (const std::string& file : files) {
        CAnalysisHistory history(file);
        CHistoryCheck check = history.Check();
        // A damaged history is not recorded over. After a successful recording the check is
        // repeated, so the counts and the printed state show the new situation; after a failure
        // the analysis still counts as not recorded.
        if (check.state == CHistoryCheck::NotRecorded && record && !check.damaged) {
            std::string problem;
            if (history.RecordFirstSeen("first-seen", change.who, &problem))
                check = history.Check();
            else
                OrvError("%s", OrvPrintable(problem).c_str());
        }
        // A deletion made by the program is not bad: it is printed below but leaves the exit
        // status alone.
        const bool bad = check.damaged || check.state == CHistoryCheck::ChangedOutside
            || check.state == CHistoryCheck::RemovedOutside;
        if (check.state == CHistoryCheck::NotRecorded)
            ++unrecorded;
        if (bad)
            ++changed;
        if (bad || check.state != CHistoryCheck::Intact)
            std::printf("%s: %s\n", OrvPrintable(file).c_str(), StateText(check.state));
        for (const std::string& text : check.problems)
            std::printf("  %s\n", OrvPrintable(text).c_str());
    }
    std::printf("%zu analyses checked: %d changed outside Orvane or damaged, %d not recorded.\n", files.size(), changed,
        unrecorded);
    // Analyses without a record do not make the command fail: ten checked, three of them not
    // recorded and none changed, still return OrvOk.
    return changed || failed ? OrvFailed : OrvOk;
}
