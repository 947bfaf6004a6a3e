/*
 * Loads the reason settings once, at construction, prompts through the UI services and keeps a
 * most-recent-first list that goes back to the settings, if writable, when a reason is given.
 */
#include "review/ChangeReasons.h"

#include "link/startup/SettingsStore.h"
#include "services/UiServices.h"

#include <algorithm>

namespace {

CString RecentName(int i)
{
    return "RecentReason" + std::to_string(i + 1);
}

} // namespace

CChangeReasons::CChangeReasons(bool writable)
    : m_writable(writable)
{
    CSettingsStore store;
    int required = 1;
    store.ReadNumber(kSettingsKey, "ReasonRequired", required);
    m_required = required != 0;
    store.ReadString(CSettingsStore::RootKey, "User", m_user);
    for (int i = 0; i < kRecentCount; ++i) {
        CString text;
        // Missing or empty slots are skipped, so the list closes up.
        if (store.ReadString(kSettingsKey, RecentName(i), text) && !text.IsEmpty())
            m_recent.push_back(text);
    }
}

int CChangeReasons::Ask(const CString& prompt, bool altersResults, CString& reason)
{
    reason.clear();
    if (!UiServices().AskReason(prompt, m_recent, altersResults && m_required, reason))
        return 0;
    if (!reason.IsEmpty())
        Remember(reason);
    return 1;
}

void CChangeReasons::Remember(const CString& reason)
{
    // Removing the reason before inserting it lists it once: A, B, C with B given again becomes B,
    // A, C.
    m_recent.erase(std::remove(m_recent.begin(), m_recent.end(), reason), m_recent.end());
    m_recent.insert(m_recent.begin(), reason);
    if (m_recent.size() > static_cast<size_t>(kRecentCount))
        m_recent.resize(kRecentCount);
    if (!m_writable)
        return;
    CSettingsStore store;
    // Every slot is rewritten, the unused ones as empty text, which the constructor skips.
    for (int i = 0; i < kRecentCount; ++i)
        store.WriteString(kSettingsKey, RecentName(i),
            i < static_cast<int>(m_recent.size()) ? m_recent[static_cast<size_t>(i)] : CString());
}
