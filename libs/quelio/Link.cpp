#include "quelio/Link.h"

#include "quelio/PacketEvent.h"
#include "quelio/PacketTarget.h"
#include "quelio/TransportModemLine.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace {

const char kPortClosed[] = "Communications port is not open.";

} // namespace

class CLink::ModemScope
{
public:
    explicit ModemScope(CLink& link)
        : m_link(link)
    {
        m_link.m_modemBusy = true;
        m_link.m_transport->WaitForWritten(2000);
    }
    ~ModemScope()
    {
        m_link.m_modemBusy = false;
        // Whatever came after the dialogue belongs to the protocol again.
        QByteArray rest = m_link.m_modemLine->TakeUnread() + m_link.m_transport->ReadAll();
        if (m_link.m_modem->IsDataMode())
            m_link.Feed(rest);
        m_link.Service();
    }

private:
    CLink& m_link;
};

CLink::CLink(QObject* parent)
    : QObject(parent)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CLink::OnTimer);
    m_engine.SetPacketSink([this](const CLinkPacket& packet) { Deliver(packet); });
}

CLink::~CLink()
{
    End();
}

int CLink::Begin(std::unique_ptr<CLinkTransport> transport)
{
    End();
    if (!transport || !transport->Open())
        return 0;
    m_transport = std::move(transport);
    CLinkTiming timing = m_timing;
    timing.byteTimeUs = m_transport->ByteTimeUs();
    m_engine.SetTiming(timing);
    m_engine.Abort(Now());
    m_modemLine = std::make_unique<CTransportModemLine>(*m_transport);
    m_modem = std::make_unique<CHayesModem>(*m_modemLine, m_modemTiming);
    connect(m_transport.get(), &CLinkTransport::ReadyRead, this, &CLink::OnReadyRead);
    return 1;
}

void CLink::End()
{
    m_timer.stop();
    m_engine.Abort(Now());
    if (m_modem)
        m_modemStatus = m_modem->GetStatus();
    m_modem.reset();
    m_modemLine.reset();
    if (m_transport) {
        m_transport->disconnect(this);
        m_transport->Close();
        m_transport.reset();
    }
}

bool CLink::IsOpen() const
{
    return m_transport && m_transport->IsOpen();
}

void CLink::Abort()
{
    m_engine.Abort(Now());
    Service();
}

int CLink::Register(int message, int type, QObject* receiver, void* buffer1, void* buffer2, int size)
{
    if (type < 0 || type > 0xFF || size < 0)
        return 0;
    Registration& registration = m_registrations[type];
    registration.message = message;
    registration.receiver = receiver;
    registration.buffer1 = static_cast<uint8_t*>(buffer1);
    registration.buffer2 = static_cast<uint8_t*>(buffer2);
    registration.size = size;
    return 1;
}

int CLink::Unregister(int type)
{
    return m_registrations.erase(type) ? 1 : 0;
}

int CLink::SendPacket(int type, int control, int value)
{
    if (!IsOpen())
        return 0;
    int result = m_engine.QueueCommand(
        static_cast<uint8_t>(type), static_cast<uint8_t>(control), static_cast<uint16_t>(value), Now());
    Service();
    return result;
}

int CLink::SendData(int type, int control, const void* data, int offset, int length)
{
    if (!IsOpen() || offset < 0 || offset > 0xFFFF || length < 0 || (length > 0 && !data))
        return 0;
    int result = m_engine.QueueData(static_cast<uint8_t>(type), static_cast<uint8_t>(control),
        static_cast<uint16_t>(offset), static_cast<const uint8_t*>(data), static_cast<size_t>(length), Now());
    Service();
    return result;
}

int CLink::GetSendStatus() const
{
    return static_cast<int>(std::min<size_t>(m_engine.PendingBytes(), 0x7FFFFFFF));
}

int CLink::GetPacketActivity()
{
    // Bytes may be waiting while a modem dialogue held the port.
    return m_engine.TakeActivity() ? 1 : 0;
}

void CLink::SetTiming(const CLinkTiming& timing)
{
    m_timing = timing;
    CLinkTiming applied = timing;
    applied.byteTimeUs = m_transport ? m_transport->ByteTimeUs() : 0;
    m_engine.SetTiming(applied);
}

void CLink::SetModemTiming(const CHayesTiming& timing)
{
    m_modemTiming = timing;
    if (m_modemLine)
        m_modem = std::make_unique<CHayesModem>(*m_modemLine, m_modemTiming);
}

int CLink::InitializeModem()
{
    if (!IsOpen()) {
        m_modemStatus = kPortClosed;
        return 0;
    }
    ModemScope scope(*this);
    return m_modem->Initialize();
}

int CLink::Dial(const char* number)
{
    if (!IsOpen()) {
        m_modemStatus = kPortClosed;
        return 0;
    }
    ModemScope scope(*this);
    return m_modem->Dial(number);
}

int CLink::HangUp()
{
    if (!IsOpen()) {
        m_modemStatus = kPortClosed;
        return 0;
    }
    ModemScope scope(*this);
    return m_modem->HangUp();
}

void CLink::OnReadyRead()
{
    if (m_modemBusy || !m_transport)
        return;
    Feed(m_transport->ReadAll());
    Service();
}

void CLink::Feed(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    m_modem->WatchData(data, static_cast<size_t>(bytes.size()));
    m_engine.Receive(data, static_cast<size_t>(bytes.size()), Now());
    // A peer of another protocol version is not understood: say so once.
    if (m_engine.ForeignVersion() != m_foreignVersion) {
        m_foreignVersion = m_engine.ForeignVersion();
        qWarning("%s", m_engine.PeerVersionProblem().c_str());
    }
}

void CLink::OnTimer()
{
    if (m_modemBusy)
        return;
    m_engine.Tick(Now());
    Service();
}

void CLink::Service()
{
    if (!m_transport)
        return;
    if (!m_modemBusy && m_engine.HasOutput()) {
        std::vector<uint8_t> out = m_engine.TakeOutput();
        // A modem taking commands would read frames as commands: they are
        // dropped, and the protocol recovers once a call is up again.
        if (!m_modem->IsCommandMode())
            m_transport->Write(
                QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size())));
    }
    int64_t deadline = m_engine.NextDeadline();
    if (deadline < 0)
        m_timer.stop();
    else
        m_timer.start(static_cast<int>(std::clamp<int64_t>(deadline - Now(), 0, 60000)));
}

void CLink::Deliver(const CLinkPacket& packet)
{
    auto found = m_registrations.find(packet.type);
    if (found == m_registrations.end())
        return;
    Registration& registration = found->second;
    QObject* receiver = registration.receiver.data();
    if (!receiver)
        return; // its buffers went with it
    CPacketTarget target = ChoosePacketTarget(
        registration.buffer1, registration.buffer2, registration.size, packet.control, packet.offset, packet.length);
    if (target.buffer && target.count)
        std::memcpy(target.buffer + target.at, packet.data, target.count);
    QCoreApplication::postEvent(receiver, new CPacketEvent(registration.message, packet.control, target.length));
}
