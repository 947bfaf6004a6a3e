#pragma once
// CPeregrixSim: the simulated instrument on a pseudo-terminal. It speaks the
// link protocol with the project's own protocol engine on the master end of
// the terminal (the program opens the slave by its device path), puts the
// configured line noise on both directions, and runs the instrument model.
// It runs on the thread that created it, driven by that thread's event loop;
// the emulated modem, when asked for, runs on a thread of its own.

#include "peregrix-sim/SimInstrument.h"
#include "peregrix-sim/SimLineNoise.h"
#include "peregrix-sim/SimModem.h"
#include "peregrix-sim/SimOptions.h"
#include "peregrix-sim/SimPty.h"
#include "quelio/LinkEngine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPeregrixSim : public QObject
{
public:
    explicit CPeregrixSim(const CSimOptions& options, QObject* parent = nullptr);
    ~CPeregrixSim() override;

    // Opens the terminal (and the modem's), makes the links asked for and
    // starts the clock. 0 with error set on failure.
    int Start(std::string& error);
    void Stop();

    // The instrument's device path, for the program's port setting.
    const std::string& DevicePath() const { return m_pty.DevicePath(); }
    const std::string& ModemDevicePath() const { return m_modem.DevicePath(); }

    // What happens, one line each (runs, downloads, setup, modem calls); called
    // on this object's thread, the modem's lines too.
    void SetEventSink(std::function<void(const std::string&)> sink);

    CSimInstrument& Instrument() { return m_instrument; }
    CSimModem& Modem() { return m_modem; }
    const CLinkEngine& Engine() const { return m_engine; }
    // Damage done by the simulated line so far, both directions together.
    uint64_t FlippedBits() const { return m_noiseOut.FlippedBits() + m_noiseIn.FlippedBits(); }
    uint64_t DroppedBytes() const { return m_noiseOut.DroppedBytes() + m_noiseIn.DroppedBytes(); }

private:
    void OnReadable();
    void OnWritable();
    void OnTick();
    void Flush();
    void Queue(CSimRecord record);
    int64_t Now() const { return m_clock.elapsed(); }

    CSimOptions m_options;
    CSimPty m_pty;
    CSimModem m_modem;
    CLinkEngine m_engine;
    CSimInstrument m_instrument;
    CSimLineNoise m_noiseOut; // to the program
    CSimLineNoise m_noiseIn; // from the program
    std::unique_ptr<QSocketNotifier> m_readNotifier, m_writeNotifier;
    std::vector<uint8_t> m_pending; // bytes the terminal did not take yet
    QTimer m_tick;
    QElapsedTimer m_clock;
    int64_t m_stalledSince = -1; // ms; the peer has not answered since
    int m_foreignVersion = 0; // protocol version of the peer's frames, when not ours
    std::function<void(const std::string&)> m_sink;
};
