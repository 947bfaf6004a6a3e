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
    // Read side: the bytes from the current read position. TextAvailable makes
    // at least `count` bytes available unless the data ends first, and returns
    // how many are.
    virtual size_t TextAvailable(size_t count) = 0;
    virtual const char* TextPointer() = 0;
    virtual void TextAdvance(size_t count) = 0;
    // Write side: appends bytes at the write position.
    virtual void TextEmit(const char* bytes, size_t count) = 0;

    // True while the current output line holds values and no line end.
    bool m_lineOpen = false;

private:
    int Peek(size_t offset);
    void SkipBlanks();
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
