/*
 * Buffers a byte stream and cuts it into frames, with m_start marking the end of the consumed
 * part; several frames may arrive in one Feed, so Next is called until it returns NeedMore or
 * TooLarge.
 */
#include "interapp/InterAppFrameReader.h"

void CInterAppFrameReader::Feed(const char* data, size_t size)
{
    if (m_broken || size == 0)
        return;
    // Drop what was consumed before the buffer grows again.
    if (m_start > 0 && m_start * 2 >= m_buffer.size()) {
        // Waiting until half is consumed limits the copying: with 60 of 100 bytes consumed, 40
        // move.
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
    m_buffer.append(data, size);
}

CInterAppFrameReader::Result CInterAppFrameReader::Next(CInterAppFrame& frame)
{
    if (m_broken)
        return TooLarge;
    if (Pending() < InterApp::kLengthSize)
        return NeedMore;
    const uint32_t length = InterAppReadLength(m_buffer.data() + m_start);
    if (length > InterApp::kMaxFrame) {
        m_broken = true;
        m_buffer.clear();
        m_start = 0;
        return TooLarge;
    }
    if (Pending() - InterApp::kLengthSize < length)
        return NeedMore;
    const char* payload = m_buffer.data() + m_start + InterApp::kLengthSize;
    const bool parsed = ParseInterAppPayload(payload, length, frame);
    // Advances even when parsing failed: a length of 0 consumes 4 bytes and gives Malformed.
    m_start += InterApp::kLengthSize + length;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    return parsed ? Frame : Malformed;
}
