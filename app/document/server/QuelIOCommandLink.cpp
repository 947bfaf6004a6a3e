/*
 * Passes command packets to the serial library and returns its result.
 */
#include "document/server/QuelIOCommandLink.h"

#include "quelio/QuelIOSerial.h"

int CQuelIOCommandLink::SendPacket(int type, int control, int value)
{
    return AfxSendPacket(type, control, value);
}
