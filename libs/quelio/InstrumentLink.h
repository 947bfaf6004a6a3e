#pragma once
// IInstrumentLink: what the program asks of the instrument link, so that the
// Instrument page, the assay transfer and the inter-application server run
// over the serial-link library in the program (CAfxInstrumentLink) and over
// anything a test or a tool supplies. An operation a link does not take
// answers 0 (not done).

#include <functional>

class QObject;

class IInstrumentLink
{
public:
    virtual ~IInstrumentLink() = default;

    // From now on, packets of type are copied into buffer 1 or 2 (see
    // ChoosePacketTarget) and message is posted to receiver.
    virtual int RegisterPacket(int message, int type, QObject* receiver, void* buffer1, void* buffer2, int size)
    {
        (void)message, (void)type, (void)receiver, (void)buffer1, (void)buffer2, (void)size;
        return 0;
    }
    virtual int UnregisterPacket(int type)
    {
        (void)type;
        return 0;
    }
    // A command packet carrying value (16 bits); 0 when it was not sent.
    virtual int SendPacket(int type, int control, int value)
    {
        (void)type, (void)control, (void)value;
        return 0;
    }
    // Queues length bytes for the instrument's table of type at offset. It
    // only queues: the link reads the bytes again until they are delivered, so
    // they must stay valid and unchanged until GetSendStatus returns 0.
    virtual int SendData(int type, int control, const void* data, int offset, int length)
    {
        (void)type, (void)control, (void)data, (void)offset, (void)length;
        return 0;
    }
    // Bytes queued and not yet delivered; 0 when everything is delivered.
    virtual int GetSendStatus() { return 0; }
    // Counts every time queued data was dropped undelivered (the link aborted
    // or closed): a send status of 0 after a drop is not a delivery.
    virtual unsigned long long GetDropCount() { return 0; }
    // Whether a packet arrived since the last call.
    virtual int GetPacketActivity() { return 0; }
    // Drops everything queued or in flight.
    virtual int AbortCommunications() { return 0; }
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
