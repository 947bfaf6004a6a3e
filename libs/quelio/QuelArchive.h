#pragma once
// CQuelArchive: the polymorphic record stream every persistent record is
// written to and read from. The concrete archives (file and string) and their
// value encoding live beside it in QuelIO; this base carries only the
// default behaviour of the raw and block-name operations.
//
// Record convention: a record is a sequence of named blocks; a block holds
// value lines (label, typed values, "\r\n"); raw data follows the last block
// after the marker byte 0x1A (file archives only).

#include "quelio/CString.h"

class CQuelArchive
{
public:
    virtual ~CQuelArchive() = default;

    // Called with "\r\n": consumes the end of the current value line.
    virtual CQuelArchive& operator>>(const char* literal) = 0;
    virtual CQuelArchive& operator>>(CString& value) = 0;
    virtual CQuelArchive& operator>>(unsigned char& value) = 0;
    virtual CQuelArchive& operator>>(float& value) = 0;
    virtual CQuelArchive& operator>>(int& value) = 0;

    // Literal text: labels, the line terminator "\r\n", literal words.
    virtual CQuelArchive& operator<<(const char* literal) = 0;
    virtual CQuelArchive& operator<<(const CString& value) = 0;
    virtual CQuelArchive& operator<<(unsigned char value) = 0;
    virtual CQuelArchive& operator<<(const float& value) = 0;
    virtual CQuelArchive& operator<<(int value) = 0;

    // Raw bytes; the base carries none.
    virtual unsigned Read(void* /*buffer*/, unsigned /*count*/) { return 0; }
    virtual void Write(const void* /*buffer*/, unsigned /*count*/) { }
    virtual unsigned long GetPosition() { return 0; }
    // from: 0 start, 1 current position, 2 end.
    virtual long Seek(long /*offset*/, unsigned /*from*/) { return 0; }

    virtual void WriteBlockName(const CString& /*name*/) { }
    // 0: no block name here; -1: end of the data; other: a name was delivered.
    virtual int ReadBlockName(CString* /*name*/) { return 0; }
};

// The raw-data marker that follows the text of a record's last block.
constexpr unsigned char kArchiveRawMarker = 0x1A;
