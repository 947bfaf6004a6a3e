#include "quelio/ArchiveString.h"

void CArchiveString::SetString(const CString& text)
{
    m_text = text;
    m_position = 0;
    m_lineOpen = false;
}

size_t CArchiveString::TextAvailable(size_t)
{
    size_t pos = static_cast<size_t>(m_position);
    return pos < m_text.size() ? m_text.size() - pos : 0;
}

const char* CArchiveString::TextPointer()
{
    return m_text.data() + m_position;
}

void CArchiveString::TextAdvance(size_t count)
{
    size_t pos = static_cast<size_t>(m_position) + count;
    m_position = static_cast<int32_t>(pos < m_text.size() ? pos : m_text.size());
}

void CArchiveString::TextEmit(const char* bytes, size_t count)
{
    m_text.append(bytes, count);
}
