#pragma once
// CAnalysisHistory: the record kept beside one stored analysis, in the hidden
// folder DIR/.history/NAME/ of the analysis DIR/NAME (docs/history.md):
// - versions: the bytes the file had before each change, as plain files
//   STEM.vNNNN.EXT that the program and orvtool open like any analysis; a
//   deleted analysis is moved there rather than unlinked;
// - the audit trail (audit-trail.txt, see AuditTrail.h): who, when, what and
//   why of every change, and the SHA-256 of the file as it was first seen.
//
// A change runs in steps that each leave a sound state when the process is
// killed: the new bytes are staged, the old bytes kept as a version, a
// "begun" entry (with the digests before and after) appended, the file
// replaced, a "done" entry appended. Should keeping the version or the entry
// fail (a full disk), the change is refused and the file stays as it was.

#include "history/AuditTrail.h"
#include "history/HistoryIdentity.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// What one change is and why.
struct CHistoryChange
{
    std::string action; // "reintegrate", "notes", "integrate", "restore", "delete", ...
    std::string reason;
    CHistoryWho who;
    // More fields for the trail: "method-before", "peaks-after", "notes-before", ...
    std::vector<std::pair<std::string, std::string>> details;
};

struct CAnalysisVersion
{
    int number = 0;
    std::string path;
    std::string name; // file name inside the history folder
};

// The state of an analysis against its record.
struct CHistoryCheck
{
    enum State {
        NotRecorded, // no history folder, or one without a trail entry
        Intact, // the bytes are the last recorded ones
        ChangedOutside, // the bytes differ and no trail entry explains it
        Deleted, // deleted by the program (kept in the history)
        RemovedOutside, // gone without a trail entry saying so
    };
    State state = NotRecorded;
    bool damaged = false; // trail lines or versions that do not read back
    std::vector<std::string> problems; // one line each, for the user
    std::vector<std::string> notes; // what is known but not wrong (an unfinished change)
};

class CAnalysisHistory
{
public:
    static constexpr const char* kFolderName = ".history";
    static constexpr const char* kTrailName = "audit-trail.txt";

    explicit CAnalysisHistory(std::string analysisPath);

    const std::string& GetPath() const { return m_path; }
    const std::string& GetFolder() const { return m_folder; }
    std::string GetTrailPath() const { return m_folder + "/" + kTrailName; }
    std::string VersionName(int number) const;
    // The versions found in the folder, oldest first.
    std::vector<CAnalysisVersion> ListVersions() const;
    // The trail; 0 with the reason when it exists and cannot be read.
    int ReadTrail(CAuditTrailRead& read, std::string* problem = nullptr) const;

    // Records the digest of the file as it is ("arrived" from the instrument,
    // or "first-seen") unless the trail already has entries; 1 when recorded
    // or already recorded.
    int RecordFirstSeen(const std::string& action, const CHistoryWho& who, std::string* problem = nullptr);

    // Writes the new content: writeNew gets a path in the history folder,
    // writes the whole new file there and returns 1. Unchanged bytes record
    // nothing. 0 with the reason in *problem when refused; the file is then
    // as it was.
    using Writer = std::function<int(const std::string& path)>;
    int Change(const CHistoryChange& change, const Writer& writeNew, std::string* problem = nullptr);
    // Moves the file into the history as its last version.
    int Delete(const CHistoryChange& change, std::string* problem = nullptr);
    // Gives the file the bytes of a version back (the current bytes kept as a
    // new version first; a deleted file is brought back).
    int Restore(int version, const CHistoryChange& change, std::string* problem = nullptr);

    CHistoryCheck Check() const;

private:
    int RecordFirstSeenSteps(const std::string& action, const CHistoryWho& who, std::string* problem);
    int ChangeSteps(const CHistoryChange& change, const Writer& writeNew, std::string* problem);
    int DeleteSteps(const CHistoryChange& change, std::string* problem);
    int RestoreSteps(int version, const CHistoryChange& change, std::string* problem);
    void DropEmptyFolders() const;
    int EnsureFolder(std::string* problem) const;
    int NextSequence(const CAuditTrailRead& read) const;
    int Append(CAuditEntry& entry, const CHistoryChange& change, std::string* problem) const;
    int Replace(const std::string& newBytes, const CHistoryChange& change, bool currentMissing, std::string* problem);

    std::string m_path;
    std::string m_directory;
    std::string m_name; // NAME.EXT
    std::string m_stem; // NAME
    std::string m_extension; // .EXT, or empty
    std::string m_folder;
};

// True for the name of the history folder: directory walks skip it.
bool QuelIsHistoryFolder(const std::string& name);
