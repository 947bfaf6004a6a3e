#pragma once
// CPacketEvent: the notification the link posts to a registered receiver for
// every received packet of the registered type. Its event type is
// QEvent::User + (message - 0x400).

#include "quelio/PacketTypes.h"

#include <QEvent>

class CPacketEvent : public QEvent
{
public:
    CPacketEvent(int message, int wParam, int lParam)
        : QEvent(TypeOf(message))
        , m_message(message)
        , m_wParam(wParam)
        , m_lParam(lParam)
    { }

    static QEvent::Type TypeOf(int message)
    {
        return static_cast<QEvent::Type>(QEvent::User + (message - QUEL_MSG_BASE));
    }

    int Message() const { return m_message; }
    int WParam() const { return m_wParam; } // the packet's control byte
    int LParam() const { return m_lParam; } // data bytes in the buffer

private:
    int m_message;
    int m_wParam;
    int m_lParam;
};
