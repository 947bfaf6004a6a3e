/*
 * Gives a modem dialogue blocking reads and writes over a link transport. Received bytes pass
 * through m_unread, which keeps what a caller's buffer could not take; Read serves that remainder
 * first, and TakeUnread hands it over.
 */
#include "quelio/TransportModemLine.h"

#include <algorithm>
#include <cstring>

CTransportModemLine::CTransportModemLine(CLinkTransport& transport)
    : m_transport(transport)
{
    m_clock.start();
}

bool CTransportModemLine::Write(const char* bytes, size_t count)
{
    if (!m_transport.Write(QByteArray(bytes, static_cast<qsizetype>(count))))
        return false;
    // Queued bytes get at most 5 seconds to leave; a timeout counts as failure.
    return m_transport.WaitForWritten(5000);
}

size_t CTransportModemLine::Read(char* buffer, size_t size, int timeoutMs)
{
    if (m_unread.isEmpty())
        m_unread = m_transport.ReadAll();
    // A timeout of 0 makes Read a plain poll that returns what is already there.
    if (m_unread.isEmpty() && timeoutMs > 0 && m_transport.WaitForReadyRead(timeoutMs))
        m_unread = m_transport.ReadAll();
    size_t count = std::min(size, static_cast<size_t>(m_unread.size()));
    if (count) {
        std::memcpy(buffer, m_unread.constData(), count);
        m_unread.remove(0, static_cast<qsizetype>(count));
    }
    return count;
}

int64_t CTransportModemLine::NowMs()
{
    return m_clock.elapsed();
}

QByteArray CTransportModemLine::TakeUnread()
{
    QByteArray unread;
    unread.swap(m_unread);
    return unread;
}
