#pragma once
// CSilentInstrumentLink: an instrument link with no instrument behind it.
// Every request is taken and nothing is sent; the pictures of the page, the
// benchmarks and the fuzz target drive the page's logic through it.

#include "quelio/InstrumentLink.h"

class CSilentInstrumentLink : public IInstrumentLink
{
public:
    int RegisterPacket(int, int, QObject*, void*, void*, int) override { return 1; }
    int UnregisterPacket(int) override { return 1; }
    int SendPacket(int, int, int) override { return 1; }
    int SendData(int, int, const void*, int, int) override { return 1; }
    int GetSendStatus() override { return 0; }
    int GetPacketActivity() override { return 0; }
    int AbortCommunications() override { return 1; }
};
