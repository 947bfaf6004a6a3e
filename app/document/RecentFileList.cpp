/*
 * Keeps recent paths in memory and mirrors them to numbered settings entries. Load should run
 * before the first Add, because Add rewrites all the stored entries from memory.
 */
#include "document/RecentFileList.h"

#include "document/DocumentSettings.h"

#include <algorithm>

namespace {
CString EntryName(int i)
{
    return QuelFormat("File%d", i + 1);
}
} // namespace

CRecentFileList::CRecentFileList(IDocumentSettings* settings)
    : m_settings(settings)
{ }

void CRecentFileList::Load()
{
    m_files.clear();
    if (!m_settings)
        return;
    for (int i = 0; i < kMaxEntries; ++i) {
        CString path;
        // A path stored twice is taken once, at its more recent place.
        if (m_settings->ReadString(kSubkey, EntryName(i), path) && !path.empty()
            && std::find(m_files.begin(), m_files.end(), path) == m_files.end())
            m_files.push_back(path);
    }
}

void CRecentFileList::Add(const CString& path)
{
    if (path.empty())
        return;
    m_files.erase(std::remove(m_files.begin(), m_files.end(), path), m_files.end());
    m_files.insert(m_files.begin(), path);
    if (m_files.size() > static_cast<size_t>(kMaxEntries))
        m_files.resize(kMaxEntries);
    Store();
}

void CRecentFileList::Store()
{
    if (!m_settings)
        return;
    for (int i = 0; i < kMaxEntries; ++i) {
        // Slots beyond the list are written as empty strings, so a shorter list leaves no old path
        // behind for Load to find.
        CString path = static_cast<size_t>(i) < m_files.size() ? m_files[static_cast<size_t>(i)] : CString();
        m_settings->WriteString(kSubkey, EntryName(i), path);
    }
}
