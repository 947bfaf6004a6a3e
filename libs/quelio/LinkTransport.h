#pragma once
// CLinkTransport: the byte pipe under the link (a serial port, a pseudo-
// terminal, or a test's in-memory fake). Used on the thread that created it.

#include "quelio/CString.h"

#include <QByteArray>
#include <QObject>

class CLinkTransport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Queues bytes for writing; returns at once.
    virtual bool Write(const QByteArray& bytes) = 0;
    // Everything received and not read yet.
    virtual QByteArray ReadAll() = 0;
    // Blocking waits, for modem dialogues only: until bytes arrive, and until
    // everything queued has been written.
    virtual bool WaitForReadyRead(int msecs) = 0;
    virtual bool WaitForWritten(int msecs) = 0;
    // Bytes queued by Write and not yet handed to the device.
    virtual qint64 BytesToWrite() const { return 0; }
    // Time of one byte on the line, 0 when the transport is not paced (a
    // pseudo-terminal, memory); the protocol's timeouts wait for it.
    virtual int ByteTimeUs() const = 0; // microseconds
    // Why the latest Open failed, or why the line was lost; empty when not known.
    virtual CString ErrorText() const { return CString(); }
    // The device as messages and the trace name it.
    virtual CString Name() const { return CString(); }

signals:
    // Bytes arrived.
    void ReadyRead();
    // The device went away under the open port (it hung up, the adapter was
    // unplugged): the transport has closed it and may be opened again later.
    void Lost();
};
