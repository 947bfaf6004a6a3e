/*
 * Keeps the earlier contents of an analysis file in a folder beside it, with an audit trail of
 * each change, and checks the file against that trail. The public calls run a Steps method and
 * tidy up after a refusal. Change and Restore both end in Replace, which keeps the old bytes,
 * records the change as begun, writes the file and records the outcome; Delete moves the file into
 * the history instead. Because the begun entry comes before the file is touched, Check can
 * recognise a change that was cut short.
 */
#include "history/AnalysisHistory.h"

#include "quelio/AtomicFile.h"
#include "quelio/FileOps.h"
#include "quelio/Sha256.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Crash tests stop the process between the steps of a change:
// ORVANE_HISTORY_TEST_KILL names the step after which it is killed.
void StopPoint(const char* step)
{
    // SIGKILL cannot be caught, so no destructor or exit handler tidies up, just as in a real
    // crash.
    const char* at = std::getenv("ORVANE_HISTORY_TEST_KILL");
    if (at && std::strcmp(at, step) == 0)
        std::raise(SIGKILL);
}

std::string Reason(const std::string& what, int error)
{
    return what + " (" + QuelFileErrorText(error) + ")";
}

// Returns 0 so that a caller can report and leave in one statement. The problem pointer may be
// null, and then the text is dropped.
int Fail(std::string* problem, const std::string& text)
{
    if (problem)
        *problem = text;
    return 0;
}

// Uses lstat, so a symbolic link counts as existing even when its target is gone.
bool Exists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// Whether the analysis may be replaced at all (not read-only, not a
// directory...), asked before anything is kept or recorded.
int CanReplace(const std::string& path, std::string* problem)
{
    // The probe is only opened. Nothing is written through it, and it goes away on return.
    CAtomicFile probe;
    if (probe.Open(path.c_str()))
        return 1;
    return Fail(problem, Reason(path + " cannot be written", probe.GetError()));
}

} // namespace

bool QuelIsHistoryFolder(const std::string& name)
{
    return name == CAnalysisHistory::kFolderName;
}

// Splits the path once for all later names: "/data/run.PID" gives the directory "/data", the name
// "run.PID", the stem "run" and the extension ".PID" with its dot. The history folder carries the
// full name, so "run.PID" and "run.VOC" have separate histories.
CAnalysisHistory::CAnalysisHistory(std::string analysisPath)
    : m_path(std::move(analysisPath))
{
    size_t slash = m_path.rfind('/');
    // A path without a slash belongs to the current directory, and for "/run.PID" the slash itself
    // has to stay as the directory.
    m_directory = slash == std::string::npos ? "." : m_path.substr(0, slash == 0 ? 1 : slash);
    m_name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    size_t dot = m_name.rfind('.');
    // A name whose only dot comes first, such as ".run", is all stem and has no extension.
    m_stem = dot == std::string::npos || dot == 0 ? m_name : m_name.substr(0, dot);
    m_extension = dot == std::string::npos || dot == 0 ? std::string() : m_name.substr(dot);
    m_folder = m_directory + "/" + kFolderName + "/" + m_name;
}

// Four digits are a minimum width: 7 gives "run.v0007.PID" and 12345 gives "run.v12345.PID".
// ListVersions takes these names apart again, so the two have to change together.
std::string CAnalysisHistory::VersionName(int number) const
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", number);
    return m_stem + ".v" + digits + m_extension;
}

// A folder that is missing or cannot be opened gives an empty list, not an error.
std::vector<CAnalysisVersion> CAnalysisHistory::ListVersions() const
{
    std::vector<CAnalysisVersion> versions;
    std::error_code ec;
    const std::string prefix = m_stem + ".v";
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        // The length is tested first, and strictly: it leaves at least one character between
        // prefix and extension and keeps the offset of the second comparison from going below
        // zero.
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() + m_extension.size() || name.compare(0, prefix.size(), prefix) != 0
            || name.compare(name.size() - m_extension.size(), std::string::npos, m_extension) != 0)
            continue;
        // What remains has to be digits only, and at most six of them, so the conversion to int
        // cannot overflow.
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - m_extension.size());
        if (digits.empty() || digits.size() > 6
            || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        versions.push_back({ std::atoi(digits.c_str()), m_folder + "/" + name, name });
    }
    // Directory order is unspecified. Callers take the last element as the highest number, so the
    // list has to be sorted by number and not by name.
    std::sort(versions.begin(), versions.end(),
        [](const CAnalysisVersion& a, const CAnalysisVersion& b) { return a.number < b.number; });
    return versions;
}

int CAnalysisHistory::ReadTrail(CAuditTrailRead& read, std::string* problem) const
{
    int error = 0;
    if (!QuelReadAuditTrail(GetTrailPath(), read, &error))
        return Fail(problem, Reason("the audit trail " + GetTrailPath() + " cannot be read", error));
    return 1;
}

int CAnalysisHistory::EnsureFolder(std::string* problem) const
{
    std::error_code ec;
    // The error code is only used for the message. What decides is whether a directory is there
    // afterwards, so one that already existed is fine.
    fs::create_directories(m_folder, ec);
    struct stat status;
    if (::stat(m_folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return Fail(problem,
            "the history folder " + m_folder + " cannot be made" + (ec ? " (" + ec.message() + ")" : std::string()));
    return 1;
}

// Takes the highest number found, not the count of entries, and passes over one more for each
// problem in the trail. With entries up to 5 and two problems the next number is 8. An entry
// without a number counts as 0.
int CAnalysisHistory::NextSequence(const CAuditTrailRead& read) const
{
    int last = 0;
    for (const CAuditEntry& entry : read.entries)
        last = std::max(last, entry.GetInt("seq", 0));
    return last + 1 + static_cast<int>(read.problems.size());
}

int CAnalysisHistory::Append(CAuditEntry& entry, const CHistoryChange& change, std::string* problem) const
{
    // One reading of the clock serves both stamps, so they name the same moment.
    const std::time_t now = std::time(nullptr);
    entry.Set("utc", QuelUtcStamp(now));
    entry.Set("local", QuelLocalStamp(now));
    // The name given by the caller wins; the current system user only fills an empty one.
    entry.Set("system-user", change.who.systemUser.empty() ? CHistoryWho::CurrentSystemUser() : change.who.systemUser);
    entry.Set("user", change.who.user);
    int error = 0;
    if (!QuelAppendAuditEntry(GetTrailPath(), entry, &error))
        return Fail(problem, Reason("the audit trail " + GetTrailPath() + " cannot be written", error));
    return 1;
}

int CAnalysisHistory::RecordFirstSeenSteps(const std::string& action, const CHistoryWho& who, std::string* problem)
{
    CAuditTrailRead read;
    if (!ReadTrail(read, problem))
        return 0;
    // Any entry at all means the file is already known, so a repeated call succeeds and writes
    // nothing.
    if (!read.entries.empty())
        return 1;
    std::string bytes;
    int error = 0;
    if (!QuelReadWholeFile(m_path, bytes, &error))
        return Fail(problem, Reason(m_path + " cannot be read", error));
    if (!EnsureFolder(problem))
        return 0;
    // This entry has no state field. Check relies on that, together with the file digest, to tell
    // it from the entries of a change.
    CAuditEntry entry;
    entry.Set("seq", std::to_string(NextSequence(read)));
    entry.Set("action", action);
    entry.Set("file", m_name);
    entry.Set("file-sha256", QuelSha256Hex(bytes.data(), bytes.size()));
    entry.Set("size", std::to_string(bytes.size()));
    CHistoryChange change;
    change.who = who;
    return Append(entry, change, problem);
}

// With currentMissing set there are no old bytes to keep: no version is made, and the empty digest
// before the change stands for "no file".
int CAnalysisHistory::Replace(
    const std::string& newBytes, const CHistoryChange& change, bool currentMissing, std::string* problem)
{
    CAuditTrailRead read;
    if (!ReadTrail(read, problem))
        return 0;
    std::string oldBytes;
    int error = 0;
    if (!currentMissing && !QuelReadWholeFile(m_path, oldBytes, &error))
        return Fail(problem, Reason(m_path + " cannot be read", error));
    const std::string before = currentMissing ? std::string() : QuelSha256Hex(oldBytes.data(), oldBytes.size());
    const std::string after = QuelSha256Hex(newBytes.data(), newBytes.size());
    // Identical content counts as success and leaves neither a version nor a trail entry.
    if (!currentMissing && before == after)
        return 1;
    if (!CanReplace(m_path, problem) || !EnsureFolder(problem))
        return 0;
    // Has to run before the begun entry is appended. Afterwards Check would accept the digest from
    // that entry, and a change made outside would no longer be noticed.
    const CHistoryCheck state = Check();

    CAuditEntry entry;
    const int sequence = NextSequence(read);
    entry.Set("seq", std::to_string(sequence));
    entry.Set("action", change.action);
    entry.Set("state", "begun");
    entry.Set("file", m_name);
    entry.Set("reason", change.reason);
    std::string versionPath;
    if (!currentMissing) {
        // The old bytes first: without a kept version nothing is changed.
        const std::vector<CAnalysisVersion> versions = ListVersions();
        // Counts on from the highest number present, so a gap is not filled: after versions 1 and
        // 3 comes 4.
        const int number = versions.empty() ? 1 : versions.back().number + 1;
        versionPath = m_folder + "/" + VersionName(number);
        if (!CAtomicFile::WriteWhole(versionPath.c_str(), oldBytes.data(), oldBytes.size(), &error))
            return Fail(problem, Reason("the version " + versionPath + " cannot be kept", error));
        StopPoint("version");
        entry.Set("version", VersionName(number));
        entry.Set("version-sha256", before);
    }
    entry.Set("before-sha256", before);
    entry.Set("after-sha256", after);
    if (state.state == CHistoryCheck::ChangedOutside)
        entry.Set("note", "the file had been changed outside Orvane before this change");
    for (const auto& [name, value] : change.details)
        entry.Set(name, value);
    // Without a begun entry the file must not change, so the version just kept is taken away again
    // and the analysis stays as it was.
    if (!Append(entry, change, problem)) {
        if (!versionPath.empty())
            ::unlink(versionPath.c_str());
        return 0;
    }
    StopPoint("begun");

    CAuditEntry done;
    // The outcome takes the next number and points back to the begun entry: 8 completes 7.
    done.Set("seq", std::to_string(sequence + 1));
    done.Set("action", change.action);
    done.Set("completes", std::to_string(sequence));
    done.Set("file", m_name);
    if (!CAtomicFile::WriteWhole(m_path.c_str(), newBytes.data(), newBytes.size(), &error)) {
        const std::string reason = Reason(m_path + " cannot be written", error);
        done.Set("state", "failed");
        // After a failed write the old content is still the expected one, so Check goes on
        // comparing with the earlier digest.
        done.Set("after-sha256", before);
        done.Set("error", reason);
        Append(done, change, nullptr);
        return Fail(problem, reason);
    }
    StopPoint("written");
    done.Set("state", "done");
    done.Set("after-sha256", after);
    // The file holds the new bytes and the begun entry explains them: a
    // missing done entry is a note of the trail, not a failed change.
    std::string ignored;
    Append(done, change, &ignored);
    return 1;
}

// The writer never gets the path of the analysis itself. It fills a staging file, whose bytes are
// read back and passed to Replace, so a writer that fails half way leaves the analysis untouched.
int CAnalysisHistory::ChangeSteps(const CHistoryChange& change, const Writer& writeNew, std::string* problem)
{
    if (!Exists(m_path))
        return Fail(problem, m_path + " does not exist");
    if (!CanReplace(m_path, problem) || !EnsureFolder(problem))
        return 0;
    // This name does not begin with the stem and ".v", so ListVersions does not take a leftover
    // staging file for a version.
    const std::string staging = m_folder + "/.staging" + m_extension;
    ::unlink(staging.c_str());
    if (!writeNew(staging)) {
        ::unlink(staging.c_str());
        return Fail(problem, "the new content of " + m_path + " cannot be written");
    }
    std::string newBytes;
    int error = 0;
    // The staging file is removed whether or not this read succeeded, so the result is kept and
    // tested afterwards.
    const int read = QuelReadWholeFile(staging, newBytes, &error);
    ::unlink(staging.c_str());
    if (!read)
        return Fail(problem, Reason("the new content of " + m_path + " cannot be read back", error));
    return Replace(newBytes, change, false, problem);
}

// One rename both keeps the bytes and removes the file, so the begun entry is written first. If it
// cannot be written, the file stays where it is.
int CAnalysisHistory::DeleteSteps(const CHistoryChange& change, std::string* problem)
{
    CAuditTrailRead read;
    if (!ReadTrail(read, problem))
        return 0;
    std::string bytes;
    int error = 0;
    if (!QuelReadWholeFile(m_path, bytes, &error))
        return Fail(problem, Reason(m_path + " cannot be read", error));
    if (!EnsureFolder(problem))
        return 0;
    const std::vector<CAnalysisVersion> versions = ListVersions();
    const int number = versions.empty() ? 1 : versions.back().number + 1;
    const std::string versionPath = m_folder + "/" + VersionName(number);
    const std::string digest = QuelSha256Hex(bytes.data(), bytes.size());
    CAuditEntry entry;
    const int sequence = NextSequence(read);
    entry.Set("seq", std::to_string(sequence));
    entry.Set("action", change.action.empty() ? "delete" : change.action);
    entry.Set("state", "begun");
    entry.Set("file", m_name);
    entry.Set("reason", change.reason);
    entry.Set("version", VersionName(number));
    entry.Set("version-sha256", digest);
    entry.Set("before-sha256", digest);
    // An empty digest after the change tells Check that no file is expected.
    entry.Set("after-sha256", "");
    for (const auto& [name, value] : change.details)
        entry.Set(name, value);
    if (!Append(entry, change, problem))
        return 0;
    StopPoint("begun");
    CAuditEntry done;
    done.Set("seq", std::to_string(sequence + 1));
    // Taken from the begun entry, so that a default action appears in both.
    done.Set("action", entry.Get("action"));
    done.Set("completes", std::to_string(sequence));
    done.Set("file", m_name);
    // A rename in one file system: the very bytes move, nothing is copied.
    errno = 0;
    if (QuelFileOperations().rename(AT_FDCWD, m_path.c_str(), versionPath.c_str(), 0) != 0) {
        // A rename that fails without setting errno is reported as an input/output error.
        const std::string reason = Reason(m_path + " cannot be moved into its history", errno ? errno : EIO);
        done.Set("state", "failed");
        done.Set("after-sha256", digest);
        done.Set("error", reason);
        Append(done, change, nullptr);
        return Fail(problem, reason);
    }
    StopPoint("written");
    done.Set("state", "done");
    done.Set("after-sha256", "");
    std::string ignored;
    Append(done, change, &ignored);
    return 1;
}

// A restore is an ordinary change whose new bytes come from an old version. With versions 1 to 3,
// restoring 1 keeps the present content as version 4, and version 1 stays in the folder.
int CAnalysisHistory::RestoreSteps(int version, const CHistoryChange& change, std::string* problem)
{
    const std::string path = m_folder + "/" + VersionName(version);
    std::string bytes;
    int error = 0;
    if (!QuelReadWholeFile(path, bytes, &error))
        return Fail(problem, Reason("the version " + path + " cannot be read", error));
    CHistoryChange restore = change;
    if (restore.action.empty())
        restore.action = "restore";
    restore.details.emplace_back("restored-version", VersionName(version));
    // The file may be missing here, which is how a deleted analysis comes back.
    return Replace(bytes, restore, !Exists(m_path), problem);
}

// Only reads, and goes on after most problems so that one call can list several. It reads and
// hashes each version the trail names, so its cost grows with the history.
CHistoryCheck CAnalysisHistory::Check() const
{
    CHistoryCheck check;
    auto problem = [&check](const std::string& text) {
        check.problems.push_back(text);
        check.damaged = true;
    };
    struct stat status;
    const bool hasFolder = ::stat(m_folder.c_str(), &status) == 0;
    if (hasFolder && !S_ISDIR(status.st_mode)) {
        problem("the history " + m_folder + " is not a folder");
        return check;
    }
    CAuditTrailRead read;
    std::string readProblem;
    // Without a history folder the trail is not read, and the empty one leads to the answer that
    // nothing is recorded.
    if (hasFolder && !ReadTrail(read, &readProblem))
        problem(readProblem);
    for (const std::string& text : read.problems)
        problem(GetTrailPath() + ": " + text);

    // The digests the file may have now: the last recorded one, or either
    // side of a change that was begun and not finished.
    bool recorded = false;
    std::set<std::string> expected;
    std::set<std::string> referenced;
    // Entries are taken in trail order and each one replaces the expected digests, so the last
    // that carries any decides.
    for (const CAuditEntry& entry : read.entries) {
        const std::string& action = entry.Get("action");
        const std::string& state = entry.Get("state");
        if (entry.Has("version")) {
            referenced.insert(entry.Get("version"));
            const std::string versionPath = m_folder + "/" + entry.Get("version");
            std::string bytes;
            int error = 0;
            if (!QuelReadWholeFile(versionPath, bytes, &error))
                problem(
                    "version " + entry.Get("version") + " is missing or unreadable (" + QuelFileErrorText(error) + ")");
            else if (QuelSha256Hex(bytes.data(), bytes.size()) != entry.Get("version-sha256"))
                problem("version " + entry.Get("version") + " no longer has its recorded bytes");
        }
        if (state.empty() && entry.Has("file-sha256")) {
            recorded = true;
            expected = { entry.Get("file-sha256") };
        } else if (state == "begun") {
            recorded = true;
            // Between begun and done the file may hold either content. For a change from A to B
            // both are accepted here; the done entry then leaves only B.
            expected = { entry.Get("before-sha256"), entry.Get("after-sha256") };
        } else if (state == "done" || state == "failed") {
            recorded = true;
            expected = { entry.Get("after-sha256") };
        }
        (void)action;
    }
    if (!read.entries.empty() && read.entries.back().Get("state") == "begun")
        check.notes.push_back("the last change (" + read.entries.back().Get("action")
            + ") was begun and not confirmed: the program stopped during it");
    // Replace keeps the version before it appends the entry, so a stop between the two leaves such
    // a file. It is a note and not damage, since no content was lost.
    for (const CAnalysisVersion& version : ListVersions())
        if (!referenced.count(version.name))
            check.notes.push_back("version " + version.name + " has no trail entry (kept when the program stopped)");

    std::string bytes;
    int error = 0;
    const bool present = Exists(m_path);
    const std::string current = present && QuelReadWholeFile(m_path, bytes, &error)
        ? QuelSha256Hex(bytes.data(), bytes.size())
        : std::string();
    // A SHA-256 text is never empty, not even for a file of zero bytes, so an empty one for a file
    // that is present means the read failed.
    if (present && current.empty()) {
        problem(m_path + " cannot be read (" + QuelFileErrorText(error) + ")");
        return check;
    }
    if (!recorded) {
        check.state = present ? CHistoryCheck::NotRecorded : CHistoryCheck::RemovedOutside;
        if (hasFolder && !present)
            check.problems.push_back(m_path + ": a history without trail entries and no file");
        return check;
    }
    // An empty expected digest stands for "no file" (a delete).
    if (expected.count(current))
        check.state = present ? CHistoryCheck::Intact : CHistoryCheck::Deleted;
    else if (present)
        check.state = CHistoryCheck::ChangedOutside;
    else
        check.state = CHistoryCheck::RemovedOutside;
    return check;
}

// A refused change leaves no empty history folders behind.
void CAnalysisHistory::DropEmptyFolders() const
{
    ::rmdir(m_folder.c_str());
    ::rmdir((m_directory + "/" + kFolderName).c_str());
}

// On failure the folders are removed with rmdir, which refuses a directory that is not empty, so a
// history that already holds something survives.
int CAnalysisHistory::RecordFirstSeen(const std::string& action, const CHistoryWho& who, std::string* problem)
{
    const int done = RecordFirstSeenSteps(action, who, problem);
    if (!done)
        DropEmptyFolders();
    return done;
}

// The writer receives the path to fill and returns a true value on success. The result is 1 also
// when the new content equals the old.
int CAnalysisHistory::Change(const CHistoryChange& change, const Writer& writeNew, std::string* problem)
{
    const int done = ChangeSteps(change, writeNew, problem);
    if (!done)
        DropEmptyFolders();
    return done;
}

int CAnalysisHistory::Delete(const CHistoryChange& change, std::string* problem)
{
    const int done = DeleteSteps(change, problem);
    if (!done)
        DropEmptyFolders();
    return done;
}

int CAnalysisHistory::Restore(int version, const CHistoryChange& change, std::string* problem)
{
    const int done = RestoreSteps(version, change, problem);
    if (!done)
        DropEmptyFolders();
    return done;
}
