/*
 * Converts between the setup record and the dialog's values, applying the same upper limits in
 * both directions.
 */
#include "link/instrument/SetupValues.h"

#include "link/protocol/SetupRecord.h"

#include <algorithm>

CSetupValues CSetupValues::FromRecord(const CSetupRecord& record)
{
    CSetupValues v;
    v.tag = record.GetTag();
    if (v.tag.size() > kMaxTagLength)
        v.tag.resize(kMaxTagLength);
    v.autoCycle = record.GetAutoCycle() != 0;
    // The division drops tenths: a record delay of 95 becomes 9 minutes, which ApplyTo writes back
    // as 90.
    v.delayMinutes = std::min<int>(static_cast<int>(record.GetDelay() / 10), kMaxMinutes);
    v.runs = std::min<int>(static_cast<int>(record.GetRunCount()), kMaxRuns);
    return v;
}

void CSetupValues::ApplyTo(CSetupRecord& record, const CQuelTime& now) const
{
    record.SetTag(tag.size() > kMaxTagLength ? tag.Left(kMaxTagLength) : tag);
    record.SetAutoCycle(autoCycle ? 1 : 0);
    // Clamped before the cast, as a negative int would turn into a huge unsigned value.
    record.SetDelay(static_cast<unsigned>(std::clamp(delayMinutes, 0, kMaxMinutes) * 10));
    record.SetRunCount(static_cast<unsigned>(std::clamp(runs, 0, kMaxRuns)));
    record.PrepareReply(now);
}
