#pragma once
// CInstrumentSession: one conversation with the instrument over the link. It
// registers the instrument's records (one table: type, notification, the
// receive buffers of each channel, size), keeps the link alive with a
// watchdog, runs the identify hand-shake, and decodes every record with the
// protocol's codecs as its last packet (control bit 0x80) arrives. What
// leaves it are typed records, by signal, in the order the link delivered
// them; it knows nothing of pages, documents or files.
//
// A record that ends short of its size is reported by RecordIncomplete; one
// of the live records (status, analysis, TVOC, setup) is also counted and
// logged (orvane.instrument) here, a log entry's by whoever files entries.

#include "data/VOCAnalysis.h"
#include "link/protocol/AnalysisRecord.h"
#include "link/protocol/ProtocolConstants.h"
#include "link/protocol/SampleRecord.h"
#include "link/protocol/SetupRecord.h"
#include "link/protocol/StatusRecord.h"
#include "quelio/CString.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <deque>

class IInstrumentLink;

class CInstrumentSession : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLinkConnected = 0;
    static constexpr int kLinkNotConnected = 2;
    static constexpr int kTimerMs = 1000;
    static constexpr int kWatchdogTicks = 17;

    explicit CInstrumentSession(IInstrumentLink& link, QObject* parent = nullptr);
    ~CInstrumentSession() override;

    // Registers the records, sends Identify when the port is open (and each
    // time it opens again) and starts the watchdog's timer.
    void Start(bool startTimer = true);
    // One timer tick (the watchdog acts on every 17th).
    void Tick();
    // Handles a packet as if the link had delivered it (pictures, replays,
    // benchmarks): copied into the buffer of its type and channel at offset,
    // then handled. last: the packet completes its record (control bit 0x80
    // added). 0 for a type the session does not take.
    int InjectRecord(int type, int control, const uint8_t* data, size_t length, size_t offset = 0, bool last = true);

    int GetLinkState() const { return m_linkState; }
    bool IsConnected() const { return m_linkState == kLinkConnected; }
    // The serial number of the last hand-shake (still shown after the link is lost).
    const CString& GetSerialNumber() const { return m_serial; }
    // The serial number entries are filed under: this session's, none before
    // its hand-shake.
    CString FilingSerial() const { return IsConnected() ? m_serial : CString(); }
    // Live records that ended short of their size and were ignored.
    int GetIncompleteRecordCount() const { return m_incompleteRecords; }

    // Commands.
    void Send(int type, int control, int value);
    void SendIdentify();
    // Asks for the log; before the hand-shake asks who is there instead (the
    // hand-shake downloads the log).
    void RequestLogDownload();
    // Asks for the setup record; SetupReceived follows once it arrives.
    void RequestSetup();
    // Sends the setup record back; kept until the link has delivered it.
    void SendSetup(const CSetupRecord& record);

signals:
    // The hand-shake is done: the serial number is known, the log is asked for.
    void Connected();
    // The port opened again while connected: a new session begins.
    void Reconnecting();
    // The watchdog saw no packet for its time: the link was aborted.
    void ConnectionLost();
    // Every watchdog period, before the link's activity is checked.
    void WatchdogPeriod();

    void StatusReceived(bool ecd, const CStatusRecord& status);
    // The live record of that channel as it grows (at least its header).
    void LiveSamplesReceived(bool ecd, const CSampleRecord& samples);
    void AnalysisReceived(bool ecd, const CAnalysisRecord& analysis);
    void TvocReceived(const CVOCAnalysis& voc);
    void SetupReceived(const CSetupRecord& setup);

    // Any packet of a log entry's samples (voc false) or TVOC record (true).
    void LogPacketArrived(bool voc);
    void LogAnalysisReceived(const CAnalysisRecord& analysis);
    void LogSamplesReceived(const CSampleRecord& samples);
    void LogVocReceived(const CVOCAnalysis& voc);
    void LogEndReceived();

    // A record of type ended short: length bytes of it arrived.
    void RecordIncomplete(int type, bool ecd, int length);

protected:
    bool event(QEvent* e) override;

private:
    struct Slot
    {
        int type;
        int message;
        uint8_t* buffer1; // ECD (control bit 0x20), or the only one
        uint8_t* buffer2; // PID
        size_t size;
    };
    std::array<Slot, 10> Table();
    void OnLinkOpened();
    void OnPacket(int message, int control, int length);
    void OnIdentify(int length);
    void NoteIncomplete(int type, bool ecd, const char* kind, int length);

    IInstrumentLink& m_link;
    QTimer m_timer;
    int m_ticks = 0;
    int m_linkState = kLinkNotConnected;
    CString m_serial;
    bool m_setupPending = false;
    int m_incompleteRecords = 0;
    // Setup replies being sent: the link reads them until delivered.
    std::deque<std::array<uint8_t, kSetupRecordSize>> m_setupReplies;

    // Receive buffers, one per channel where both channels send (ECD first:
    // control bit 0x20 selects buffer 1), so that a record of one channel
    // arriving before the other's is handled cannot be read as it.
    uint8_t m_statusBuf[2][kStatusRecordSize] = {}; // ECD, PID
    uint8_t m_liveBuf[2][kSampleRecordMaxSize] = {}; // ECD, PID
    uint8_t m_analysisBuf[2][kAnalysisRecordSize] = {}; // ECD, PID
    uint8_t m_identifyBuf[kIdentifyReplySize] = {};
    uint8_t m_vocBuf[kVocRecordSize] = {};
    uint8_t m_setupBuf[kSetupRecordSize] = {};
    uint8_t m_logSamplesBuf[kSampleRecordMaxSize] = {};
    uint8_t m_logAnalysisBuf[kAnalysisRecordSize] = {};
    uint8_t m_logVocBuf[kVocRecordSize] = {};
};
