#pragma once
// The audit trail file of one analysis: one CAuditEntry per line, appended
// and never rewritten. An entry is written with one append and flushed to
// disk; a write that fails is cut off again, and a line left incomplete by a
// crash is recognised (no valid digest) and reported, never taken as an entry.

#include "history/AuditEntry.h"

#include <string>
#include <vector>

struct CAuditTrailRead
{
    std::vector<CAuditEntry> entries; // the sound entries, in file order
    std::vector<std::string> problems; // "line 3: ..." for each damaged line
};

// Reads trail text (any bytes).
CAuditTrailRead QuelParseAuditTrail(const std::string& text);
// Reads the trail file; a missing file is an empty trail; 0 with the reason
// in *error when it exists and cannot be read.
int QuelReadAuditTrail(const std::string& path, CAuditTrailRead& read, int* error = nullptr);
// Appends entry to the trail file (created when missing); 1 when it is on
// disk, else 0 with the reason (errno) in *error and the file as it was.
int QuelAppendAuditEntry(const std::string& path, const CAuditEntry& entry, int* error = nullptr);
