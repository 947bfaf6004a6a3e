// The Afx operations: one link object, created on first use on the calling
// thread, that lives as long as the application.

#include "quelio/QuelIOSerial.h"

#include "quelio/HayesModem.h"
#include "quelio/Link.h"
#include "quelio/PortName.h"
#include "quelio/SerialTransport.h"
#include "quelio/TransportModemLine.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace {

QPointer<CLink> g_link;

int AlarmDialHere(const std::string& path, const char* number, const char* message, int baud)
{
    // Everything here is local to the call: its own port object on this
    // thread, its own modem dialogue.
    CSerialTransport transport(QString::fromStdString(path), baud);
    if (!transport.Open())
        return 0;
    CTransportModemLine line(transport);
    CHayesModem modem(line);
    int done = 0;
    if (modem.Initialize() && modem.Dial(number)) {
        done = modem.SendText((CString(message) + "\r\n").c_str());
        modem.HangUp();
    }
    transport.Close();
    return done;
}

} // namespace

CLink& AfxGetLink()
{
    if (!g_link) {
        QCoreApplication* app = QCoreApplication::instance();
        bool sameThread = app && app->thread() == QThread::currentThread();
        g_link = new CLink(sameThread ? app : nullptr);
    }
    return *g_link;
}

int AfxBeginCommunications(const char* port, int baud)
{
    std::string path = MapSerialPortName(port ? port : "");
    if (path.empty()) {
        AfxGetLink().End();
        return 0;
    }
    return AfxGetLink().Begin(std::make_unique<CSerialTransport>(QString::fromStdString(path), baud));
}

int AfxEndCommunications()
{
    AfxGetLink().End();
    return 1;
}

int AfxAbortCommunications()
{
    AfxGetLink().Abort();
    return 1;
}

int AfxRegisterPacket(int message, int type, QObject* receiver, void* buffer1, void* buffer2, int size)
{
    return AfxGetLink().Register(message, type, receiver, buffer1, buffer2, size);
}

int AfxUnregisterPacket(int type)
{
    return AfxGetLink().Unregister(type);
}

int AfxSendPacket(int type, int control, int value)
{
    return AfxGetLink().SendPacket(type, control, value);
}

int AfxSendData(int type, int control, const void* data, int offset, int length)
{
    return AfxGetLink().SendData(type, control, data, offset, length);
}

int AfxGetSendStatus()
{
    return AfxGetLink().GetSendStatus();
}

int AfxGetPacketActivity()
{
    return AfxGetLink().GetPacketActivity();
}

int AfxInitializeModem()
{
    return AfxGetLink().InitializeModem();
}

int AfxDial(const char* number)
{
    return AfxGetLink().Dial(number);
}

int AfxHangUp()
{
    return AfxGetLink().HangUp();
}

int AfxGetModemStatus(CString& status)
{
    status = AfxGetLink().GetModemStatus();
    return 1;
}

int AfxAlarmDial(const char* port, const char* number, const char* message, int baud)
{
    std::string path = MapSerialPortName(port ? port : "");
    if (path.empty() || !CHayesModem::IsDialable(number) || !message)
        return 0;
    if (QAbstractEventDispatcher::instance())
        return AlarmDialHere(path, number, message, baud);
    // A thread that Qt did not start (std::thread) cannot host a serial port:
    // the dialogue runs on a thread of its own while this one waits.
    int done = 0;
    std::unique_ptr<QThread> thread(QThread::create([&] { done = AlarmDialHere(path, number, message, baud); }));
    thread->start();
    thread->wait();
    return done;
}
