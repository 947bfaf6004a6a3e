#pragma once
// CArchiveString: an archive held in memory as text, used to build records for
// transmission and inter-application data. It carries no raw bytes: Read,
// Write, GetPosition and Seek keep the base behaviour.

#include "quelio/ArchiveText.h"

class CArchiveString : public CArchiveText
{
public:
    CArchiveString() = default;
    // An archive that reads the given text from its start.
    explicit CArchiveString(const CString& text)
        : m_text(text)
    { }

    // Copies the text, the read position and the line state.
    CArchiveString(const CArchiveString& other);
    CArchiveString& operator=(const CArchiveString& other);

    const CString& GetString() const { return m_text; }
    void SetString(const CString& text);

protected:
    size_t TextFetch(size_t count) override;
    void TextEmit(const char* bytes, size_t count) override;

private:
    // The read position: inside the window while there is one.
    size_t ReadPosition() const;

    CString m_text;
    size_t m_position = 0; // read position in m_text when there is no window
};
