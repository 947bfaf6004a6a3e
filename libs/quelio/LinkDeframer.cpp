#include "LinkDeframer.h"

#include <algorithm>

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
            m_start += size;
            if (m_start > 4 * kLinkMaxData)
                Compact();
            return true;
        case LinkParse::NeedMore:
            Compact();
            return false;
        case LinkParse::Invalid:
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
    if (m_start < m_buffer.size()) {
        ++m_start;
        ++m_skipped;
    }
}

void CLinkDeframer::Clear()
{
    m_buffer.clear();
    m_start = 0;
}

void CLinkDeframer::Compact()
{
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
    m_start = 0;
}
