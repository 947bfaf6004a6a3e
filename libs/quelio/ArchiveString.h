#pragma once
// CArchiveString: an archive held in memory as text, used to build records for
// transmission and inter-application data. It carries no raw bytes: Read,
// Write, GetPosition and Seek keep the base behaviour.

#include "quelio/ArchiveText.h"

#include <cstdint>

class CArchiveString : public CArchiveText
{
public:
    CArchiveString() = default;
    // An archive that reads the given text from its start.
    explicit CArchiveString(const CString& text) : m_text(text) {}

    const CString& GetString() const { return m_text; }
    void SetString(const CString& text);

protected:
    size_t TextAvailable(size_t count) override;
    const char* TextPointer() override;
    void TextAdvance(size_t count) override;
    void TextEmit(const char* bytes, size_t count) override;

private:
    CString m_text;
    int32_t m_position = 0; // read position in m_text
};
