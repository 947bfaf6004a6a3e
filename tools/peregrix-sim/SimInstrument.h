#pragma once
// CSimInstrument: the simulated Peregrix behind its serial line, without the
// line. It is told the packets that arrive and how time passes, and hands the
// records it sends to a sender. It holds the assay tables the program sends
// (header, methods, integration methods, libraries), runs GC and TVOC
// analyses with synthetic chromatograms that the project's integrator
// integrates and the held library identifies, keeps a log, answers requests,
// and shows a menu on its display that the keypad works.
//
// Channels are numbered 0 for the PID and 1 for the ECD; records of the ECD
// channel carry control bit 0x20.

#include "data/Chromatogram.h"
#include "data/VOCAnalysis.h"
#include "document/LibraryCompound.h"
#include "link/protocol/AssayRecords.h"
#include "link/protocol/DisplayImage.h"
#include "link/protocol/SampleRecord.h"
#include "link/protocol/SetupRecord.h"
#include "peregrix-sim/SimOptions.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

// One record (or a part of one) going to the program.
struct CSimRecord
{
    uint8_t type = 0;
    uint8_t control = 0;
    uint16_t offset = 0; // where data goes in the record
    std::vector<uint8_t> data;
};

class CSimInstrument
{
public:
    static constexpr int kPid = 0;
    static constexpr int kEcd = 1;

    struct LogEntry
    {
        bool voc = false;
        uint8_t control = 0; // 0x20 for an ECD entry
        std::vector<uint8_t> analysis; // GC: type-10 record
        std::vector<uint8_t> samples; // GC: type-11 record
        std::vector<uint8_t> vocRecord; // TVOC: type-12 record
        bool sent = false; // its last record was delivered in a log download
        bool queued = false; // in the download under way
    };

    using Sender = std::function<void(CSimRecord record)>;
    using IdleQuery = std::function<bool()>;
    using EventSink = std::function<void(const std::string&)>;

    explicit CSimInstrument(const CSimOptions& options);

    void SetSender(Sender sender) { m_send = std::move(sender); }
    // True when everything sent so far has been delivered; the log download
    // sends its next record only then.
    void SetIdleQuery(IdleQuery idle) { m_idle = std::move(idle); }
    void SetEventSink(EventSink sink) { m_event = std::move(sink); }

    // A packet from the program: a command, or data for an assay table or the
    // setup record.
    void OnPacket(uint8_t type, uint8_t control, uint16_t offset, const uint8_t* data, size_t length);
    // Real time since the start, in milliseconds.
    void Advance(int64_t realMs);

    // State, for tests and the console.
    void SetFaults(uint8_t faults) { m_faults = faults; }
    uint8_t GetFaults() const { return m_faults; }
    bool IsRunning() const { return m_run != Run::None; }
    int GetCurrentColumn() const { return m_column; }
    bool IsDetectorOn(int channel) const { return m_powerOn[channel & 1]; }
    bool IsLinkUp(int channel) const { return m_linkUp[channel & 1]; }
    int GetFinishedRuns() const { return m_finishedRuns; }
    const std::vector<LogEntry>& GetLog() const { return m_log; }
    bool IsLogDownloadBusy() const { return !m_logQueue.empty(); }
    const CSetupRecord& GetSetup() const { return m_setup; }
    // The instrument clock: set by a setup record (else the computer's time at
    // the start), then running with instrument time.
    CQuelTime GetClock() const;
    const CDisplayImage& GetDisplay();
    // The last analysis record sent for a channel, empty before the first.
    const std::vector<uint8_t>& GetLastAnalysisRecord(int channel) const { return m_lastAnalysis[channel & 1]; }
    // The assay as held.
    CAssayHeaderRecord GetAssayHeader() const;
    CMethod GetMethod(int column) const;
    CIntMethod GetIntMethod(int channel, int column) const;
    // The compounds up to the terminator.
    std::vector<CCompoundRecord> GetLibrary(int channel, int column) const;

private:
    enum class Run { None, Gc, Tvoc };

    struct RunChannel
    {
        bool active = false;
        CSampleRecord samples; // the whole run, sent as it grows
        size_t sent = 0; // samples sent so far
        std::unique_ptr<CChromatogram> analysis; // its result, sent at the end
    };

    void Command(uint8_t type, uint8_t control, uint16_t value);
    void TableData(uint8_t type, uint8_t control, uint16_t offset, const uint8_t* data, size_t length, bool last);
    void Send(uint8_t type, uint8_t control, const uint8_t* data, size_t length, uint16_t offset = 0);
    void Event(const std::string& text);

    void SendStatus(int channel);
    void StartRun(int column);
    void StopRun();
    void AdvanceRun();
    void FinishGc();
    void FinishTvoc();
    void Calibrate(int channel);
    void StartLogDownload();
    void PumpLogDownload();
    void MarkLogDelivered();
    void AbortLogDownload();
    void Key(int code);
    void RenderDisplay();

    // A whole GC analysis of one channel: synthetic samples, integrated and
    // identified with the held assay.
    CChromatogram MakeAnalysis(
        int channel, int column, double seconds, const CQuelTime& when, uint32_t seed, CSampleRecord& samples);
    void Identify(CChromatogram& chromatogram, int channel, int column) const;
    // The held library of a channel and column as library compounds.
    std::vector<CLibraryCompound> HeldLibrary(int channel, int column) const;
    CVOCAnalysis MakeVoc(const CQuelTime& when);
    void AddGcLogEntry(int channel, const CChromatogram& chromatogram, const CSampleRecord& samples);
    void AddVocLogEntry(const CVOCAnalysis& voc);
    void FillLog();
    void LoadDefaultAssay();

    std::vector<uint8_t>& Table(uint8_t type, uint8_t control);
    const std::vector<uint8_t>& Table(uint8_t type, uint8_t control) const;

    CSimOptions m_options;
    Sender m_send;
    IdleQuery m_idle;
    EventSink m_event;
    std::mt19937 m_rng;

    // Time.
    int64_t m_realMs = 0;
    double m_seconds = 0; // instrument time since start, speed applied
    int64_t m_nextStatusMs[2] = { 0, 0 }; // per channel
    long long m_clockBase = 0; // s, the clock when it was set (the computer's at the start)
    double m_clockSetAt = 0; // s, instrument time when it was set

    // Assay tables, laid out as the program sends them.
    std::vector<uint8_t> m_header, m_methods, m_intMethods[2], m_libraries[2];
    CSetupRecord m_setup;
    std::vector<uint8_t> m_setupIncoming;

    // Instrument state.
    uint8_t m_faults = 0;
    bool m_powerOn[2] = { true, true };
    bool m_linkUp[2] = { false, false };
    int m_column = 0;
    Run m_run = Run::None;
    int m_runColumn = 0;
    double m_runStart = 0; // s, instrument time
    double m_runLength = 0; // s
    double m_lastBatch = 0; // s, instrument time of the last live samples sent
    RunChannel m_runChannels[2];
    int m_analysisNumber = 0;
    int m_finishedRuns = 0;
    int m_autoRunsDone = 0;
    double m_nextAutoStart = -1; // s, instrument time; -1 none
    std::unique_ptr<CChromatogram> m_lastChromatogram[2];
    CSampleRecord m_lastSamples[2];
    std::vector<uint8_t> m_lastAnalysis[2];
    float m_liveSignal[2] = { 2.0f, 1.0f }; // mV

    // Log.
    std::vector<LogEntry> m_log;
    std::deque<CSimRecord> m_logQueue;
    std::deque<int> m_logQueueEntries; // per queued record: the entry it completes, or -1
    std::vector<int> m_logInFlight; // entries whose last record went out, until delivered

    // Display and keypad.
    CDisplayImage m_display;
    bool m_displayOff = false;
    int m_menuItem = 0;
    int m_menuColumn = 0;
    std::string m_message;
};
