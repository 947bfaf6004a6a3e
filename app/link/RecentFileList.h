#pragma once
// CRecentFileList: the File menu's list of recently used files, most recent
// first, at most four. Kept in the settings store under the key "Recent File
// List" (a subkey of the program's key; a section of the profile file) as
// "File1" to "File4".

#include "CString.h"
#include "SettingsStore.h"

#include <vector>

class CRecentFileList
{
public:
    static constexpr int kDefaultSize = 4;
    static constexpr const char* kSection = "Recent File List";

    explicit CRecentFileList(int size = kDefaultSize);

    // Puts path at the front; an entry naming the same file moves there.
    void Add(const CString& path);
    void Remove(int index);
    const std::vector<CString>& GetFiles() const { return m_files; }
    int GetSize() const { return m_size; }

    void ReadList(const CSettingsStore& store);
    void WriteList(CSettingsStore& store) const;

private:
    CString Key(const CSettingsStore& store) const;

    int m_size;
    std::vector<CString> m_files;
};
