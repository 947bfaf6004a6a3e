#include "link/instrument/RealTimeController.h"

#include "data/QuelMessage.h"
#include "data/QuelTime.h"
#include "document/GravikDoc.h"
#include "link/instrument/StatusDiagnostics.h"
#include "services/UiServices.h"

#include <QTimer>

#include <cmath>

CRealTimeController::CRealTimeController(CGravikDoc& document, IInstrumentLink& link, QObject* parent)
    : QObject(parent)
    , m_doc(document)
    , m_session(link)
    , m_download(m_session, document)
    , m_monitor(m_session)
{
    connect(&m_monitor, &CStatusMonitor::FaultPopupChanged, this, &CRealTimeController::FaultPopupChanged);
    connect(&m_monitor, &CStatusMonitor::FaultDialWanted, this,
        [this](const CString& text) { StartAlarmDial(text, true); });
    connect(&m_download, &CLogDownload::TransferPopupChanged, this, &CRealTimeController::TransferPopupChanged);
    connect(&m_download, &CLogDownload::LogEntryStored, this, &CRealTimeController::LogEntryStored);
    connect(&m_session, &CInstrumentSession::Connected, this, &CRealTimeController::OnConnected);
    connect(&m_session, &CInstrumentSession::Reconnecting, this, [this] {
        emit ConnectionChanged();
        emit StatusChanged();
    });
    connect(&m_session, &CInstrumentSession::ConnectionLost, this, &CRealTimeController::OnConnectionLost);
    connect(&m_session, &CInstrumentSession::StatusReceived, this, &CRealTimeController::OnStatus);
    connect(&m_session, &CInstrumentSession::LiveSamplesReceived, this, &CRealTimeController::OnLiveSamples);
    connect(&m_session, &CInstrumentSession::AnalysisReceived, this, &CRealTimeController::OnAnalysis);
    connect(&m_session, &CInstrumentSession::TvocReceived, this, &CRealTimeController::OnVoc);
    connect(&m_session, &CInstrumentSession::SetupReceived, this, &CRealTimeController::OnSetupRecord);
    // An analysis record that ended short still ends its run.
    connect(&m_session, &CInstrumentSession::RecordIncomplete, this, [this](int type, bool ecd, int) {
        if (type == QUEL_TYPE_ANALYSIS)
            m_runOpen[ecd ? 1 : 0] = false;
    });
}

CRealTimeController::~CRealTimeController()
{
    m_dialer.StopAll();
}

void CRealTimeController::Initialize(const CString& storedGraphView, bool startTimer)
{
    m_session.Start(startTimer);
    FillGraphViews();
    SelectGraphView(storedGraphView);
}

// The watchdog lost the instrument: the run is taken for going on until a
// status record says otherwise.
void CRealTimeController::OnConnectionLost()
{
    m_running = true;
    emit ConnectionChanged();
    emit StatusChanged();
    // Shown once the watchdog's tick is over: the box waits for a person,
    // the watchdog and the link go on meanwhile (a reply that comes while
    // it is open still connects).
    if (!m_lostMessagePending) {
        m_lostMessagePending = true;
        QTimer::singleShot(0, this, [this] {
            UiServices().Show("Lost connection with instrument!", "Orvane", IUiServices::Exclamation);
            m_lostMessagePending = false;
        });
    }
}

void CRealTimeController::FillGraphViews()
{
    m_graphViews = { "TVOC", "PID" };
    if (m_ecdPresent) {
        m_graphViews.push_back("ECD");
        m_graphViews.push_back("ECD and PID");
    }
}

void CRealTimeController::SelectGraphView(const CString& view)
{
    bool listed = false;
    for (const CString& v : m_graphViews)
        listed = listed || v == view;
    m_graphView = listed ? view : CString("PID");
    RebuildResults();
    emit GraphViewsChanged();
}

CChromatogram& CRealTimeController::Analysis(bool ecd)
{
    return ecd ? m_doc.GetECDAnalysis() : m_doc.GetPIDAnalysis();
}

std::vector<CChromatogram*> CRealTimeController::ShownChromatograms()
{
    std::vector<CChromatogram*> shown;
    if (ShowsPid())
        shown.push_back(&Analysis(false));
    if (ShowsEcd())
        shown.push_back(&Analysis(true));
    return shown;
}

void CRealTimeController::RebuildResults()
{
    m_results.Clear();
    if (ShowsEcd())
        m_results.AddPeaks(Analysis(true), false);
    if (ShowsPid())
        m_results.AddPeaks(Analysis(false), true);
    emit ResultsChanged();
}

// The hand-shake is done (the log download has stored what the spool held).
void CRealTimeController::OnConnected()
{
    m_doc.SetInstrumentSerial(GetSerialNumber());
    m_ecdPresent = true;
    m_doc.SetInstrumentHasECD(1);
    const CString view = m_graphView;
    FillGraphViews();
    SelectGraphView(view);
    emit ConnectionChanged();
    emit StatusChanged();
}

// The status monitor has taken the record into the panel texts and the fault
// popup; this follows the detectors, the run and the column.
void CRealTimeController::OnStatus(bool ecd, const CStatusRecord& status)
{
    // The diagnostics text follows every record, so that a one-shot request
    // of another program gets the current one.
    if (ecd) {
        if (m_ecdPresent && status.ecdFitted == 0) {
            m_ecdPresent = false;
            m_doc.SetInstrumentHasECD(0);
            const CString view = m_graphView;
            FillGraphViews();
            SelectGraphView(view);
        }
        m_ecdOn = !status.IsDetectorPowerOff();
        m_doc.SetStatusText(CGravikDoc::kDetectorECD, BuildStatusDiagnostics(status));
    } else {
        m_pidOn = !status.IsDetectorPowerOff();
        // A GC run the instrument reports started begins on empty analyses,
        // also when its first samples are still to come; a run it reports
        // ended takes no more samples (its analysis record may have been lost
        // with the link). A TVOC run leaves the last GC run shown.
        if ((status.state & kStateRunning) && !m_running) {
            BeginRun(false);
            BeginRun(true);
        } else if (!status.IsRunning() && m_running) {
            m_runOpen = {};
        }
        m_running = status.IsRunning();
        m_startStopText = m_running ? "Stop" : "Start";
        m_currentColumn = status.column;
        m_doc.SetStatusText(CGravikDoc::kDetectorPID, BuildStatusDiagnostics(status));
    }
    emit StatusChanged();
    emit StatusRecordReceived(ecd);
}

void CRealTimeController::OnLiveSamples(bool ecd, const CSampleRecord& samples)
{
    emit PagePathCleared();
    BeginRun(ecd);
    CChromatogram& chromatogram = Analysis(ecd);
    samples.ApplyTo(chromatogram);
    const float maxTime = chromatogram.GetMaxTime();
    if (maxTime != 0) {
        m_timeLabel = QuelFormat("%6.0f sec", std::ceil(static_cast<double>(maxTime)));
        m_progress = static_cast<int>(chromatogram.GetStopTime() / maxTime * 100);
        emit ProgressChanged();
    }
    emit LiveSamples(ecd);
}

void CRealTimeController::BeginRun(bool ecd)
{
    if (m_runOpen[ecd ? 1 : 0])
        return;
    m_runOpen[ecd ? 1 : 0] = true;
    // The last run's trace, peaks, labels and baselines go, and with them the
    // time axis they stretched; its results leave the list.
    CChromatogram& chromatogram = Analysis(ecd);
    chromatogram.RemoveAll();
    chromatogram.SetData(0, static_cast<const int32_t*>(nullptr), 0);
    RebuildResults();
    emit RunStarted(ecd);
}

void CRealTimeController::OnAnalysis(bool ecd, const CAnalysisRecord& analysis)
{
    m_runOpen[ecd ? 1 : 0] = false;
    CChromatogram& chromatogram = Analysis(ecd);
    chromatogram.SetInstrument(GetSerialNumber());
    if (analysis.LogEntryWaiting())
        OnLogDownload();
    m_results.Clear();
    analysis.ApplyTo(chromatogram);
    // One alarm dial per record: its first peak in alarm.
    for (int i = 0; i < chromatogram.GetPeakCount(); ++i) {
        const CPeak* peak = chromatogram.PeakAt(i);
        if (peak && (peak->GetStatus() & 0x01)) {
            StartAlarmDial("Orvane Alarm " + peak->GetName(), false);
            break;
        }
    }
    RebuildResults();
    emit AnalysisReceived(ecd);
}

void CRealTimeController::OnVoc(const CVOCAnalysis& voc)
{
    m_liveVoc = voc;
    m_liveVoc.SetInstrument(GetSerialNumber());
    emit TvocChanged();
    OnLogDownload();
}

void CRealTimeController::OnSetupRecord(const CSetupRecord& setup)
{
    CSetupValues values = CSetupValues::FromRecord(setup);
    if (!m_setupEditor || !m_setupEditor(values))
        return;
    CSetupRecord record = setup;
    values.ApplyTo(record, CQuelTime::GetCurrentTime());
    m_session.SendSetup(record);
}

void CRealTimeController::StartAlarmDial(const CString& message, bool fault)
{
    if (!(fault ? m_doc.GetDialOnFault() : m_doc.GetDialOnAlarm()) || m_doc.GetAlarmPhoneNumber().empty())
        return;
    m_dialer.Dial(m_doc.GetAlarmPortName(), m_doc.GetAlarmPhoneNumber(), message);
}

// --- commands -------------------------------------------------------------------

void CRealTimeController::OnSetup()
{
    if (!CanSetup())
        return;
    m_session.RequestSetup();
}

void CRealTimeController::OnColumn(int column)
{
    if (column < 0 || column > static_cast<int>(kColumnTVOC))
        return;
    m_nextColumn = column;
    emit StatusChanged();
}

void CRealTimeController::OnStart()
{
    if (!CanStart())
        return;
    Send(QUEL_CMD_START, QUEL_CONTROL_PID, m_nextColumn != kNoColumn ? m_nextColumn : m_currentColumn);
    m_nextColumn = kNoColumn;
    emit StatusChanged();
}

void CRealTimeController::OnStop()
{
    if (CanStop())
        Send(QUEL_CMD_STOP, QUEL_CONTROL_PID, 0);
}

void CRealTimeController::OnStartStopButton()
{
    if (m_startStopText == "Stop") {
        if (UiServices().Ask(
                "Are you sure you want to stop the analysis?", "Orvane", IUiServices::YesNo, IUiServices::Question)
            == IUiServices::IdYes)
            Send(QUEL_CMD_STOP, QUEL_CONTROL_PID, 0);
        return;
    }
    if (!IsConnected()) {
        UiServices().Show("Not communicating with instrument!", "Orvane", IUiServices::Exclamation);
        return;
    }
    if ((m_monitor.GetLastStatus(false).faults & kFaultsAffectingAnalysis)
        && UiServices().Ask("Faults exists that may affect the analysis. Start anyway?", "Orvane", IUiServices::YesNo,
               IUiServices::Question)
            != IUiServices::IdYes)
        return;
    const int column = m_nextColumn != kNoColumn ? m_nextColumn : m_currentColumn;
    if (column >= 0 && column <= static_cast<int>(kColumnTVOC))
        Send(QUEL_CMD_START, QUEL_CONTROL_PID, column);
    m_nextColumn = kNoColumn;
    emit StatusChanged();
}

void CRealTimeController::OnCalibrate()
{
    if (!CanCalibrate())
        return;
    if (m_graphView == "PID") {
        Send(QUEL_CMD_CALIBRATE, QUEL_CONTROL_PID, 0);
    } else if (m_graphView == "ECD") {
        Send(QUEL_CMD_CALIBRATE, QUEL_CONTROL_ECD, 0);
    } else if (m_graphView == "ECD and PID") {
        Send(QUEL_CMD_CALIBRATE, QUEL_CONTROL_ECD, 0);
        Send(QUEL_CMD_CALIBRATE, QUEL_CONTROL_PID, 0);
    }
    OnLogDownload();
}

void CRealTimeController::OnTogglePid()
{
    m_pidOn = !m_pidOn;
    Send(QUEL_CMD_POWER, QUEL_CONTROL_PID, m_pidOn ? kPowerOn : kPowerOff);
    emit StatusChanged();
}

void CRealTimeController::OnToggleEcd()
{
    if (!m_ecdPresent)
        return;
    m_ecdOn = !m_ecdOn;
    Send(QUEL_CMD_POWER, QUEL_CONTROL_ECD, m_ecdOn ? kPowerOn : kPowerOff);
    emit StatusChanged();
}

void CRealTimeController::OnLogDownload()
{
    m_session.RequestLogDownload();
}

CString CRealTimeController::GetIntMethodName() const
{
    return QuelFormat("%s %c", m_graphView.c_str(), static_cast<char>('A' + GetPicturedColumn()));
}
