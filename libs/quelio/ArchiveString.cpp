/*
 * Keeps the whole archive in one string: reading hands out all unread text as a single window, and
 * writing appends to the end without moving the read position. That position is in m_readNext
 * while a window exists and in m_position otherwise.
 */
#include "quelio/ArchiveString.h"

CArchiveString::CArchiveString(const CArchiveString& other)
    : CArchiveText(other)
    , m_text(other.m_text)
    , m_position(other.ReadPosition())
{
    // The window pointed into the other's text.
    m_readNext = m_readEnd = nullptr;
}

CArchiveString& CArchiveString::operator=(const CArchiveString& other)
{
    if (this != &other) {
        CArchiveText::operator=(other);
        m_text = other.m_text;
        // The other's m_position can be out of date while it has a window, so its position is
        // computed.
        m_position = other.ReadPosition();
        m_readNext = m_readEnd = nullptr;
    }
    return *this;
}

void CArchiveString::SetString(const CString& text)
{
    m_text = text;
    m_position = 0;
    m_readNext = m_readEnd = nullptr;
    // The next token written then gets no separating blank in front.
    m_lineOpen = false;
}

size_t CArchiveString::ReadPosition() const
{
    return m_readNext ? static_cast<size_t>(m_readNext - m_text.data()) : m_position;
}

size_t CArchiveString::TextFetch(size_t)
{
    m_position = ReadPosition();
    m_readNext = m_readEnd = nullptr;
    if (m_position >= m_text.size())
        return 0;
    m_readNext = m_text.data() + m_position;
    m_readEnd = m_text.data() + m_text.size();
    return m_text.size() - m_position;
}

void CArchiveString::TextEmit(const char* bytes, size_t count)
{
    // Appending may move the text: the read window is taken again after it.
    m_position = ReadPosition();
    m_readNext = m_readEnd = nullptr;
    m_text.append(bytes, count);
}
