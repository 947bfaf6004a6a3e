/*
 * Forwards each call of the assay link interface unchanged to the serial link library, keeping no
 * state of its own.
 */
#include "document/QuelIOAssayLink.h"

#include "quelio/Link.h"
#include "quelio/QuelIOSerial.h"

int CQuelIOAssayLink::SendData(int type, int control, const void* data, int offset, int length)
{
    return AfxSendData(type, control, data, offset, length);
}

int CQuelIOAssayLink::GetSendStatus()
{
    return AfxGetSendStatus();
}

unsigned long long CQuelIOAssayLink::GetDropCount()
{
    return AfxGetLink().GetDropCount();
}
