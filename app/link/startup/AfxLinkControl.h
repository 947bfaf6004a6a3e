#pragma once
// CAfxLinkControl: the application object's link operations carried out by
// the serial-link library (AfxBeginCommunications and the others).

#include "link/startup/LinkControl.h"

class CAfxLinkControl : public ILinkControl
{
public:
    int BeginCommunications(const CString& port, int baud) override;
    int EndCommunications() override;
    int HangUp() override;
};
