/*
 * Moves bytes between a serial transport, a protocol engine and a modem dialogue on one event
 * loop. Received bytes go from OnReadyRead through Feed into the engine, whose packets come back
 * through Deliver into a queue that HandOver empties later from an event. Outgoing work waits in
 * the engine until Service writes what is ready and sets m_timer for the next deadline, so
 * sending, Abort and reading end there. While m_modemBusy is set, Service writes no frames.
 * m_modem and m_modemLine are made and dropped together with m_transport, so code that has checked
 * the transport uses them unchecked.
 */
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
constexpr int kModemHoldMs = 2000; // longest wait for the protocol's output before a modem dialogue
constexpr int kModemHoldPollMs = 10;
constexpr int kCancelWriteMs = 200; // for the CR that stops a dial, before the port closes

} // namespace

// Gives the port to a blocking modem operation for one scope. InitializeModem, Dial and HangUp
// build it after their checks; their return value is computed before the destructor runs, so the
// operation is over when the protocol gets the port back.
class CLink::ModemScope
{
public:
    explicit ModemScope(CLink& link)
        : m_link(link)
    {
        // Set before the wait, so that Service adds nothing while the frames already handed to the
        // transport drain.
        m_link.m_modemBusy = true;
        m_link.m_transport->WaitForWritten(2000);
    }
    ~ModemScope()
    {
        // Cleared first, because the Service call at the end writes nothing while it is set.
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

// The timers are single-shot: each handler decides whether another wait is needed. The clock
// starts here because Now, which the engine and the dialogue get their times from, reads it.
CLink::CLink(QObject* parent)
    : QObject(parent)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CLink::OnTimer);
    m_reopenTimer.setSingleShot(true);
    connect(&m_reopenTimer, &QTimer::timeout, this, &CLink::OnReopenTimer);
    m_modemTimer.setSingleShot(true);
    connect(&m_modemTimer, &QTimer::timeout, this, &CLink::OnModemTimer);
    m_engine.SetPacketSink([this](const CLinkPacket& packet) { Deliver(packet); });
}

CLink::~CLink()
{
    End();
}

int CLink::Begin(std::unique_ptr<CLinkTransport> transport)
{
    // Runs before the argument is checked, so even a null transport closes the link that was open.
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
    emit Opened();
    return 1;
}

// The pending bytes are looked at before the abort, which takes them away. One abort counts as one
// drop however many bytes were waiting, and none when nothing was.
void CLink::AbortEngine()
{
    if (m_engine.PendingBytes() > 0)
        ++m_drops;
    m_engine.Abort(Now());
}

// Runs after each successful open, from Begin and from OnReopenTimer. The byte time is read again
// here because it belongs to the device, while m_timing keeps what the caller asked for.
void CLink::Attach()
{
    CLinkTiming timing = m_timing;
    timing.byteTimeUs = m_transport->ByteTimeUs();
    m_engine.SetTiming(timing);
    AbortEngine();
    m_framesAtOpen = m_engine.Stats().framesIn;
    // Whatever the modem was doing went with the device.
    m_modem = std::make_unique<CHayesModem>(*m_modemLine, m_modemTiming);
}

void CLink::OnTransportLost()
{
    // The signal is queued, so it can arrive after End or after a new Begin; m_lost also keeps a
    // second report from starting the reopening again.
    if (!m_transport || m_transport->IsOpen() || m_lost)
        return; // closed, replaced or reopened meanwhile
    m_lost = true;
    m_lastError = m_transport->ErrorText();
    // The dialogue is told of the loss before EndModem, so that its status is settled when
    // ModemDone goes out with 0.
    if (m_asyncModem) {
        m_modem->Dialogue().LineLost();
        EndModem(0);
    }
    // Stopped after EndModem, whose Service call may have started it again.
    m_timer.stop();
    AbortEngine();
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
        emit Opened();
        Service();
        return;
    }
    // Doubles after each failed attempt: with the default delays the waits are 500, 1000, 2000,
    // 4000 and then 8000 ms from there on.
    m_reopenMs = std::min(2 * m_reopenMs, m_longestReopenMs);
    m_reopenTimer.start(m_reopenMs);
}

void CLink::SetReopenDelays(int firstMs, int longestMs)
{
    // At least 10 ms keeps the attempts from becoming a busy loop, and the longest delay is never
    // below the first. A reopen wait already running keeps its old length.
    m_firstReopenMs = std::max(firstMs, 10);
    m_longestReopenMs = std::max(longestMs, m_firstReopenMs);
    m_reopenMs = m_firstReopenMs;
}

int CLink::SetTraceFile(const QString& path, CString& error)
{
    // The observer goes before the trace because it uses m_trace without a check. The old trace
    // has ended even when the new file cannot be opened.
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

// The order matters: the dialogue is cancelled while the port can still carry its last bytes, and
// the modem, its line and the transport go in that order because each is built on the next.
// Registrations and packets already queued for HandOver stay. With nothing open, the call does no
// harm to the state and Begin relies on that.
void CLink::End()
{
    m_reopenTimer.stop();
    m_lost = false;
    // A dialogue in progress ends now: the modem is told to stop dialling.
    if (m_asyncModem) {
        CancelModem();
        if (m_transport && m_transport->IsOpen())
            m_transport->WaitForWritten(kCancelWriteMs);
    }
    m_timer.stop();
    AbortEngine();
    // Keeps the dialogue's last status for GetModemStatus, unless the link has set a newer one
    // itself.
    if (m_modem && !m_linkModemStatus)
        SetModemStatus(m_modem->GetStatus());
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
    AbortEngine();
    Service();
}

// The buffers stay the caller's and must exist as long as the registration and its receiver do.
// Packets of this type already queued go to the new registration, since HandOver looks it up only
// when it copies.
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
    // Limited to the largest int, so that a huge backlog cannot turn negative or look like 0.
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
    // Without a transport the byte time is 0 for now; Attach puts in the real one when a port
    // opens.
    applied.byteTimeUs = m_transport ? m_transport->ByteTimeUs() : 0;
    m_engine.SetTiming(applied);
}

void CLink::SetModemTiming(const CHayesTiming& timing)
{
    m_modemTiming = timing;
    // The dialogue in progress belongs to the modem object about to be replaced, so it is ended
    // first.
    if (m_asyncModem)
        CancelModem();
    if (m_modemLine)
        m_modem = std::make_unique<CHayesModem>(*m_modemLine, m_modemTiming);
}

int CLink::InitializeModem()
{
    if (!IsOpen()) {
        SetModemStatus(kPortClosed);
        return 0;
    }
    if (m_modemBusy)
        return 0; // the status stays that of the operation running
    m_linkModemStatus = false;
    ModemScope scope(*this);
    return m_modem->Initialize();
}

int CLink::Dial(const char* number)
{
    if (!IsOpen()) {
        SetModemStatus(kPortClosed);
        return 0;
    }
    if (m_modemBusy)
        return 0; // the status stays that of the operation running
    m_linkModemStatus = false;
    ModemScope scope(*this);
    return m_modem->Dial(number);
}

int CLink::HangUp()
{
    if (!IsOpen()) {
        SetModemStatus(kPortClosed);
        return 0;
    }
    if (m_modemBusy)
        return 0; // the status stays that of the operation running
    m_linkModemStatus = false;
    ModemScope scope(*this);
    return m_modem->HangUp();
}

void CLink::SetModemStatus(const CString& status)
{
    m_modemStatus = status;
    m_linkModemStatus = true;
}

int CLink::StartInitializeModem()
{
    return StartModem(ModemStart::Initialize, CString());
}

int CLink::StartDial(const char* number)
{
    return StartModem(ModemStart::Dial, number ? CString(number) : CString());
}

int CLink::StartHangUp()
{
    return StartModem(ModemStart::HangUp, CString());
}

// Starts an asynchronous operation, or refuses it. Either way ModemDone is queued, so it comes
// after this call has returned, even when the dialogue finishes at once.
int CLink::StartModem(ModemStart start, const CString& number)
{
    if (!IsOpen() || m_modemBusy) {
        // Refused; the status of an operation running stays.
        if (!IsOpen())
            SetModemStatus(kPortClosed);
        QMetaObject::invokeMethod(
            this, [this] { emit ModemDone(0); }, Qt::QueuedConnection);
        return 0;
    }
    // The first flag stops Service from writing frames; the second sends incoming bytes to the
    // dialogue once the hold is over. During the hold they still go to the engine.
    m_modemBusy = m_asyncModem = true;
    m_modemStart = start;
    m_modemNumber = number;
    m_linkModemStatus = false;
    // The protocol's frames already queued leave the port first: an escape
    // needs silence before its "+++".
    m_modemHolding = true;
    m_modemHoldSince = Now();
    BeginModem();
    return 1;
}

void CLink::BeginModem()
{
    // Looks again every 10 ms until the port has drained. After 2000 ms the dialogue starts
    // anyway, so a port that never drains cannot block it for good.
    if (m_transport->BytesToWrite() > 0 && Now() - m_modemHoldSince < kModemHoldMs) {
        m_modemTimer.start(kModemHoldPollMs);
        return;
    }
    m_modemHolding = false;
    CHayesDialogue& dialogue = m_modem->Dialogue();
    switch (m_modemStart) {
    case ModemStart::Initialize:
        dialogue.StartInitialize(Now());
        break;
    case ModemStart::Dial:
        dialogue.StartDial(m_modemNumber.c_str(), Now());
        break;
    case ModemStart::HangUp:
        dialogue.StartHangUp(Now());
        break;
    }
    PumpModem();
}

// One pass of the dialogue: time first, then output, then the result. A failed write is reported
// before the result is asked for, so an end it causes is seen in the same pass. Once finished, the
// timer must not start again, hence the return.
void CLink::PumpModem()
{
    CHayesDialogue& dialogue = m_modem->Dialogue();
    dialogue.Tick(Now());
    if (dialogue.HasOutput()) {
        const CString output = dialogue.TakeOutput();
        if (!m_transport->Write(QByteArray(output.data(), static_cast<qsizetype>(output.size()))))
            dialogue.WriteFailed();
    }
    if (dialogue.TakeFinished()) {
        EndModem(dialogue.GetResult());
        return;
    }
    const int64_t deadline = dialogue.NextDeadline();
    // A deadline already past gives 0 and fires on the next turn of the event loop; one 90 s away
    // wakes the dialogue after 60 s, and the next pass waits for the rest.
    m_modemTimer.start(static_cast<int>(std::clamp<int64_t>(deadline - Now(), 0, 60000)));
}

void CLink::OnModemTimer()
{
    if (!m_asyncModem || !m_transport)
        return;
    if (m_modemHolding)
        BeginModem();
    else
        PumpModem();
}

void CLink::OnModemBytes(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    // The count of bytes the dialogue used up: if 20 of 30 were taken and the dial succeeded, the
    // last 10 go to Feed. PumpModem must run in between, as it clears m_modemBusy through
    // EndModem.
    const size_t taken = m_modem->Dialogue().Receive(data, static_cast<size_t>(bytes.size()), Now());
    PumpModem();
    // What came after the result that ended a dial belongs to the far end.
    if (!m_modemBusy && m_modem->IsDataMode() && taken < static_cast<size_t>(bytes.size()))
        Feed(bytes.mid(static_cast<qsizetype>(taken)));
    Service();
}

void CLink::CancelModem()
{
    if (!m_asyncModem)
        return;
    CHayesDialogue& dialogue = m_modem->Dialogue();
    // During the hold the dialogue has not been started, so the link supplies the status itself.
    if (m_modemHolding)
        SetModemStatus(CHayesDialogue::kCancelled);
    dialogue.Cancel(Now());
    // Written directly, since no further PumpModem pass follows for this operation.
    if (dialogue.HasOutput() && m_transport) {
        const CString output = dialogue.TakeOutput();
        m_transport->Write(QByteArray(output.data(), static_cast<qsizetype>(output.size())));
    }
    dialogue.TakeFinished();
    EndModem(0);
}

// The flags are cleared before Service, which then sends the frames held back meanwhile and sets
// m_timer again. ModemDone is queued so that no listener runs inside CancelModem or End.
void CLink::EndModem(int result)
{
    m_modemTimer.stop();
    m_modemBusy = m_asyncModem = m_modemHolding = false;
    QMetaObject::invokeMethod(
        this, [this, result] { emit ModemDone(result); }, Qt::QueuedConnection);
    Service();
}

void CLink::OnReadyRead()
{
    if (!m_transport)
        return;
    if (m_asyncModem && !m_modemHolding) {
        OnModemBytes(m_transport->ReadAll());
        return;
    }
    // A blocking operation reads the port itself; ModemScope fetches what is left when it ends.
    if (m_modemBusy && !m_asyncModem)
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
        // Remembering the version keeps later frames of the same one silent; a different value is
        // reported again.
        m_foreignVersion = m_engine.ForeignVersion();
        const std::string problem = m_engine.PeerVersionProblem();
        qCWarning(lcLink, "%s", problem.c_str());
        Trace(CString(problem.c_str()));
    }
}

void CLink::OnTimer()
{
    // The timer is not set again here; the Service call that follows the modem operation does
    // that.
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
    // Negative means the engine waits for nothing. Otherwise the wait is limited to 0 to 60000 ms,
    // and an early wake-up only ticks the engine and sets the timer anew.
    int64_t deadline = m_engine.NextDeadline();
    if (deadline < 0)
        m_timer.stop();
    else
        m_timer.start(static_cast<int>(std::clamp<int64_t>(deadline - Now(), 0, 60000)));
}

namespace {

// Posted to the link when the first packet is queued for handing over.
const QEvent::Type kHandOverEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

// Drops types nobody registered and copies the data of the others, so the queue does not depend on
// the engine's memory.
void CLink::Deliver(const CLinkPacket& packet)
{
    if (m_registrations.find(packet.type) == m_registrations.end())
        return;
    Delivery delivery;
    delivery.type = packet.type;
    delivery.control = packet.control;
    delivery.offset = packet.offset;
    if (packet.data && packet.length)
        delivery.data.assign(packet.data, packet.data + packet.length);
    // Taken before the push: of three packets from one read only the first posts an event, and
    // HandOver handles the three together.
    const bool first = m_deliveries.empty();
    m_deliveries.push_back(std::move(delivery));
    if (first)
        QCoreApplication::postEvent(this, new QEvent(kHandOverEvent));
}

bool CLink::event(QEvent* e)
{
    // The rest must reach QObject, which also runs the queued calls that emit ModemDone.
    if (e->type() != kHandOverEvent)
        return QObject::event(e);
    HandOver();
    return true;
}

void CLink::HandOver()
{
    // A receiver that runs an event loop (a message box) gets the next packet
    // only once it has returned: the outer call goes on with the queue.
    if (m_handingOver)
        return;
    m_handingOver = true;
    while (!m_deliveries.empty()) {
        // Taken off the queue before its receiver runs, so packets that arrive meanwhile simply
        // line up behind it.
        const Delivery delivery = std::move(m_deliveries.front());
        m_deliveries.pop_front();
        // Looked up now: a registration changed or removed meanwhile is the one
        // whose buffers exist.
        auto found = m_registrations.find(delivery.type);
        if (found == m_registrations.end())
            continue;
        // A copy, because the receiver may unregister or replace its own type while it handles the
        // event.
        const Registration registration = found->second;
        QObject* receiver = registration.receiver.data();
        if (!receiver)
            continue; // its buffers went with it
        CPacketTarget target = ChoosePacketTarget(registration.buffer1, registration.buffer2, registration.size,
            delivery.control, delivery.offset, delivery.data.size());
        if (target.buffer && target.count)
            std::memcpy(target.buffer + target.at, delivery.data.data(), target.count);
        // On the same thread sendEvent returns after the receiver has finished, so the next copy
        // cannot overwrite a buffer still being read. A posted event has to be on the heap, as Qt
        // deletes it after delivery.
        if (receiver->thread() == thread()) {
            CPacketEvent packetEvent(registration.message, delivery.control, target.length);
            QCoreApplication::sendEvent(receiver, &packetEvent);
        } else {
            QCoreApplication::postEvent(
                receiver, new CPacketEvent(registration.message, delivery.control, target.length));
        }
    }
    m_handingOver = false;
}
