#pragma once
// CTransportModemLine: a link transport seen as a modem line with blocking waits.

#include "quelio/LinkTransport.h"
#include "quelio/ModemLine.h"

#include <QByteArray>
#include <QElapsedTimer>

class CTransportModemLine : public IModemLine
{
public:
    explicit CTransportModemLine(CLinkTransport& transport);

    bool Write(const char* bytes, size_t count) override;
    size_t Read(char* buffer, size_t size, int timeoutMs) override;
    int64_t NowMs() override;
    bool IsUp() override { return m_transport.IsOpen(); }

    // Bytes read from the transport and not handed out yet.
    QByteArray TakeUnread();

private:
    CLinkTransport& m_transport;
    QByteArray m_unread;
    QElapsedTimer m_clock;
};
