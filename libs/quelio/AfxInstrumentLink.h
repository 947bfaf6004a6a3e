#pragma once
// CAfxInstrumentLink: the program's instrument link over the serial-link
// library (CLink). Create and use it on the link's thread (the window thread).

#include "quelio/InstrumentLink.h"

#include <QMetaObject>

class CAfxInstrumentLink : public IInstrumentLink
{
public:
    ~CAfxInstrumentLink() override;
    int RegisterPacket(int message, int type, QObject* receiver, void* buffer1, void* buffer2, int size) override;
    int UnregisterPacket(int type) override;
    int SendPacket(int type, int control, int value) override;
    int SendData(int type, int control, const void* data, int offset, int length) override;
    int GetSendStatus() override;
    unsigned long long GetDropCount() override;
    int GetPacketActivity() override;
    int AbortCommunications() override;
    bool IsOpen() override;
    void SetOpenedListener(QObject* context, std::function<void()> opened) override;

private:
    QMetaObject::Connection m_opened;
};
