#pragma once
// An in-memory link transport for tests: what the link writes goes to
// onWrite, what the test injects is read by the link. Both directions are
// delivered from the event loop, never from inside the caller.

#include "quelio/LinkTransport.h"

#include <QTimer>

#include <functional>

class CMemoryTransport : public CLinkTransport
{
public:
    std::function<void(const QByteArray&)> onWrite;

    bool Open() override { return m_open = true; }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    bool Write(const QByteArray& bytes) override
    {
        if (!m_open)
            return false;
        QTimer::singleShot(0, this, [this, bytes] {
            if (onWrite)
                onWrite(bytes);
        });
        return true;
    }
    QByteArray ReadAll() override
    {
        QByteArray bytes;
        bytes.swap(m_received);
        return bytes;
    }
    bool WaitForReadyRead(int) override { return !m_received.isEmpty(); }
    bool WaitForWritten(int) override { return m_open; }
    int ByteTimeUs() const override { return 0; }

    // Bytes for the link to read.
    void Inject(const QByteArray& bytes)
    {
        m_received += bytes;
        QTimer::singleShot(0, this, [this] { emit ReadyRead(); });
    }

private:
    bool m_open = false;
    QByteArray m_received;
};
