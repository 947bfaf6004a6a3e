#include "quelio/Link.h"

#include "quelio/LinkLog.h"
#include "quelio/PacketEvent.h"
#include "quelio/PacketTarget.h"
#include "quelio/TransportModemLine.h"

#include <QCoreApplication>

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
    m_reopenTimer.setSingleShot(true);
    connect(&m_reopenTimer, &QTimer::timeout, this, &CLink::OnReopenTimer);
    m_engine.SetPacketSink([this](const CLinkPacket& packet) { Deliver(packet); });
}

CLink::~CLink()
{
    End();
}

int CLink::Begin(std::unique_ptr<CLinkTransport> transport)
{
    End();
    if (!transport) {
        m_lastError = "no port";
        return 0;
    }
    if (!transport->Open()) {
        m_lastError = transport->ErrorText();
        Trace("cannot open " + transport->Name() + ": " + m_lastError);
        return 0;
    }
    m_lastError.Empty();
    m_transport = std::move(transport);
    m_modemLine = std::make_unique<CTransportModemLine>(*m_transport);
    m_reopenMs = m_firstReopenMs;
    Attach();
    connect(m_transport.get(), &CLinkTransport::ReadyRead, this, &CLink::OnReadyRead);
    // Queued: the transport may report the loss from inside one of its calls.
    connect(m_transport.get(), &CLinkTransport::Lost, this, &CLink::OnTransportLost, Qt::QueuedConnection);
    Trace("opened " + m_transport->Name());
    qCInfo(lcLink) << "opened" << m_transport->Name().c_str();
    return 1;
}

void CLink::Attach()
{
    CLinkTiming timing = m_timing;
    timing.byteTimeUs = m_transport->ByteTimeUs();
    m_engine.SetTiming(timing);
    m_engine.Abort(Now());
    m_framesAtOpen = m_engine.Stats().framesIn;
    // Whatever the modem was doing went with the device.
    m_modem = std::make_unique<CHayesModem>(*m_modemLine, m_modemTiming);
}

void CLink::OnTransportLost()
{
    if (!m_transport || m_transport->IsOpen() || m_lost)
        return; // closed, replaced or reopened meanwhile
    m_lost = true;
    m_lastError = m_transport->ErrorText();
    m_timer.stop();
    m_engine.Abort(Now());
    // A device that worked since it was opened is looked for again soon; one
    // that keeps going away at once is looked for less and less often.
    if (m_engine.Stats().framesIn > m_framesAtOpen)
        m_reopenMs = m_firstReopenMs;
    Trace("lost " + m_transport->Name() + ": " + m_lastError);
    qCInfo(lcLink) << "lost" << m_transport->Name().c_str() << m_lastError.c_str();
    m_reopenTimer.start(m_reopenMs);
    emit Lost();
}

void CLink::OnReopenTimer()
{
    if (!m_lost || !m_transport)
        return;
    if (m_transport->Open()) {
        m_lost = false;
        m_reopenMs = m_firstReopenMs;
        Attach();
        Trace("reopened " + m_transport->Name());
        qCInfo(lcLink) << "reopened" << m_transport->Name().c_str();
        emit Reopened();
        Service();
        return;
    }
    m_reopenMs = std::min(2 * m_reopenMs, m_longestReopenMs);
    m_reopenTimer.start(m_reopenMs);
}

void CLink::SetReopenDelays(int firstMs, int longestMs)
{
    m_firstReopenMs = std::max(firstMs, 10);
    m_longestReopenMs = std::max(longestMs, m_firstReopenMs);
    m_reopenMs = m_firstReopenMs;
}

int CLink::SetTraceFile(const QString& path, CString& error)
{
    m_engine.SetFrameObserver({});
    m_trace.reset();
    if (path.isEmpty())
        return 1;
    auto trace = std::make_unique<CLinkTrace>();
    if (!trace->Open(path, error))
        return 0;
    m_trace = std::move(trace);
    m_engine.SetFrameObserver([this](const CLinkFrameEvent& frame) { m_trace->Frame(frame); });
    if (IsOpen())
        Trace("open " + m_transport->Name());
    return 1;
}

void CLink::Trace(const CString& text)
{
    if (m_trace)
        m_trace->Note(text);
}

void CLink::End()
{
    m_reopenTimer.stop();
    m_lost = false;
    m_timer.stop();
    m_engine.Abort(Now());
    if (m_modem)
        m_modemStatus = m_modem->GetStatus();
    m_modem.reset();
    m_modemLine.reset();
    if (m_transport) {
        Trace("closed " + m_transport->Name());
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
        const std::string problem = m_engine.PeerVersionProblem();
        qCWarning(lcLink, "%s", problem.c_str());
        Trace(CString(problem.c_str()));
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
