#pragma once
// The audit trail as one row per change, for the History pane: a begun
// entry and the entry that completes it become one row.

#include "history/AuditTrail.h"

#include <string>
#include <utility>
#include <vector>

struct CHistoryRow
{
    int sequence = 0;
    std::string local; // when, local time as recorded
    std::string who; // "login (user name)"
    std::string action;
    std::string outcome; // "done", "failed", "not confirmed" or "" (a first-seen digest)
    std::string reason;
    std::string version; // the version kept before the change, or ""
    int versionNumber = 0;
    std::vector<std::pair<std::string, std::string>> details; // "method-before" ... as recorded
};

std::vector<CHistoryRow> QuelHistoryRows(const CAuditTrailRead& trail);
