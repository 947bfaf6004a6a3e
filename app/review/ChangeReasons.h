#pragma once
// CChangeReasons: asks why a stored analysis is changed and keeps what the
// audit trail needs of the program's settings: whether a reason is required
// for a change that alters results ("ReasonRequired", default on), the user
// name the installer recorded ("User") and the last reasons given
// ("RecentReason1".."RecentReason8", offered again).

#include "quelio/CString.h"

#include <vector>

class CChangeReasons
{
public:
    static constexpr const char* kSettingsKey = "SOFTWARE\\Dovetal\\Orvane\\History";
    static constexpr int kRecentCount = 8;

    // writable false: the recent reasons are offered but not stored.
    explicit CChangeReasons(bool writable = true);

    bool IsRequired() const { return m_required; }
    const CString& GetUser() const { return m_user; }
    const std::vector<CString>& GetRecent() const { return m_recent; }

    // Asks through the UI services; 1 with the reason (remembered as the most
    // recent), 0 when the user cancelled. A change that leaves the results
    // as they are (notes) never requires one.
    int Ask(const CString& prompt, bool altersResults, CString& reason);

private:
    void Remember(const CString& reason);

    bool m_writable;
    bool m_required = true;
    CString m_user;
    std::vector<CString> m_recent;
};
