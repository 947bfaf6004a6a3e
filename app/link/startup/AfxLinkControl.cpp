#include "link/startup/AfxLinkControl.h"

#include "quelio/QuelIOSerial.h"

int CAfxLinkControl::BeginCommunications(const CString& port, int baud)
{
    return AfxBeginCommunications(port.c_str(), baud);
}

int CAfxLinkControl::EndCommunications()
{
    return AfxEndCommunications();
}

int CAfxLinkControl::HangUp()
{
    return AfxHangUp();
}
