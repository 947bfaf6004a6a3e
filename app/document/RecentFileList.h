#pragma once
// CRecentFileList: the File menu's list of recently used files, most recent
// first, at most four entries, kept in the settings under the subkey
// "Recent File List" as "File1" to "File4".

#include "quelio/CString.h"

#include <vector>

class IDocumentSettings;

class CRecentFileList
{
public:
    static constexpr int kMaxEntries = 4;
    static constexpr const char* kSubkey = "Recent File List";

    // settings may be null: the list is then kept for this run only.
    explicit CRecentFileList(IDocumentSettings* settings = nullptr);

    // Reads the stored entries (empty ones are skipped).
    void Load();
    // Puts path first (moving it when already listed, dropping the oldest
    // beyond four) and stores the list. Empty paths are ignored.
    void Add(const CString& path);
    const std::vector<CString>& GetFiles() const { return m_files; }

private:
    void Store();

    IDocumentSettings* m_settings;
    std::vector<CString> m_files; // most recent first
};
