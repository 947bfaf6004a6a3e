#include "quelio/LinkDeframer.h"

#include "quelio/LinkCrc.h"

#include <algorithm>
#include <cstring>

void CLinkDeframer::Feed(const uint8_t* bytes, size_t count)
{
    if (!count)
        return;
    if (m_at == m_input.size()) {
        m_input.clear();
        m_at = 0;
    }
    m_input.insert(m_input.end(), bytes, bytes + count);
}

bool CLinkDeframer::Next(CLinkFrame& frame)
{
    if (m_hasPending) {
        m_hasPending = false;
        frame = std::move(m_pending);
        return true;
    }
    while (m_at < m_input.size()) {
        const uint8_t b = m_input[m_at++];
        WatchVersion1(b);
        if (b == kLinkFlag) {
            const bool escaped = m_escaped;
            m_escaped = false;
            if (m_overlong || escaped) {
                // A frame never ends with an escape: what was gathered is damaged.
                if (escaped && !m_overlong && !m_content.empty())
                    NoteDamaged();
                Drop();
                continue;
            }
            if (!m_content.empty() && Close(frame))
                return true;
            continue;
        }
        if (m_overlong) {
            ++m_skipped;
            continue;
        }
        if (b == kLinkEscape && !m_escaped) {
            m_escaped = true;
            continue;
        }
        m_content.push_back(m_escaped ? static_cast<uint8_t>(b ^ kLinkEscapeXor) : b);
        m_escaped = false;
        // One byte gained may still be repaired; more than that is no frame.
        if (m_content.size() > kLinkMaxContent + 1) {
            m_overlong = true;
            NoteDamaged();
            m_skipped += m_content.size();
            m_content.clear();
        }
    }
    m_input.clear();
    m_at = 0;
    return false;
}

bool CLinkDeframer::Close(CLinkFrame& frame)
{
    int version = 0;
    switch (ParseLinkContent(m_content.data(), m_content.size(), &frame, &version)) {
    case LinkParse::Valid:
        m_content.clear();
        return true;
    case LinkParse::OtherVersion:
        m_foreignVersion = version;
        ++m_foreignFrames;
        Drop();
        return false;
    case LinkParse::Invalid:
        break;
    }
    if (RepairLinkContent(m_content)
        && ParseLinkContent(m_content.data(), m_content.size(), &frame) == LinkParse::Valid) {
        ++m_repaired;
        m_content.clear();
        return true;
    }
    NoteDamaged();
    Drop();
    return false;
}

void CLinkDeframer::NoteDamaged()
{
    ++m_damaged;
    if (!m_onDamage)
        return;
    Damage damage;
    damage.size = m_content.size();
    const uint8_t* c = m_content.data();
    if (damage.size >= kLinkDataHeaderSize && c[0] >> 4 == kLinkVersion
        && (c[0] & 0x07) == static_cast<uint8_t>(LinkFrameKind::Data) && LinkCrc8(c, 8) == c[8]) {
        damage.length = static_cast<size_t>(c[6] | (c[7] << 8));
        damage.headerKnown = damage.length <= kLinkMaxData;
    }
    if (damage.headerKnown) {
        damage.header.kind = LinkFrameKind::Data;
        damage.header.seq = c[1];
        damage.header.type = c[2];
        damage.header.control = c[3];
        damage.header.offset = static_cast<uint16_t>(c[4] | (c[5] << 8));
        damage.header.repairable = (c[0] & kLinkRepairBit) != 0;
    } else {
        damage.length = 0;
    }
    m_onDamage(damage);
}

void CLinkDeframer::Drop()
{
    m_skipped += m_content.size();
    m_content.clear();
    m_escaped = false;
    m_overlong = false;
}

void CLinkDeframer::Resync()
{
    // Bytes not read yet are read first; a frame found among them stays for Next.
    if (m_at < m_input.size())
        return;
    m_escaped = false;
    if (m_overlong || m_content.empty()) {
        Drop();
        return;
    }
    // A frame whose closing flag was lost waits for Next.
    m_hasPending = Close(m_pending);
}

void CLinkDeframer::Clear()
{
    m_input.clear();
    m_at = 0;
    m_content.clear();
    m_escaped = false;
    m_overlong = false;
    m_hasPending = false;
    m_recentCount = 0;
}

// The older framing started each frame with 0xA5 0xC3 and had no flags; its
// acknowledgements, polls and syncs are 12 bytes with a CRC-16. One of those,
// whole and good, tells that the peer speaks it.
void CLinkDeframer::WatchVersion1(uint8_t byte)
{
    constexpr size_t kSize = sizeof m_recent;
    if (m_recentCount == kSize)
        std::memmove(m_recent, m_recent + 1, kSize - 1);
    else
        ++m_recentCount;
    m_recent[m_recentCount - 1] = byte;
    if (m_recentCount == kSize && m_recent[0] == 0xA5 && m_recent[1] == 0xC3 && IsVersion1ControlFrame(m_recent)) {
        m_foreignVersion = 1;
        ++m_foreignFrames;
        m_recentCount = 0;
    }
}
