#pragma once
// CQuelIOCommandLink: the document server's instrument commands sent with the
// serial link library (AfxSendPacket).

#include "document/server/CommandLink.h"

class CQuelIOCommandLink : public ICommandLink
{
public:
    int SendPacket(int type, int control, int value) override;
};
