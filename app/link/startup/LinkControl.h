#pragma once
// ILinkControl: the link operations the application object calls (open at
// start-up and after Com Setup, hang up, close at exit). The program uses the
// serial-link library (AfxLinkControl); tests record the calls.

#include "quelio/CString.h"

#include <functional>

class ILinkControl
{
public:
    virtual ~ILinkControl() = default;

    // 0 = the port could not be opened.
    virtual int BeginCommunications(const CString& port, int baud) = 0;
    virtual int EndCommunications() = 0;
    // Starts hanging the modem up and returns at once; 0 when it cannot start.
    virtual int HangUp() = 0;

    // Why the latest BeginCommunications failed, or why the open link was
    // lost; empty when not known.
    virtual CString LastError() const { return CString(); }

    // What the link does on its own while it is open: the port is lost (the
    // device hung up or was unplugged; the link is closed and reopened when
    // the device returns), or it is open again.
    enum class Event { Lost, Reopened };
    using EventListener = std::function<void(Event event, const CString& port, const CString& reason)>;
    // Replaces the listener; an empty one stops the calls.
    virtual void SetEventListener(EventListener listener) { (void)listener; }
};
