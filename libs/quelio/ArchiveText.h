#pragma once
// CArchiveText: the value encoding shared by the file and string archives.
//
// Lines end with CR LF. A block name line is "[" name "]". Values on a line are
// separated by one blank. Strings and literal text are double-quoted with
// backslash escapes; ints and bytes are decimal; floats are written in their
// shortest round-trip decimal form (a NaN as 0x and its eight hex bits).
// docs/file-formats.md describes the encoding for other programs.

#include "quelio/QuelArchive.h"

#include <cstddef>

class CArchiveText : public CQuelArchive
{
public:
    CQuelArchive& operator>>(const char* literal) override;
    CQuelArchive& operator>>(CString& value) override;
    CQuelArchive& operator>>(unsigned char& value) override;
    CQuelArchive& operator>>(float& value) override;
    CQuelArchive& operator>>(int& value) override;

    CQuelArchive& operator<<(const char* literal) override;
    CQuelArchive& operator<<(const CString& value) override;
    CQuelArchive& operator<<(unsigned char value) override;
    CQuelArchive& operator<<(const float& value) override;
    CQuelArchive& operator<<(int value) override;

    void WriteBlockName(const CString& name) override;
    int ReadBlockName(CString* name) override;

protected:
    // Read side: the bytes at hand from the current read position are
    // [m_readNext, m_readEnd); the parser works on them directly and calls
    // TextFetch only when it needs more. TextFetch makes at least `count`
    // bytes available unless the data ends first, resets the window (an empty
    // one is nullptr, nullptr) and returns how many bytes it holds.
    virtual size_t TextFetch(size_t count) = 0;
    size_t TextAvailable(size_t count)
    {
        const size_t n = static_cast<size_t>(m_readEnd - m_readNext);
        return n >= count && n > 0 ? n : TextFetch(count);
    }
    const char* TextPointer() const { return m_readNext; }
    // Only over bytes TextAvailable reported.
    void TextAdvance(size_t count) { m_readNext += count; }
    const char* m_readNext = nullptr;
    const char* m_readEnd = nullptr;
    // Write side: appends bytes at the write position.
    virtual void TextEmit(const char* bytes, size_t count) = 0;

    // True while the current output line holds values and no line end.
    bool m_lineOpen = false;

private:
    int Peek(size_t offset)
    {
        if (static_cast<size_t>(m_readEnd - m_readNext) > offset)
            return static_cast<unsigned char>(m_readNext[offset]);
        return PeekFetching(offset);
    }
    int PeekFetching(size_t offset);
    void SkipBlanks()
    {
        // Usually no blank, or one before a value that is at hand.
        if (m_readNext != m_readEnd && *m_readNext != ' ')
            return;
        if (m_readEnd - m_readNext > 1 && m_readNext[1] != ' ') {
            ++m_readNext;
            return;
        }
        SkipBlanksFetching();
    }
    void SkipBlanksFetching();
    // The next value token: false when the line, a block name, raw data or the
    // data ends here (nothing consumed).
    bool ReadToken(CString& token);
    // Reads a token and lets parse store it into value when it parses.
    template<typename T, typename Parse> void ReadNumber(T& value, Parse parse);
    // Decodes the escape after a backslash into out; false at a line end.
    bool DecodeEscape(CString& out);
    void SkipLineEnd();
    void EmitToken(const char* bytes, size_t count);
    void EmitQuoted(const char* bytes, size_t count);
};
