#pragma once
// CLink: the instrument link of the program. It owns the transport, runs the
// protocol engine on the thread that created it (timers and the transport's
// asynchronous I/O, no locks) and hands received packets to the receivers
// registered for their type, strictly in the order they were delivered: each
// packet is copied into its registered buffer just before its receiver is
// sent the CPacketEvent, from the event loop, so a packet that arrives while
// an earlier one waits to be handled never overwrites the earlier one's data
// (a whole log download may arrive in one read). Registrations outlive
// closing and reopening the port. The modem
// dialogue (CHayesDialogue) runs on the same port, during which the protocol
// neither sends nor reads: either blocking (InitializeModem, Dial, HangUp) or
// asynchronously (StartInitializeModem, StartDial, StartHangUp), driven by the
// port's notifications and a timer so that the thread's event loop goes on.
//
// A device that goes away under the open port (the transport reports Lost)
// closes the link and emits Lost; the link then tries to reopen the same
// device with a growing delay (never a busy loop) and emits Reopened when it
// is back. Begin and End stop the attempts. Opened follows every successful
// Begin and every reopening: whatever is at the other end now may be another
// instrument, or the same one restarted.

#include "quelio/CString.h"
#include "quelio/HayesModem.h"
#include "quelio/LinkEngine.h"
#include "quelio/LinkTrace.h"
#include "quelio/LinkTransport.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <map>
#include <memory>
#include <vector>

class CTransportModemLine;

class CLink : public QObject
{
    Q_OBJECT
public:
    explicit CLink(QObject* parent = nullptr);
    ~CLink() override;

    // Takes the transport and opens it; 0 when it does not open. An open link is
    // closed first.
    int Begin(std::unique_ptr<CLinkTransport> transport);
    void End();
    bool IsOpen() const;
    // The device was lost and the link is waiting for it to come back.
    bool IsLost() const { return m_lost; }
    // Why the latest Begin failed, or why the device was lost.
    CString LastError() const { return m_lastError; }
    // The device of the latest Begin; empty when none.
    CString PortPath() const { return m_transport ? m_transport->Name() : CString(); }
    // Delays between reopen attempts: the first, doubled after each failed
    // attempt up to the longest.
    void SetReopenDelays(int firstMs, int longestMs);

    // Appends every frame and port change to the file at path (empty: stops
    // tracing); 0 with error set when the file cannot be written.
    int SetTraceFile(const QString& path, CString& error);
    // Drops everything queued or in flight; later sends work.
    void Abort();

    // From now on, packets of type are copied into buffer 1 or 2 (see
    // ChoosePacketTarget) and message is posted to receiver. Replaces an earlier
    // registration of the type.
    int Register(int message, int type, QObject* receiver, void* buffer1, void* buffer2, int size);
    int Unregister(int type);

    // The Afx operations of the same names; 0 when the link is not open or the
    // arguments do not fit the packet fields.
    int SendPacket(int type, int control, int value);
    int SendData(int type, int control, const void* data, int offset, int length);
    int GetSendStatus() const;
    int GetPacketActivity();
    // How often data queued to send was dropped undelivered (Abort, End, a
    // lost device): a transfer whose send status fell to 0 meanwhile did not
    // arrive.
    uint64_t GetDropCount() const { return m_drops; }

    // Blocking: each returns when the modem has answered or its time is up.
    int InitializeModem();
    int Dial(const char* number);
    int HangUp();
    // Asynchronous: each returns at once, and ModemDone follows from the event
    // loop when the operation has ended (also when it could not start: the
    // port is closed or another operation runs; the call then returns 0).
    int StartInitializeModem();
    int StartDial(const char* number);
    int StartHangUp();
    // Ends the asynchronous operation in progress at once (ModemDone with 0,
    // status "Cancelled."); a dial still in progress is stopped. Closing the
    // port (End) does the same.
    void CancelModem();
    // A modem operation runs (blocking or not).
    bool IsModemBusy() const { return m_modemBusy; }
    CString GetModemStatus() const { return m_modem && !m_linkModemStatus ? m_modem->GetStatus() : m_modemStatus; }

    // Protocol and modem timing (the byte time always comes from the transport).
    void SetTiming(const CLinkTiming& timing);
    void SetModemTiming(const CHayesTiming& timing);
    const CLinkEngine& Engine() const { return m_engine; }

    // Packets delivered by the protocol and not yet handed to their receivers.
    size_t PendingDeliveries() const { return m_deliveries.size(); }

signals:
    void Lost();
    void Reopened();
    void Opened();
    // An asynchronous modem operation ended; result 1 = done.
    void ModemDone(int result);

private:
    struct Registration
    {
        int message = 0;
        QPointer<QObject> receiver;
        uint8_t* buffer1 = nullptr;
        uint8_t* buffer2 = nullptr;
        int size = 0; // bytes in each buffer
    };

    // Holds the protocol's output while a modem dialogue owns the port.
    class ModemScope;
    enum class ModemStart { Initialize, Dial, HangUp };
    int StartModem(ModemStart start, const CString& number);
    // Starts the dialogue once the protocol's output has left the port.
    void BeginModem();
    // Hands the dialogue's output to the port and waits for its next deadline.
    void PumpModem();
    void OnModemTimer();
    void OnModemBytes(const QByteArray& bytes);
    void EndModem(int result);
    // A status the link gives itself (port closed, busy, cancelled).
    void SetModemStatus(const CString& status);

    // Sets the engine and the modem up for the transport just opened.
    void Attach();
    void OnTransportLost();
    void OnReopenTimer();
    void Trace(const CString& text);
    void OnReadyRead();
    void OnTimer();
    void Feed(const QByteArray& bytes);
    void Service();
    // Queues a delivered packet for HandOver (the protocol calls this from
    // inside Receive, where no receiver may run).
    void Deliver(const CLinkPacket& packet);
    // Copies the queued packets into their buffers and notifies their
    // receivers, one at a time, oldest first.
    void HandOver();
    bool event(QEvent* e) override;
    int64_t Now() const { return m_clock.elapsed(); }

    std::unique_ptr<CLinkTransport> m_transport;
    std::unique_ptr<CTransportModemLine> m_modemLine;
    std::unique_ptr<CHayesModem> m_modem;
    CLinkEngine m_engine;
    CLinkTiming m_timing;
    CHayesTiming m_modemTiming;
    CString m_modemStatus;
    std::map<int, Registration> m_registrations;
    struct Delivery
    {
        uint8_t type = 0;
        uint8_t control = 0;
        uint16_t offset = 0;
        std::vector<uint8_t> data;
    };
    std::deque<Delivery> m_deliveries;
    bool m_handingOver = false; // HandOver runs (a receiver may run an event loop)
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_modemBusy = false; // a modem operation owns the port
    bool m_asyncModem = false; // the one running is asynchronous
    bool m_modemHolding = false; // it waits for the protocol's output to leave
    ModemStart m_modemStart = ModemStart::Initialize;
    CString m_modemNumber;
    int64_t m_modemHoldSince = 0; // ms
    QTimer m_modemTimer;
    bool m_linkModemStatus = false; // m_modemStatus is newer than the dialogue's
    CString m_lastError;
    bool m_lost = false;
    QTimer m_reopenTimer;
    int m_firstReopenMs = 500;
    int m_longestReopenMs = 8000;
    int m_reopenMs = 500; // delay before the next attempt
    uint64_t m_framesAtOpen = 0; // frames received before the latest open
    std::unique_ptr<CLinkTrace> m_trace;
    int m_foreignVersion = 0; // protocol version of the peer's frames, when not ours
    uint64_t m_drops = 0; // see GetDropCount
    void AbortEngine(); // drops everything queued, counting a drop when anything was
};
