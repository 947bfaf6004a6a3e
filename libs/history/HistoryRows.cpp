/*
 * Folds the audit trail into rows in one pass. An entry whose state is "done" or "failed" adds no
 * row; it sets the outcome of the earlier row it completes. Every other entry becomes a row.
 * Entries must therefore come in recorded order: a completion met before its begun entry finds no
 * row and is dropped.
 */
#include "history/HistoryRows.h"

#include <cstdlib>

namespace {

const char* const kDetailFields[]
    = { "method-before", "method-after", "peaks-before", "peaks-after", "notes-before", "notes-after", "role-before",
          "role-after", "restored-version", "file-sha256", "before-sha256", "after-sha256", "note", "error" };

// "RUN1.v0003.PID" -> 3.
int VersionNumber(const std::string& name)
{
    // atoi stops at the first non-digit, so "0003.PID" gives 3; a name without ".v" gives 0.
    size_t at = name.rfind(".v");
    return at == std::string::npos ? 0 : std::atoi(name.c_str() + at + 2);
}

} // namespace

std::vector<CHistoryRow> QuelHistoryRows(const CAuditTrailRead& trail)
{
    std::vector<CHistoryRow> rows;
    for (const CAuditEntry& entry : trail.entries) {
        const std::string& state = entry.Get("state");
        if (state == "done" || state == "failed") {
            const int begun = entry.GetInt("completes");
            for (CHistoryRow& row : rows)
                if (row.sequence == begun) {
                    row.outcome = state;
                    if (entry.Has("error"))
                        row.details.emplace_back("error", entry.Get("error"));
                }
            continue;
        }
        CHistoryRow row;
        row.sequence = entry.GetInt("seq", 0);
        row.local = entry.Get("local");
        row.who = entry.Get("system-user") + (entry.Get("user").empty() ? "" : " (" + entry.Get("user") + ")");
        row.action = entry.Get("action");
        // Stays "not confirmed" unless a later entry completes this one.
        row.outcome = state == "begun" ? "not confirmed" : "";
        row.reason = entry.Get("reason");
        row.version = entry.Get("version");
        row.versionNumber = VersionNumber(row.version);
        // Details follow the order of kDetailFields. Both notes fields are left out when the notes
        // did not change.
        for (const char* name : kDetailFields)
            if (entry.Has(name)
                && !(std::string(name).compare(0, 6, "notes-") == 0
                    && entry.Get("notes-before") == entry.Get("notes-after")))
                row.details.emplace_back(name, entry.Get(name));
        rows.push_back(std::move(row));
    }
    return rows;
}
