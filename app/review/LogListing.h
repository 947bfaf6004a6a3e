#pragma once
// LogListing: the entries of a review listing in the order their files were
// found. Refreshing only enumerates names; each entry reads its file the
// first time one of its cells is needed, so a directory of thousands of
// analyses lists at once and is read as it is shown, sorted or exported.

#include "review/LogListEntry.h"

#include <functional>
#include <vector>

class LogListing
{
public:
    // Called once per file found or entry read with (done, total); returning
    // false stops the work (the rest stays unread).
    using Progress = std::function<bool(int done, int total)>;

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    LogListEntry& At(int i) { return m_entries[static_cast<size_t>(i)]; }
    const LogListEntry& At(int i) const { return m_entries[static_cast<size_t>(i)]; }
    std::vector<LogListEntry>& Entries() { return m_entries; }
    const std::vector<LogListEntry>& Entries() const { return m_entries; }

    void RemoveAll() { m_entries.clear(); }
    void Add(const CString& path) { m_entries.emplace_back(path); }
    // Removes entry i (ignored outside the listing).
    void RemoveAt(int i);
    // Index of the entry whose path is path, or -1.
    int Find(const CString& path) const;

    // Appends an entry for every regular file of directory whose name ends in
    // ext (".PID", ...) without regard to case, in name order. progress is
    // called after each file. Returns the number added.
    int AddFiles(const CString& directory, const char* ext, const Progress& progress = {});
    // The listing of a display mode: "GC" in it lists ".PID" then ".ECD",
    // "TVOC" lists ".VOC".
    void Fill(const CString& directory, const CString& displayMode, const Progress& progress = {});
    // directory + "/" + name, without doubling a separator.
    static CString JoinPath(const CString& directory, const CString& name);

    // Reads every unread entry of order (all entries when empty), calling
    // progress after each. false when progress stopped it.
    bool ReadAll(const std::vector<int>& order = {}, const Progress& progress = {});
    // order sorted ascending by the cell text of column without regard to
    // case, equal texts by path without regard to case. Reads unread entries
    // first (through progress); false and order unchanged when stopped.
    bool Sort(std::vector<int>& order, int column, const Progress& progress = {});

    // The log file: per entry the cell texts of columns 1 to 9 separated by
    // ",", a field with a comma, quote or line break written between double
    // quotes with its quotes doubled, each line ended by a line feed. The
    // file is replaced only when complete. 1 written, 0 it could not be created.
    static int SaveLogFile(const CString& path, std::vector<LogListEntry>& entries, const std::vector<int>& order = {});
    // One log-file line (with its line feed).
    static CString LogFileLine(const std::vector<CString>& fields);

private:
    // The names of the regular files of directory ending in each of exts
    // (without regard to case), one list per extension in name order; a file
    // goes to the first extension it ends in.
    static std::vector<std::vector<CString>> FindFiles(const CString& directory, const std::vector<const char*>& exts);
    int AddNames(const CString& directory, const std::vector<CString>& names, const Progress& progress);

    std::vector<LogListEntry> m_entries;
};
