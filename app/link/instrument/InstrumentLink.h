#pragma once
// IInstrumentLink: the link operations the instrument page uses, so that its
// logic runs over the serial-link library in the program and over anything a
// test supplies.

#include <functional>

class QObject;

class IInstrumentLink
{
public:
    virtual ~IInstrumentLink() = default;
    virtual int RegisterPacket(int message, int type, QObject* receiver, void* buffer1, void* buffer2, int size) = 0;
    virtual int UnregisterPacket(int type) = 0;
    virtual int SendPacket(int type, int control, int value) = 0;
    // The data must stay unchanged until GetSendStatus returns 0.
    virtual int SendData(int type, int control, const void* data, int offset, int length) = 0;
    virtual int GetSendStatus() = 0;
    virtual int GetPacketActivity() = 0;
    virtual int AbortCommunications() = 0;
    // Whether the port is open, so that a packet sent now can go out.
    virtual bool IsOpen() { return true; }
    // Calls opened, queued on context's thread, each time the port is opened
    // or opened again after it was lost: from then on another instrument, or
    // the same one restarted, may be at the other end. Null context: no calls.
    virtual void SetOpenedListener(QObject* context, std::function<void()> opened)
    {
        (void)context;
        (void)opened;
    }
};
