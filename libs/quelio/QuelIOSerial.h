#pragma once
// The serial link library interface: one link to the instrument (directly or
// through a modem) and automatic alarm dials on a port of their own.
//
// All operations except AfxAlarmDial are called on one thread, the thread that
// first calls any of them (the window thread); a QCoreApplication must exist
// and that thread must run its event loop. Received packets reach their
// receivers as posted CPacketEvents, so handlers run on the receiver's thread;
// the data is copied into the registered buffers on the link's thread, so a
// receiver and its buffers belong to the link's thread.

#include "quelio/CString.h"
#include "quelio/PacketEvent.h"
#include "quelio/PacketTypes.h"

class QObject;
class CLink;

// Opens the port ("COM2:", "COM3", or a device path such as "/dev/ttyUSB0") at
// baud; 0 = failure (AfxGetLink().LastError() says why). An open link is closed
// first. A device that goes away later closes the link, which reopens it when
// it comes back (CLink::Lost and CLink::Reopened tell).
int AfxBeginCommunications(const char* port, int baud);
// Closes the port; registrations stay.
int AfxEndCommunications();
// Drops transfers in progress (queued data and commands, frames in flight,
// partial frames received); later sends work.
int AfxAbortCommunications();

// From now on each received packet of type is copied, at most size bytes, into
// a buffer at the packet's offset, and message is posted to receiver with wParam
// = the control byte and lParam = the data bytes in the buffer (offset plus
// length, at most size). Control bit 0x20, or no buffer 2, selects buffer 1;
// otherwise buffer 2. Size 0 without buffers posts the message alone (lParam 0).
int AfxRegisterPacket(int message, int type, QObject* receiver, void* buffer1, void* buffer2, int size);
int AfxUnregisterPacket(int type);

// Sends a command packet carrying value (16 bits) in its offset field.
int AfxSendPacket(int type, int control, int value);
// Queues length bytes for the instrument's table of that type at offset and
// returns at once. The data is not copied: it must stay valid and unchanged
// until AfxGetSendStatus returns 0 (or AfxAbortCommunications / AfxEnd-
// Communications), because the link reads it again whenever it must resend.
int AfxSendData(int type, int control, const void* data, int offset, int length);
// Bytes queued and not yet acknowledged by the instrument (a command counts
// 2); 0 when everything is delivered.
int AfxGetSendStatus();
// Non-zero if a packet arrived since the previous call.
int AfxGetPacketActivity();

// Modem on the link's port. Each blocks until the modem has answered or its
// time is up (a dial waits up to 60 seconds); a window thread uses the
// asynchronous forms of CLink (StartDial and the others) instead.
int AfxInitializeModem(); // 1 = the modem answered
int AfxDial(const char* number); // 1 = connected
int AfxHangUp(); // 1 = hung up
// Fills status with the modem's latest status text.
int AfxGetModemStatus(CString& status);

// Dials number on its own port (opened and closed here), passes message
// followed by CR LF once connected, and hangs up. 0 = not done. Blocking; may
// run on any thread and shares nothing with the link.
int AfxAlarmDial(const char* port, const char* number, const char* message, int baud);

// The link object behind the operations above (timing settings, statistics).
CLink& AfxGetLink();
