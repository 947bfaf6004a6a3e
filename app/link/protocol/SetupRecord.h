#pragma once
// CSetupRecord: the instrument's setup record (type 7, 218 bytes), kept whole:
// bytes without a field here go back to the instrument as they came.
//
//   0 i16 auto cycle (0 or 1)   2 u16 delay between runs, tenths of a minute
//   4 u16 number of runs        6 u8 (0 when sent back)
//   7 to 13 the instrument clock: year - 1900, month, day, 0, hour, minute, second
//  14 u8, 18 u8 (0xFF when sent back)   27 char[11] tag

#include "data/QuelTime.h"
#include "link/protocol/ProtocolConstants.h"
#include "quelio/CString.h"

#include <array>
#include <cstddef>
#include <cstdint>

class CSetupRecord
{
public:
    static constexpr size_t kTagSize = 11;

    // Copies length bytes (at most 218); the rest is 0. 1 when the whole
    // record was there.
    static int Decode(const uint8_t* data, size_t length, CSetupRecord& record);
    const std::array<uint8_t, kSetupRecordSize>& Bytes() const { return m_bytes; }

    int GetAutoCycle() const;
    void SetAutoCycle(int autoCycle);
    unsigned GetDelay() const; // tenths of a minute
    void SetDelay(unsigned tenthsOfMinute);
    unsigned GetRunCount() const;
    void SetRunCount(unsigned runs);
    // The instrument clock; the year byte counts from 1900.
    CQuelTime GetClock() const;
    void SetClock(const CQuelTime& time);
    CString GetTag() const;
    // Clears the field, then writes at most 11 bytes of tag.
    void SetTag(const CString& tag);

    // Makes the record ready to be sent back: byte 6 = 0, the clock = now,
    // bytes 14 and 18 = 0xFF.
    void PrepareReply(const CQuelTime& now);

private:
    std::array<uint8_t, kSetupRecordSize> m_bytes {};
};
