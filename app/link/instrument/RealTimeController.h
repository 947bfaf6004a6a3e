#pragma once
// CRealTimeController: the logic of the Instrument page, without widgets. It
// registers the instrument's records with the link (each channel with a
// buffer of its own, copied out when handled), keeps the link alive with a
// watchdog, runs the identify hand-shake, turns status records into the
// status panel's texts and the fault popup, live sample records into the
// growing chromatograms of the document, analysis records into the results
// list (and alarm dials), TVOC records into the TVOC text, log entries into
// files (CLogStore), and carries out the Analyzer commands.
//
// Records are acted on only when their last packet (control bit 0x80) has
// arrived, and only when the whole record is there: a record that ends short
// is counted, logged (orvane.instrument) and otherwise ignored; a log entry
// that cannot be completed (a short record, samples without the analysis
// record before them, an analysis record whose samples never come) is
// reported in the transfer popup, counted as not stored, and never stored;
// at the end of a download that lost any, the popup stays open saying how
// many until the user closes it.
// A live sample record is shown as it grows. The page shows what this holds
// and is told about changes by the signals.

#include "data/Chromatogram.h"
#include "data/VOCAnalysis.h"
#include "link/instrument/AlarmDialer.h"
#include "link/instrument/FaultCycler.h"
#include "link/instrument/LogSpool.h"
#include "link/instrument/LogStore.h"
#include "link/instrument/ResultsList.h"
#include "link/instrument/SetupValues.h"
#include "link/instrument/StatusPanelTexts.h"
#include "link/protocol/ProtocolConstants.h"
#include "link/protocol/StatusRecord.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class CGravikDoc;
class IInstrumentLink;

class CRealTimeController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLinkConnected = 0;
    static constexpr int kLinkNotConnected = 2;
    static constexpr int kTimerMs = 1000;
    static constexpr int kWatchdogTicks = 17;
    static constexpr int kNoColumn = 4; // next column: none chosen

    CRealTimeController(CGravikDoc& document, IInstrumentLink& link, QObject* parent = nullptr);
    ~CRealTimeController() override;

    // --- set-up ---------------------------------------------------------------
    // The root for log entries (the application's data directory).
    void SetDataDirectory(const CString& directory) { m_logStore.SetDataDirectory(directory); }
    // Where entries that cannot be stored are kept (CLogSpool); empty: in
    // memory only.
    void SetSpoolDirectory(const CString& directory) { m_spool.SetDirectory(directory); }
    // Seconds on a monotonic clock, for the fault popup's pace (tests step it).
    // The last fault check becomes the new clock's now.
    void SetClock(std::function<double()> clock);
    // Opens the "Instrument Setup" dialog on the values; 1 = OK.
    void SetSetupEditor(std::function<int(CSetupValues&)> editor) { m_setupEditor = std::move(editor); }
    CAlarmDialer& Dialer() { return m_dialer; }
    // Page initialisation (first time only): registration, Identify, timer,
    // graph view list with the stored view (or "PID").
    void Initialize(const CString& storedGraphView, bool startTimer = true);
    // One timer tick (the watchdog acts on every 17th).
    void Tick();
    // Handles a packet as if the link had delivered it (pictures, replays,
    // benchmarks): copied into the buffer of its type and channel at offset,
    // then handled. last: the packet completes its record (control bit 0x80
    // added). 0 for a type the page does not take.
    int InjectRecord(int type, int control, const uint8_t* data, size_t length, size_t offset = 0, bool last = true);

    // --- state -----------------------------------------------------------------
    int GetLinkState() const { return m_linkState; }
    bool IsConnected() const { return m_linkState == kLinkConnected; }
    const CString& GetSerialNumber() const { return m_serial; }
    bool IsEcdPresent() const { return m_ecdPresent; }
    bool IsPidOn() const { return m_pidOn; }
    bool IsEcdOn() const { return m_ecdOn; }
    bool IsRunning() const { return m_running; }
    int GetCurrentColumn() const { return m_currentColumn; }
    int GetNextColumn() const { return m_nextColumn; }
    // The column the status panel pictures: the next one when chosen.
    int GetPicturedColumn() const { return m_nextColumn != kNoColumn ? m_nextColumn : m_currentColumn; }
    const CString& GetStartStopText() const { return m_startStopText; }
    const CStatusPanelTexts& GetTexts() const { return m_texts; }
    const CStatusRecord& GetLastStatus(bool ecd) const { return m_lastStatus[ecd ? 1 : 0]; }

    const std::vector<CString>& GetGraphViews() const { return m_graphViews; }
    const CString& GetGraphView() const { return m_graphView; }
    // Selects view; one not in the list falls back to "PID". Lays out again.
    void SelectGraphView(const CString& view);
    bool ShowsPid() const { return m_graphView == "PID" || m_graphView == "ECD and PID"; }
    bool ShowsEcd() const { return m_graphView == "ECD" || m_graphView == "ECD and PID"; }
    // The chromatograms shown, PID first.
    std::vector<CChromatogram*> ShownChromatograms();
    CChromatogram& Analysis(bool ecd);

    const CResultsList& GetResults() const { return m_results; }
    void RebuildResults();
    void SortResults(int column)
    {
        m_results.Sort(column);
        emit ResultsChanged();
    }

    CVOCAnalysis& GetLiveVoc() { return m_liveVoc; }
    // Live-run progress: percent 0..100 and "%6.0f sec", -1 / empty before any.
    int GetProgress() const { return m_progress; }
    const CString& GetTimeLabel() const { return m_timeLabel; }

    // Popups: fault popup and transfer popup. The page shows them; a user
    // closing one tells the controller.
    bool IsFaultPopupOpen() const { return m_faultPopupOpen; }
    const CString& GetFaultPopupText() const { return m_faultPopupText; }
    void CloseFaultPopup();
    bool IsTransferPopupOpen() const { return m_transferPopupOpen; }
    void CloseTransferPopup();
    const CString& GetTransferPopupText() const { return m_transferPopupText; }
    // Log entries stored / not stored where they belong during this session
    // (those not stored are kept in the spool), the last path.
    int GetLogStoredCount() const { return m_logStored; }
    int GetLogFailedCount() const { return m_logFailed; }
    // Entries waiting in the spool: not stored yet, or received before the
    // instrument identified itself.
    int GetLogKeptCount() const { return m_spool.GetCount(); }
    const std::vector<CString>& GetStoredFiles() const { return m_storedFiles; }
    // Records that ended short of their size and were ignored (log entries
    // among them are also counted as not stored).
    int GetIncompleteRecordCount() const { return m_incompleteRecords; }
    CLogStore& GetLogStore() { return m_logStore; }

    // --- commands --------------------------------------------------------------
    bool CanSetup() const { return IsConnected(); }
    bool CanStart() const { return IsConnected() && m_startStopText == "Start"; }
    bool CanStop() const { return IsConnected() && m_startStopText == "Stop"; }
    bool CanCalibrate() const { return IsConnected(); }
    bool CanEditIntMethod() const { return !m_running && (m_graphView == "PID" || m_graphView == "ECD"); }
    // The Integration Method dialog's name: the graph view and the column
    // letter of the next column, or of the current one while none is chosen
    // ("PID B").
    CString GetIntMethodName() const;
    // Check mark of a column command.
    bool IsColumnChecked(int column) const { return GetPicturedColumn() == column; }
    void OnSetup();
    void OnColumn(int column);
    // "S&tart" of the menu: no fault check, no question.
    void OnStart();
    // "St&op" of the menu: no question.
    void OnStop();
    // The start/stop button: asks as the button does.
    void OnStartStopButton();
    void OnCalibrate();
    void OnTogglePid();
    void OnToggleEcd();
    void OnLogDownload();

signals:
    void StatusChanged(); // panel texts, detector flags, start/stop text, column
    void StatusRecordReceived(bool ecd); // a status record arrived (the instrument is talking)
    void GraphViewsChanged(); // list or selection; lay out again
    // A new run of that channel begins: its analysis and the results list
    // are empty again.
    void RunStarted(bool ecd);
    void LiveSamples(bool ecd);
    void AnalysisReceived(bool ecd);
    void ResultsChanged();
    void TvocChanged();
    void ProgressChanged();
    void FaultPopupChanged();
    void TransferPopupChanged();
    void PagePathCleared();
    void LogEntryStored(const QString& path);
    void ConnectionChanged();

protected:
    bool event(QEvent* e) override;

private:
    void RegisterPackets();
    void SendIdentify();
    void OnLinkOpened();
    void FillGraphViews();
    void OnPacket(int message, int control, int length);
    void OnStatus(int control, int length);
    void OnLiveSamples(int control, int length);
    void BeginRun(bool ecd);
    void OnAnalysis(int control, int length);
    void OnIdentify(int length);
    void OnVoc(int length);
    void OnSetupRecord(int length);
    void OnLogAnalysis(int length);
    void OnLogSamples(int control, int length);
    void OnLogVoc(int control, int length);
    void OnLogEnd();
    void OpenTransferPopup(const CString& text);
    void SetTransferText(const CString& text);
    void ReceiveLogEntry(bool voc);
    int StoreGcEntry(CChromatogram& entry);
    int StoreVocEntry(CVOCAnalysis& entry);
    int StoreSpooled();
    CString FilingSerial() const;
    void NoteIncompleteRecord(const char* kind, int length);
    // A log entry not stored: counted, logged and shown in the transfer popup.
    void RefuseLogEntry(const CString& text, bool incomplete = false);
    void StartAlarmDial(const CString& message, bool fault);
    void Send(int type, int control, int value);
    double Now() const;

    CGravikDoc& m_doc;
    IInstrumentLink& m_link;
    QTimer m_timer;
    int m_ticks = 0;
    bool m_lostMessagePending = false; // "Lost connection" waits to be shown, or is open

    // State.
    int m_linkState = kLinkNotConnected;
    bool m_ecdPresent = false;
    bool m_pidOn = false;
    bool m_ecdOn = false;
    bool m_running = false;
    // A run of the channel (PID, ECD) has begun and its analysis record not
    // yet come: live records add to it instead of starting a new one.
    std::array<bool, 2> m_runOpen {};
    int m_currentColumn = 0;
    int m_nextColumn = 0;
    CString m_serial;
    CString m_startStopText = "Start";
    bool m_alarmDialBusy = false;
    bool m_setupPending = false;
    CFaultCycler m_faults;
    CString m_faultDialSerial; // the instrument of the last fault dial
    CStatusPanelTexts m_texts;
    std::array<CStatusRecord, 2> m_lastStatus {}; // PID, ECD
    std::vector<CString> m_graphViews;
    CString m_graphView = "PID";
    CResultsList m_results;
    CVOCAnalysis m_liveVoc;
    int m_progress = -1;
    CString m_timeLabel;
    bool m_faultPopupOpen = false;
    CString m_faultPopupText;
    bool m_transferPopupOpen = false;
    CString m_transferPopupText;

    // Log entries.
    CChromatogram m_logChromatogram;
    CVOCAnalysis m_logVoc;
    CLogStore m_logStore;
    CLogSpool m_spool;
    bool m_spoolReported = false; // the user was told that entries are kept
    CString m_logFailure; // why the last entry was not stored
    int m_logStored = 0;
    int m_logFailed = 0;
    int m_incompleteRecords = 0;
    int m_logLostInDownload = 0; // entries refused since the last end of transfer
    // Where the GC entry being received stands: its analysis record held and
    // waiting for the samples, or refused (the entry is already reported).
    enum class LogEntryState { None, HeaderHeld, HeaderRefused };
    LogEntryState m_logEntry = LogEntryState::None;
    std::vector<CString> m_storedFiles;

    // Collaborators.
    std::function<double()> m_clock;
    std::function<int(CSetupValues&)> m_setupEditor;
    CAlarmDialer m_dialer;
    // Setup replies being sent: the link reads them until delivered.
    std::deque<std::array<uint8_t, kSetupRecordSize>> m_setupReplies;

    // Receive buffers, one per channel where both channels send (ECD first:
    // control bit 0x20 selects buffer 1).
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
