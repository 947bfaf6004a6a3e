#pragma once
// CSimModem: the simulator's Hayes modem for the program's alarm and fault
// dials, on a pseudo-terminal of its own (see CSimModemEmulator for what it
// understands); every number dialled and every message line is logged.

#include "peregrix-sim/SimModemEmulator.h"
#include "peregrix-sim/SimPty.h"

#include <string>
#include <vector>

class CSimModem
{
public:
    // Called on the modem's thread for each number dialled ("dialled NUMBER")
    // and each message line received ("message TEXT").
    using EventSink = CSimModemEmulator::EventSink;

    CSimModem() = default;
    ~CSimModem() { Stop(); }

    int Start(const std::string& link, std::string& error);
    void Stop();
    void SetEventSink(EventSink sink) { m_emulator.SetEventSink(std::move(sink)); }

    const std::string& DevicePath() const { return m_pty.DevicePath(); }
    std::vector<std::string> Dialled() { return m_emulator.Dialled(); }
    std::vector<std::string> Messages() { return m_emulator.Messages(); }

private:
    CSimPty m_pty;
    CSimModemEmulator m_emulator;
};
