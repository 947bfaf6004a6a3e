/*
 * Keeps the paths in memory, newest first and without duplicates on Add, and copies them to and
 * from numbered entries in the settings store.
 */
#include "RecentFileList.h"

#include <algorithm>

CRecentFileList::CRecentFileList(int size)
    : m_size(std::max(1, size))
{ }

void CRecentFileList::Add(const CString& path)
{
    if (path.IsEmpty())
        return;
    // Erasing first keeps a re-added path from pushing out the oldest: with size 4, adding C to A
    // B C D gives C A B D.
    m_files.erase(std::remove(m_files.begin(), m_files.end(), path), m_files.end());
    m_files.insert(m_files.begin(), path);
    if (static_cast<int>(m_files.size()) > m_size)
        m_files.resize(static_cast<size_t>(m_size));
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < static_cast<int>(m_files.size()))
        m_files.erase(m_files.begin() + index);
}

CString CRecentFileList::Key(const CSettingsStore& store) const
{
    if (store.GetBackend() == CSettingsStore::Backend::ProfileFile)
        return kSection;
    return CString(CSettingsStore::RootKey) + "\\" + kSection;
}

void CRecentFileList::ReadList(const CSettingsStore& store)
{
    m_files.clear();
    const CString key = Key(store);
    for (int i = 0; i < m_size; ++i) {
        CString path;
        // Missing or empty entries are skipped, so later files move up.
        if (store.ReadString(key, QuelFormat("File%i", i + 1), path) && !path.IsEmpty())
            m_files.push_back(path);
    }
}

void CRecentFileList::WriteList(CSettingsStore& store) const
{
    const CString key = Key(store);
    for (int i = 0; i < m_size; ++i) {
        const size_t n = static_cast<size_t>(i);
        // Slots past the end are written empty, or removed files would return on the next read.
        store.WriteString(key, QuelFormat("File%i", i + 1), n < m_files.size() ? m_files[n] : CString());
    }
}
