/*
 * Forwards packet, status and abort calls to the Afx operations, which act on the one link object
 * that AfxGetLink creates on first use. Objects of this class therefore share that link; an
 * object's own state is only the connection of its Opened listener.
 */
#include "quelio/AfxInstrumentLink.h"

#include "quelio/Link.h"
#include "quelio/QuelIOSerial.h"

CAfxInstrumentLink::~CAfxInstrumentLink()
{
    QObject::disconnect(m_opened);
}

int CAfxInstrumentLink::RegisterPacket(int message, int type, QObject* receiver, void* buffer1, void* buffer2, int size)
{
    return AfxRegisterPacket(message, type, receiver, buffer1, buffer2, size);
}

int CAfxInstrumentLink::UnregisterPacket(int type)
{
    return AfxUnregisterPacket(type);
}

int CAfxInstrumentLink::SendPacket(int type, int control, int value)
{
    return AfxSendPacket(type, control, value);
}

int CAfxInstrumentLink::SendData(int type, int control, const void* data, int offset, int length)
{
    return AfxSendData(type, control, data, offset, length);
}

int CAfxInstrumentLink::GetSendStatus()
{
    return AfxGetSendStatus();
}

unsigned long long CAfxInstrumentLink::GetDropCount()
{
    return AfxGetLink().GetDropCount();
}

int CAfxInstrumentLink::GetPacketActivity()
{
    return AfxGetPacketActivity();
}

int CAfxInstrumentLink::AbortCommunications()
{
    return AfxAbortCommunications();
}

bool CAfxInstrumentLink::IsOpen()
{
    return AfxGetLink().IsOpen();
}

void CAfxInstrumentLink::SetOpenedListener(QObject* context, std::function<void()> opened)
{
    // Ends the earlier listener first, so an object has at most one; a null context or an empty
    // function just removes it. The queued connection runs the listener from the context's event
    // loop.
    QObject::disconnect(m_opened);
    if (context && opened)
        m_opened = QObject::connect(&AfxGetLink(), &CLink::Opened, context, std::move(opened), Qt::QueuedConnection);
}
