#pragma once
// ILinkControl: the link operations the application object calls (open at
// start-up and after Com Setup, hang up, close at exit). The program uses the
// serial-link library (AfxLinkControl); tests record the calls.

#include "data/CString.h"

class ILinkControl
{
public:
    virtual ~ILinkControl() = default;

    // 0 = the port could not be opened.
    virtual int BeginCommunications(const CString& port, int baud) = 0;
    virtual int EndCommunications() = 0;
    virtual int HangUp() = 0;
};
