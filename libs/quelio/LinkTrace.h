#pragma once
// CLinkTrace: a text file with one line for every frame sent and received on
// the link, for a service technician: local time to the millisecond,
// direction, kind, sequence number, the frame's fields and the CRC verdict;
// and one line for each change of the port (opened, closed, lost, reopened).
// Lines are appended and flushed one by one, so the file is complete up to
// the moment the program stops, however it stops. Format: docs/link-protocol.md.

#include "quelio/CString.h"
#include "quelio/LinkEngine.h"

#include <QFile>
#include <QString>

class CLinkTrace
{
public:
    // Opens path for appending and writes the session's first line; 0 with
    // error set when it cannot be written.
    int Open(const QString& path, CString& error);
    bool IsOpen() const { return m_file.isOpen(); }

    void Frame(const CLinkFrameEvent& frame);
    // A line about the port ("opened /dev/pts/3").
    void Note(const CString& text);

    // The text of one frame's line, without time and line end.
    static CString Describe(const CLinkFrameEvent& frame);

private:
    void WriteLine(const CString& text);

    QFile m_file;
};
