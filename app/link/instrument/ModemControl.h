#pragma once
// IModemControl: the asynchronous modem operations the Dial Out dialog uses,
// so that its logic runs over the serial-link library in the program and over
// anything a test supplies.

#include "quelio/CString.h"

#include <functional>

class IModemControl
{
public:
    using Done = std::function<void(int result)>;

    virtual ~IModemControl() = default;
    // Each starts an operation and returns at once; done follows once, from
    // the event loop, with 1 when the operation succeeded.
    virtual void StartInitialize(Done done) = 0;
    virtual void StartDial(const CString& number, Done done) = 0;
    virtual void StartHangUp(Done done) = 0;
    // Ends the operation running at once; its done is not called.
    virtual void Cancel() = 0;
    // The modem's latest status text.
    virtual CString GetStatus() = 0;
};
