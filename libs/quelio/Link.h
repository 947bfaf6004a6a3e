#pragma once
// CLink: the instrument link of the program. It owns the transport, runs the
// protocol engine on the thread that created it (timers and the transport's
// asynchronous I/O, no locks), copies received packets into the buffers
// registered for their type and posts a CPacketEvent to the registered
// receiver. Registrations outlive closing and reopening the port. The modem
// operations run a blocking Hayes dialogue on the same port, during which the
// protocol holds its output.

#include "data/CString.h"
#include "quelio/HayesModem.h"
#include "quelio/LinkEngine.h"
#include "quelio/LinkTransport.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>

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

    int InitializeModem();
    int Dial(const char* number);
    int HangUp();
    CString GetModemStatus() const { return m_modem ? m_modem->GetStatus() : m_modemStatus; }

    // Protocol and modem timing (the byte time always comes from the transport).
    void SetTiming(const CLinkTiming& timing);
    void SetModemTiming(const CHayesTiming& timing);
    const CLinkEngine& Engine() const { return m_engine; }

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

    void OnReadyRead();
    void OnTimer();
    void Feed(const QByteArray& bytes);
    void Service();
    void Deliver(const CLinkPacket& packet);
    int64_t Now() const { return m_clock.elapsed(); }

    std::unique_ptr<CLinkTransport> m_transport;
    std::unique_ptr<CTransportModemLine> m_modemLine;
    std::unique_ptr<CHayesModem> m_modem;
    CLinkEngine m_engine;
    CLinkTiming m_timing;
    CHayesTiming m_modemTiming;
    CString m_modemStatus;
    std::map<int, Registration> m_registrations;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_modemBusy = false;
    int m_foreignVersion = 0; // protocol version of the peer's frames, when not ours
};
