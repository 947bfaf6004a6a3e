#pragma once
// CRealTimeController: the logic of the Instrument page, without widgets. Its
// instrument session (CInstrumentSession) talks to the instrument and hands
// on typed records; the log download (CLogDownload) files log entries
// beside it. What this holds is the page's state: status records into the
// status panel's texts and the fault popup, live samples into the growing
// chromatograms of the document, analysis records into the results list (and
// alarm dials), TVOC records into the TVOC text, the setup dialog, the
// Analyzer commands and the graph-view choice. The page shows what this
// holds and is told about changes by the signals.

#include "data/Chromatogram.h"
#include "data/VOCAnalysis.h"
#include "link/instrument/AlarmDialer.h"
#include "link/instrument/InstrumentSession.h"
#include "link/instrument/LogDownload.h"
#include "link/instrument/ResultsList.h"
#include "link/instrument/SetupValues.h"
#include "link/instrument/StatusMonitor.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class CGravikDoc;
class IInstrumentLink;

class CRealTimeController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLinkConnected = CInstrumentSession::kLinkConnected;
    static constexpr int kLinkNotConnected = CInstrumentSession::kLinkNotConnected;
    static constexpr int kTimerMs = CInstrumentSession::kTimerMs;
    static constexpr int kWatchdogTicks = CInstrumentSession::kWatchdogTicks;
    static constexpr int kNoColumn = 4; // next column: none chosen

    CRealTimeController(CGravikDoc& document, IInstrumentLink& link, QObject* parent = nullptr);
    ~CRealTimeController() override;

    // --- set-up ---------------------------------------------------------------
    // The root for log entries (the application's data directory).
    void SetDataDirectory(const CString& directory) { m_download.SetDataDirectory(directory); }
    // Where entries that cannot be stored are kept (CLogSpool); empty: in
    // memory only.
    void SetSpoolDirectory(const CString& directory) { m_download.SetSpoolDirectory(directory); }
    // Seconds on a monotonic clock, for the fault popup's pace (tests step it).
    // The last fault check becomes the new clock's now.
    void SetClock(std::function<double()> clock) { m_monitor.SetClock(std::move(clock)); }
    // Opens the "Instrument Setup" dialog on the values; 1 = OK.
    void SetSetupEditor(std::function<int(CSetupValues&)> editor) { m_setupEditor = std::move(editor); }
    CAlarmDialer& Dialer() { return m_dialer; }
    // Page initialisation (first time only): registration, Identify, timer,
    // graph view list with the stored view (or "PID").
    void Initialize(const CString& storedGraphView, bool startTimer = true);
    // One timer tick (the watchdog acts on every 17th).
    void Tick() { m_session.Tick(); }
    // A packet as if the link had delivered it (CInstrumentSession::InjectRecord).
    int InjectRecord(int type, int control, const uint8_t* data, size_t length, size_t offset = 0, bool last = true)
    {
        return m_session.InjectRecord(type, control, data, length, offset, last);
    }
    CInstrumentSession& Session() { return m_session; }

    // --- state -----------------------------------------------------------------
    int GetLinkState() const { return m_session.GetLinkState(); }
    bool IsConnected() const { return m_session.IsConnected(); }
    const CString& GetSerialNumber() const { return m_session.GetSerialNumber(); }
    bool IsEcdPresent() const { return m_ecdPresent; }
    bool IsPidOn() const { return m_pidOn; }
    bool IsEcdOn() const { return m_ecdOn; }
    bool IsRunning() const { return m_running; }
    int GetCurrentColumn() const { return m_currentColumn; }
    int GetNextColumn() const { return m_nextColumn; }
    // The column the status panel pictures: the next one when chosen.
    int GetPicturedColumn() const { return m_nextColumn != kNoColumn ? m_nextColumn : m_currentColumn; }
    const CString& GetStartStopText() const { return m_startStopText; }
    const CStatusPanelTexts& GetTexts() const { return m_monitor.GetTexts(); }
    const CStatusRecord& GetLastStatus(bool ecd) const { return m_monitor.GetLastStatus(ecd); }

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
    bool IsFaultPopupOpen() const { return m_monitor.IsFaultPopupOpen(); }
    const CString& GetFaultPopupText() const { return m_monitor.GetFaultPopupText(); }
    void CloseFaultPopup() { m_monitor.CloseFaultPopup(); }
    bool IsTransferPopupOpen() const { return m_download.IsTransferPopupOpen(); }
    void CloseTransferPopup() { m_download.CloseTransferPopup(); }
    const CString& GetTransferPopupText() const { return m_download.GetTransferPopupText(); }
    // Log entries stored / not stored where they belong during this session
    // (those not stored are kept in the spool), the last path.
    int GetLogStoredCount() const { return m_download.GetStoredCount(); }
    int GetLogFailedCount() const { return m_download.GetFailedCount(); }
    // Entries waiting in the spool: not stored yet, or received before the
    // instrument identified itself.
    int GetLogKeptCount() const { return m_download.GetKeptCount(); }
    const std::vector<CString>& GetStoredFiles() const { return m_download.GetStoredFiles(); }
    // Records that ended short of their size and were ignored (log entries
    // among them are also counted as not stored).
    int GetIncompleteRecordCount() const
    {
        return m_session.GetIncompleteRecordCount() + m_download.GetIncompleteRecordCount();
    }
    CLogStore& GetLogStore() { return m_download.GetLogStore(); }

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

private:
    void OnConnected();
    void OnConnectionLost();
    void FillGraphViews();
    void OnStatus(bool ecd, const CStatusRecord& status);
    void OnLiveSamples(bool ecd, const CSampleRecord& samples);
    void BeginRun(bool ecd);
    void OnAnalysis(bool ecd, const CAnalysisRecord& analysis);
    void OnVoc(const CVOCAnalysis& voc);
    void OnSetupRecord(const CSetupRecord& setup);
    void StartAlarmDial(const CString& message, bool fault);
    void Send(int type, int control, int value) { m_session.Send(type, control, value); }

    CGravikDoc& m_doc;
    CInstrumentSession m_session;
    CLogDownload m_download;
    CStatusMonitor m_monitor;
    bool m_lostMessagePending = false; // "Lost connection" waits to be shown, or is open

    // State.
    bool m_ecdPresent = false;
    bool m_pidOn = false;
    bool m_ecdOn = false;
    bool m_running = false;
    // A run of the channel (PID, ECD) has begun and its analysis record not
    // yet come: live records add to it instead of starting a new one.
    std::array<bool, 2> m_runOpen {};
    int m_currentColumn = 0;
    int m_nextColumn = 0;
    CString m_startStopText = "Start";
    std::vector<CString> m_graphViews;
    CString m_graphView = "PID";
    CResultsList m_results;
    CVOCAnalysis m_liveVoc;
    int m_progress = -1;
    CString m_timeLabel;

    // Collaborators.
    std::function<int(CSetupValues&)> m_setupEditor;
    CAlarmDialer m_dialer;
};
