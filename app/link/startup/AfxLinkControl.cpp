/*
 * Forwards link operations to the serial-link library and turns two signals of the shared link
 * into calls to one listener.
 */
#include "link/startup/AfxLinkControl.h"

#include "quelio/Link.h"
#include "quelio/QuelIOSerial.h"

// Deleting this object ends both connections, so resetting the pointer is enough to silence a
// listener.
struct CAfxLinkControl::Connections
{
    QMetaObject::Connection lost, reopened;
    ~Connections()
    {
        QObject::disconnect(lost);
        QObject::disconnect(reopened);
    }
};

CAfxLinkControl::CAfxLinkControl() = default;
CAfxLinkControl::~CAfxLinkControl() = default;

int CAfxLinkControl::BeginCommunications(const CString& port, int baud)
{
    return AfxBeginCommunications(port.c_str(), baud);
}

int CAfxLinkControl::EndCommunications()
{
    return AfxEndCommunications();
}

int CAfxLinkControl::HangUp()
{
    // Asynchronous: the window goes on while the modem escapes and hangs up.
    return AfxGetLink().StartHangUp();
}

CString CAfxLinkControl::LastError() const
{
    return AfxGetLink().LastError();
}

void CAfxLinkControl::SetEventListener(EventListener listener)
{
    // Done before the test below, so an empty listener removes the current one and a new one never
    // adds to it.
    m_connections.reset();
    if (!listener)
        return;
    CLink& link = AfxGetLink();
    m_connections = std::make_unique<Connections>();
    // The link is also the context object, so the connection ends with it and the captured
    // reference does not outlive it.
    m_connections->lost = QObject::connect(
        &link, &CLink::Lost, &link, [listener, &link]() { listener(Event::Lost, link.PortPath(), link.LastError()); });
    m_connections->reopened = QObject::connect(
        &link, &CLink::Reopened, &link, [listener, &link]() { listener(Event::Reopened, link.PortPath(), CString()); });
}
