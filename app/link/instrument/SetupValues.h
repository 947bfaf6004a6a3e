#pragma once
// CSetupValues: the fields of the "Instrument Setup" dialog and how they come
// from and go back into the setup record. The delay travels in tenths of a
// minute and is shown in whole minutes (truncated).

#include "quelio/CString.h"

class CQuelTime;
class CSetupRecord;

struct CSetupValues
{
    static constexpr int kMaxTagLength = 10;
    static constexpr int kMaxMinutes = 1000;
    static constexpr int kMaxRuns = 1000;

    CString tag;
    bool autoCycle = false;
    int delayMinutes = 0; // 0 to 1000
    int runs = 0; // 0 to 1000

    static CSetupValues FromRecord(const CSetupRecord& record);
    // Writes the values back (limits applied), then readies the record for
    // sending: byte 6 = 0, the clock = now, bytes 14 and 18 = 0xFF.
    void ApplyTo(CSetupRecord& record, const CQuelTime& now) const;
};
