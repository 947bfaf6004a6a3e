#include "quelio/LinkDeframer.h"

#include "quelio/LinkCrc.h"

#include <algorithm>

namespace {

bool IsKind(uint8_t b)
{
    return b >= static_cast<uint8_t>(LinkFrameKind::Data) && b <= static_cast<uint8_t>(LinkFrameKind::Sync);
}

} // namespace

// A frame that lost a byte (or two, or three) on the line takes as many bytes
// of the next frame to reach its length, and then passes its CRC one time in
// 65536. Such a frame ends with the next frame's start: 0xA5, 0xA5 0xC3 or
// 0xA5 0xC3 and a kind, with the rest of that frame right behind it. A frame
// that ends so is not taken; scanning goes on inside it and finds the next
// frame. A frame ending in 0xA5 or 0xA5 0xC3 needs the next byte to tell;
// until it comes the frame waits, and when the line stays quiet it is taken.
CLinkDeframer::Boundary CLinkDeframer::CheckBoundary(size_t start, size_t size) const
{
    const uint8_t* end = m_buffer.data() + start + size; // one past the frame
    const size_t after = m_buffer.size() - (start + size); // bytes received after it
    if (size >= kLinkHeaderSize + 3 && end[-3] == kLinkSync1 && end[-2] == kLinkSync2 && IsKind(end[-1]))
        return Boundary::Suspect;
    if (end[-2] == kLinkSync1 && end[-1] == kLinkSync2) {
        if (!after)
            return Boundary::Unknown;
        return IsKind(end[0]) ? Boundary::Suspect : Boundary::Clean;
    }
    if (end[-1] == kLinkSync1) {
        if (!after)
            return Boundary::Unknown;
        return end[0] == kLinkSync2 ? Boundary::Suspect : Boundary::Clean;
    }
    return Boundary::Clean;
}

void CLinkDeframer::Feed(const uint8_t* bytes, size_t count)
{
    if (count)
        m_buffer.insert(m_buffer.end(), bytes, bytes + count);
}

bool CLinkDeframer::Next(CLinkFrame& frame)
{
    while (m_start < m_buffer.size()) {
        auto first = m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start);
        auto sync = std::find(first, m_buffer.end(), kLinkSync1);
        m_skipped += static_cast<uint64_t>(sync - first);
        m_start = static_cast<size_t>(sync - m_buffer.begin());
        if (m_start == m_buffer.size())
            break;
        size_t size = 0;
        switch (ParseLinkFrame(m_buffer.data() + m_start, m_buffer.size() - m_start, &frame, &size)) {
        case LinkParse::Valid:
            switch (m_flushHead ? Boundary::Clean : CheckBoundary(m_start, size)) {
            case Boundary::Suspect:
                ++m_start;
                ++m_skipped;
                ++m_suspects;
                continue;
            case Boundary::Unknown:
                Compact();
                return false;
            case Boundary::Clean:
                break;
            }
            m_flushHead = false;
            m_start += size;
            if (m_start > 4 * kLinkMaxData)
                Compact();
            return true;
        case LinkParse::NeedMore:
            Compact();
            return false;
        case LinkParse::Invalid:
            if (m_onCrcFailure)
                ReportCrcFailure();
            ++m_start;
            ++m_skipped;
            break;
        }
    }
    Compact();
    return false;
}

void CLinkDeframer::Resync()
{
    // A whole frame that only waited to see what follows it is taken.
    if (m_start < m_buffer.size()
        && ParseLinkFrame(m_buffer.data() + m_start, m_buffer.size() - m_start, nullptr, nullptr) == LinkParse::Valid) {
        m_flushHead = true;
        return;
    }
    m_flushHead = false;
    if (m_start < m_buffer.size()) {
        ++m_start;
        ++m_skipped;
    }
}

void CLinkDeframer::Clear()
{
    m_buffer.clear();
    m_start = 0;
    m_flushHead = false;
}

// The bytes at the head are a whole frame whose only fault is its CRC when the
// same bytes with the CRC field recomputed parse as a valid frame.
void CLinkDeframer::ReportCrcFailure() const
{
    const uint8_t* at = m_buffer.data() + m_start;
    const size_t available = m_buffer.size() - m_start;
    if (available < kLinkHeaderSize || at[1] != kLinkSync2)
        return;
    const size_t length = static_cast<size_t>(at[8] | (at[9] << 8));
    if (length > kLinkMaxData || available < kLinkHeaderSize + length)
        return;
    std::vector<uint8_t> copy(at, at + kLinkHeaderSize + length);
    copy[10] = copy[11] = 0;
    const uint16_t crc = LinkCrc16(copy.data(), copy.size());
    copy[10] = static_cast<uint8_t>(crc & 0xFF);
    copy[11] = static_cast<uint8_t>(crc >> 8);
    CLinkFrame header;
    if ((copy[10] == at[10] && copy[11] == at[11])
        || ParseLinkFrame(copy.data(), copy.size(), &header, nullptr) != LinkParse::Valid)
        return;
    m_onCrcFailure(header, length);
}

void CLinkDeframer::Compact()
{
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
    m_start = 0;
}
