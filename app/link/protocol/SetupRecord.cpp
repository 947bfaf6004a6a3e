/*
 * Holds the setup record as raw bytes and lets each accessor assemble or split its own field in
 * place, low byte first. Nothing is unpacked into separate members, so bytes that no setter
 * touches survive a decode, an edit and the reply. PrepareReply stamps the clock, so it belongs
 * right before sending.
 */
#include "link/protocol/SetupRecord.h"

#include "link/protocol/RecordConvert.h"

#include <algorithm>
#include <cstring>

using RecordConvert::Round;

namespace {

constexpr size_t kTagOffset = 27;

} // namespace

int CSetupRecord::Decode(const uint8_t* data, size_t length, CSetupRecord& record)
{
    // Cleared first so that a short or null input leaves no bytes from an earlier record.
    record.m_bytes.fill(0);
    const size_t n = data ? std::min(length, kSetupRecordSize) : 0;
    if (n)
        std::memcpy(record.m_bytes.data(), data, n);
    return n == kSetupRecordSize ? 1 : 0;
}

int CSetupRecord::GetAutoCycle() const
{
    // The cast restores the sign: bytes FF FF give -1, not 65535.
    return static_cast<int16_t>(m_bytes[0] | (m_bytes[1] << 8));
}

void CSetupRecord::SetAutoCycle(int autoCycle)
{
    uint16_t v = static_cast<uint16_t>(Round<int16_t>(autoCycle));
    m_bytes[0] = static_cast<uint8_t>(v);
    m_bytes[1] = static_cast<uint8_t>(v >> 8);
}

unsigned CSetupRecord::GetDelay() const
{
    return static_cast<unsigned>(m_bytes[2] | (m_bytes[3] << 8));
}

void CSetupRecord::SetDelay(unsigned tenthsOfMinute)
{
    // Capped before narrowing: 70000 is stored as 65535, where a plain cast would leave 4464.
    uint16_t v = static_cast<uint16_t>(std::min(tenthsOfMinute, 0xFFFFu));
    m_bytes[2] = static_cast<uint8_t>(v);
    m_bytes[3] = static_cast<uint8_t>(v >> 8);
}

unsigned CSetupRecord::GetRunCount() const
{
    return static_cast<unsigned>(m_bytes[4] | (m_bytes[5] << 8));
}

void CSetupRecord::SetRunCount(unsigned runs)
{
    uint16_t v = static_cast<uint16_t>(std::min(runs, 0xFFFFu));
    m_bytes[4] = static_cast<uint8_t>(v);
    m_bytes[5] = static_cast<uint8_t>(v >> 8);
}

CQuelTime CSetupRecord::GetClock() const
{
    return CQuelTime(1900 + m_bytes[7], m_bytes[8], m_bytes[9], m_bytes[11], m_bytes[12], m_bytes[13]);
}

void CSetupRecord::SetClock(const CQuelTime& time)
{
    // The year fits one byte: 2024 is stored as 124, and years outside 1900 to 2155 saturate at 0
    // or 255.
    m_bytes[7] = Round<uint8_t>(time.GetYear() - 1900);
    m_bytes[8] = Round<uint8_t>(time.GetMonth());
    m_bytes[9] = Round<uint8_t>(time.GetDay());
    m_bytes[10] = 0;
    m_bytes[11] = Round<uint8_t>(time.GetHour());
    m_bytes[12] = Round<uint8_t>(time.GetMinute());
    m_bytes[13] = Round<uint8_t>(time.GetSecond());
}

CString CSetupRecord::GetTag() const
{
    CString tag;
    // Stops at the first zero or after 11 bytes, since a tag that fills the field has no
    // terminator.
    for (size_t i = 0; i < kTagSize && m_bytes[kTagOffset + i] != 0; ++i)
        tag += static_cast<char>(m_bytes[kTagOffset + i]);
    return tag;
}

void CSetupRecord::SetTag(const CString& tag)
{
    // Without this, a shorter tag would be followed by the tail of the old one.
    std::fill_n(m_bytes.begin() + kTagOffset, kTagSize, 0);
    std::memcpy(m_bytes.data() + kTagOffset, tag.data(), std::min(tag.size(), kTagSize));
}

void CSetupRecord::PrepareReply(const CQuelTime& now)
{
    m_bytes[6] = 0;
    SetClock(now);
    m_bytes[14] = 0xFF;
    m_bytes[18] = 0xFF;
}
