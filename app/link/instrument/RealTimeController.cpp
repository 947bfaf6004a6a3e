#include "link/instrument/RealTimeController.h"

#include "data/QuelMessage.h"
#include "data/QuelTime.h"
#include "document/GravikDoc.h"
#include "history/AnalysisHistory.h"
#include "link/instrument/InstrumentLink.h"
#include "link/instrument/InstrumentLog.h"
#include "link/instrument/StatusDiagnostics.h"
#include "link/protocol/AnalysisRecord.h"
#include "link/protocol/IdentifyReply.h"
#include "link/protocol/SampleRecord.h"
#include "link/protocol/SetupRecord.h"
#include "link/protocol/VocRecord.h"
#include "quelio/PacketEvent.h"
#include "quelio/PacketTarget.h"
#include "services/UiServices.h"

#include <QElapsedTimer>

#include <cmath>
#include <cstring>

namespace {

constexpr int kEcd = 0; // buffer index of the ECD channel
constexpr int kPid = 1;

bool IsLast(int control)
{
    return (control & QUEL_CONTROL_LAST) != 0;
}
bool IsEcd(int control)
{
    return (control & QUEL_CONTROL_ECD_BIT) != 0;
}
size_t Length(int length, size_t size)
{
    return length <= 0 ? 0 : std::min(static_cast<size_t>(length), size);
}

double MonotonicSeconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed() / 1000.0;
}

} // namespace

CRealTimeController::CRealTimeController(CGravikDoc& document, IInstrumentLink& link, QObject* parent)
    : QObject(parent)
    , m_doc(document)
    , m_link(link)
    , m_clock(&MonotonicSeconds)
{
    m_timer.setInterval(kTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &CRealTimeController::Tick);
    m_faults.SetLastCheck(Now());
}

CRealTimeController::~CRealTimeController()
{
    m_timer.stop();
    m_link.SetOpenedListener(nullptr, {});
    // The buffers go with this object: nothing may be copied into them later.
    for (int type :
        { QUEL_TYPE_STATUS, QUEL_TYPE_LIVE_SAMPLES, QUEL_TYPE_ANALYSIS, QUEL_TYPE_IDENTIFY_REPLY, QUEL_TYPE_VOC,
            QUEL_TYPE_SETUP, QUEL_TYPE_LOG_SAMPLES, QUEL_TYPE_LOG_ANALYSIS, QUEL_TYPE_LOG_VOC, QUEL_TYPE_LOG_END })
        m_link.UnregisterPacket(type);
    m_dialer.StopAll();
}

void CRealTimeController::SetClock(std::function<double()> clock)
{
    m_clock = std::move(clock);
    m_faults.SetLastCheck(Now());
}

double CRealTimeController::Now() const
{
    return m_clock ? m_clock() : MonotonicSeconds();
}

void CRealTimeController::Send(int type, int control, int value)
{
    m_link.SendPacket(type, control, value);
}

void CRealTimeController::RegisterPackets()
{
    auto reg = [this](int message, int type, void* b1, void* b2, int size) {
        m_link.RegisterPacket(message, type, this, b1, b2, size);
    };
    // Each channel's status record has its own buffer, so that a record of one
    // channel arriving before the other's is handled cannot be read as it.
    reg(QUEL_MSG_STATUS, QUEL_TYPE_STATUS, m_statusBuf[kEcd], m_statusBuf[kPid], kStatusRecordSize);
    reg(QUEL_MSG_LIVE_SAMPLES, QUEL_TYPE_LIVE_SAMPLES, m_liveBuf[kEcd], m_liveBuf[kPid], kSampleRecordMaxSize);
    reg(QUEL_MSG_ANALYSIS, QUEL_TYPE_ANALYSIS, m_analysisBuf[kEcd], m_analysisBuf[kPid], kAnalysisRecordSize);
    reg(QUEL_MSG_IDENTIFY, QUEL_TYPE_IDENTIFY_REPLY, m_identifyBuf, nullptr, kIdentifyReplySize);
    reg(QUEL_MSG_VOC, QUEL_TYPE_VOC, m_vocBuf, nullptr, kVocRecordSize);
    reg(QUEL_MSG_SETUP, QUEL_TYPE_SETUP, m_setupBuf, nullptr, kSetupRecordSize);
    reg(QUEL_MSG_LOG_SAMPLES, QUEL_TYPE_LOG_SAMPLES, m_logSamplesBuf, nullptr, kSampleRecordMaxSize);
    reg(QUEL_MSG_LOG_ANALYSIS, QUEL_TYPE_LOG_ANALYSIS, m_logAnalysisBuf, nullptr, kAnalysisRecordSize);
    reg(QUEL_MSG_LOG_VOC, QUEL_TYPE_LOG_VOC, m_logVocBuf, nullptr, kVocRecordSize);
    reg(QUEL_MSG_LOG_END, QUEL_TYPE_LOG_END, nullptr, nullptr, 0);
}

void CRealTimeController::Initialize(const CString& storedGraphView, bool startTimer)
{
    RegisterPackets();
    m_linkState = kLinkNotConnected;
    // The page may exist before the port opens (the main window is made
    // first): the first Identify goes out when it opens, and again whenever
    // it reopens.
    m_link.SetOpenedListener(this, [this] { OnLinkOpened(); });
    if (m_link.IsOpen())
        SendIdentify();
    if (startTimer)
        m_timer.start();
    FillGraphViews();
    SelectGraphView(storedGraphView);
}

void CRealTimeController::SendIdentify()
{
    Send(QUEL_CMD_IDENTIFY, QUEL_CONTROL_PID, 0);
}

// The port opened, or opened again after it was lost: whatever answers now
// may be another instrument, or the same one restarted, so a new session
// begins with Identify (its reply runs the hand-shake and the log download,
// and brings the serial number under which entries are filed). Until then
// the last serial number is still shown, but no entry is filed under it.
void CRealTimeController::OnLinkOpened()
{
    const bool wasConnected = m_linkState == kLinkConnected;
    m_linkState = kLinkNotConnected;
    m_ticks = 0;
    SendIdentify();
    if (wasConnected) {
        emit ConnectionChanged();
        emit StatusChanged();
    }
}

void CRealTimeController::Tick()
{
    if (++m_ticks < kWatchdogTicks)
        return;
    m_ticks = 0;
    // Entries kept in the spool go where they belong once that can be written.
    if (m_linkState == kLinkConnected)
        StoreSpooled();
    const int activity = m_link.GetPacketActivity();
    if (activity && m_linkState != kLinkNotConnected)
        return;
    bool lost = false;
    if (m_linkState == kLinkConnected) {
        // Abort first: it drops everything queued, and the Identify below
        // must go out.
        m_linkState = kLinkNotConnected;
        m_link.AbortCommunications();
        m_running = true;
        lost = true;
    }
    SendIdentify();
    if (lost) {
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

int CRealTimeController::InjectRecord(
    int type, int control, const uint8_t* data, size_t length, size_t offset, bool last)
{
    struct Slot
    {
        int type;
        int message;
        uint8_t* buffer1;
        uint8_t* buffer2;
        size_t size;
    };
    const Slot records[] = {
        { QUEL_TYPE_STATUS, QUEL_MSG_STATUS, m_statusBuf[kEcd], m_statusBuf[kPid], kStatusRecordSize },
        { QUEL_TYPE_LIVE_SAMPLES, QUEL_MSG_LIVE_SAMPLES, m_liveBuf[kEcd], m_liveBuf[kPid], kSampleRecordMaxSize },
        { QUEL_TYPE_ANALYSIS, QUEL_MSG_ANALYSIS, m_analysisBuf[kEcd], m_analysisBuf[kPid], kAnalysisRecordSize },
        { QUEL_TYPE_IDENTIFY_REPLY, QUEL_MSG_IDENTIFY, m_identifyBuf, nullptr, kIdentifyReplySize },
        { QUEL_TYPE_VOC, QUEL_MSG_VOC, m_vocBuf, nullptr, kVocRecordSize },
        { QUEL_TYPE_SETUP, QUEL_MSG_SETUP, m_setupBuf, nullptr, kSetupRecordSize },
        { QUEL_TYPE_LOG_SAMPLES, QUEL_MSG_LOG_SAMPLES, m_logSamplesBuf, nullptr, kSampleRecordMaxSize },
        { QUEL_TYPE_LOG_ANALYSIS, QUEL_MSG_LOG_ANALYSIS, m_logAnalysisBuf, nullptr, kAnalysisRecordSize },
        { QUEL_TYPE_LOG_VOC, QUEL_MSG_LOG_VOC, m_logVocBuf, nullptr, kVocRecordSize },
        { QUEL_TYPE_LOG_END, QUEL_MSG_LOG_END, nullptr, nullptr, 0 },
    };
    for (const Slot& slot : records) {
        if (slot.type != type)
            continue;
        const uint8_t ctl = static_cast<uint8_t>(last ? control | QUEL_CONTROL_LAST : control & ~QUEL_CONTROL_LAST);
        const CPacketTarget target = ChoosePacketTarget(
            slot.buffer1, slot.buffer2, static_cast<int>(slot.size), ctl, static_cast<uint16_t>(offset), length);
        if (target.buffer && target.count && data)
            std::memcpy(target.buffer + target.at, data, target.count);
        OnPacket(slot.message, ctl, target.length);
        return 1;
    }
    return 0;
}

bool CRealTimeController::event(QEvent* e)
{
    const int offset = static_cast<int>(e->type()) - static_cast<int>(QEvent::User);
    if (offset >= QUEL_MSG_LIVE_SAMPLES - QUEL_MSG_BASE && offset <= QUEL_MSG_SETUP - QUEL_MSG_BASE) {
        auto* packet = static_cast<CPacketEvent*>(e);
        OnPacket(packet->Message(), packet->WParam(), packet->LParam());
        return true;
    }
    return QObject::event(e);
}

void CRealTimeController::OnPacket(int message, int control, int length)
{
    switch (message) {
    case QUEL_MSG_STATUS:
        OnStatus(control, length);
        break;
    case QUEL_MSG_LIVE_SAMPLES:
        OnLiveSamples(control, length);
        break;
    case QUEL_MSG_ANALYSIS:
        OnAnalysis(control, length);
        break;
    case QUEL_MSG_IDENTIFY:
        OnIdentify(IsLast(control) ? length : -1);
        break;
    case QUEL_MSG_VOC:
        if (IsLast(control))
            OnVoc(length);
        break;
    case QUEL_MSG_SETUP:
        if (IsLast(control))
            OnSetupRecord(length);
        break;
    case QUEL_MSG_LOG_ANALYSIS:
        if (IsLast(control))
            OnLogAnalysis(length);
        break;
    case QUEL_MSG_LOG_SAMPLES:
        OnLogSamples(control, length);
        break;
    case QUEL_MSG_LOG_VOC:
        OnLogVoc(control, length);
        break;
    case QUEL_MSG_LOG_END:
        OnLogEnd();
        break;
    default:
        break;
    }
}

void CRealTimeController::OnIdentify(int length)
{
    if (length < 0 || m_linkState != kLinkNotConnected)
        return;
    Send(QUEL_CMD_LINK_UP, QUEL_CONTROL_PID, kLinkUpValue);
    Send(QUEL_CMD_LINK_UP, QUEL_CONTROL_ECD, kLinkUpValue);
    Send(QUEL_CMD_REQUEST, QUEL_CONTROL_PID, kRequestConnect);
    Send(QUEL_CMD_REQUEST, QUEL_CONTROL_PID, kRequestAnalysis);
    Send(QUEL_CMD_REQUEST, QUEL_CONTROL_ECD, kRequestConnect);
    Send(QUEL_CMD_REQUEST, QUEL_CONTROL_ECD, kRequestAnalysis);
    Send(QUEL_CMD_LOG_DOWNLOAD, QUEL_CONTROL_PID, 0);
    m_linkState = kLinkConnected;
    m_serial = DecodeIdentifyReply(m_identifyBuf, Length(length, sizeof m_identifyBuf));
    m_faults.OnConnected(m_serial == m_faultDialSerial);
    m_doc.SetInstrumentSerial(m_serial);
    m_alarmDialBusy = false;
    m_ecdPresent = true;
    m_doc.SetInstrumentHasECD(1);
    const CString view = m_graphView;
    FillGraphViews();
    SelectGraphView(view);
    // Entries that came before the serial number was known, or that could
    // not be stored before.
    StoreSpooled();
    emit ConnectionChanged();
    emit StatusChanged();
}

void CRealTimeController::OnStatus(int control, int length)
{
    if (!IsLast(control))
        return;
    const bool ecd = IsEcd(control);
    // Copied out at once: the link may fill the buffer again meanwhile.
    const uint8_t* buffer = m_statusBuf[ecd ? kEcd : kPid];
    CStatusRecord status;
    if (!CStatusRecord::Decode(buffer, Length(length, kStatusRecordSize), status)) {
        NoteIncompleteRecord("status", length);
        return;
    }
    m_lastStatus[ecd ? 1 : 0] = status;
    m_texts.SetCommon(status);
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
        m_texts.SetEcd(status);
        m_doc.SetStatusText(CGravikDoc::kDetectorECD, BuildStatusDiagnostics(status));
    } else {
        const CFaultCycler::Step step
            = m_faults.OnStatus(status.faults, Now(), m_faultPopupOpen, m_linkState == kLinkConnected);
        if (step.closePopup) {
            m_faultPopupOpen = false;
            m_alarmDialBusy = false;
            emit FaultPopupChanged();
        }
        if (step.openPopup)
            m_faultPopupOpen = true;
        if (step.setText)
            m_faultPopupText = step.text;
        if (step.openPopup || step.setText)
            emit FaultPopupChanged();
        if (step.startFaultDial) {
            m_faultDialSerial = m_serial;
            StartAlarmDial(step.text, true);
        }
        m_pidOn = !status.IsDetectorPowerOff();
        m_texts.SetPid(status);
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

void CRealTimeController::OnLiveSamples(int control, int length)
{
    const bool ecd = IsEcd(control);
    uint8_t* buffer = m_liveBuf[ecd ? kEcd : kPid];
    const size_t bytes = Length(length, kSampleRecordMaxSize);
    if (bytes < kSampleHeaderSize)
        return;
    emit PagePathCleared();
    CSampleRecord::StampLiveSampleCount(buffer, bytes);
    CSampleRecord record;
    if (!CSampleRecord::DecodeLive(buffer, bytes, record))
        return;
    BeginRun(ecd);
    CChromatogram& chromatogram = Analysis(ecd);
    record.ApplyTo(chromatogram);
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

void CRealTimeController::OnAnalysis(int control, int length)
{
    if (!IsLast(control))
        return;
    const bool ecd = IsEcd(control);
    m_runOpen[ecd ? 1 : 0] = false;
    const uint8_t* buffer = m_analysisBuf[ecd ? kEcd : kPid];
    const size_t bytes = Length(length, kAnalysisRecordSize);
    if (!IsWholeAnalysisRecord(buffer, bytes)) {
        NoteIncompleteRecord("analysis", length);
        return;
    }
    CChromatogram& chromatogram = Analysis(ecd);
    chromatogram.SetInstrument(m_serial);
    if (IsLogEntryWaiting(buffer, bytes))
        OnLogDownload();
    m_results.Clear();
    DecodeAnalysisRecord(buffer, bytes, chromatogram);
    for (int i = 0; i < chromatogram.GetPeakCount(); ++i) {
        const CPeak* peak = chromatogram.PeakAt(i);
        if (peak && (peak->GetStatus() & 0x01) && !m_alarmDialBusy) {
            m_alarmDialBusy = true;
            StartAlarmDial("Orvane Alarm " + peak->GetName(), false);
        }
    }
    RebuildResults();
    m_alarmDialBusy = false;
    emit AnalysisReceived(ecd);
}

void CRealTimeController::OnVoc(int length)
{
    CVOCAnalysis voc;
    if (!DecodeVocRecord(m_vocBuf, Length(length, kVocRecordSize), voc)) {
        NoteIncompleteRecord("TVOC", length);
        return;
    }
    m_liveVoc = voc;
    m_liveVoc.SetInstrument(m_serial);
    emit TvocChanged();
    OnLogDownload();
}

void CRealTimeController::OnSetupRecord(int length)
{
    if (!m_setupPending)
        return;
    CSetupRecord record;
    if (!CSetupRecord::Decode(m_setupBuf, Length(length, kSetupRecordSize), record)) {
        NoteIncompleteRecord("setup", length);
        return;
    }
    m_setupPending = false;
    CSetupValues values = CSetupValues::FromRecord(record);
    if (!m_setupEditor || !m_setupEditor(values))
        return;
    values.ApplyTo(record, CQuelTime::GetCurrentTime());
    // The link reads the data until it is delivered: keep each reply until
    // everything queued has gone.
    if (m_link.GetSendStatus() == 0)
        m_setupReplies.clear();
    m_setupReplies.push_back(record.Bytes());
    m_link.SendData(
        QUEL_TYPE_SETUP, kDataControlPid, m_setupReplies.back().data(), 0, static_cast<int>(kSetupRecordSize));
}

void CRealTimeController::OnLogAnalysis(int length)
{
    // An entry whose samples never came cannot be completed.
    if (m_logEntry == LogEntryState::HeaderHeld)
        RefuseLogEntry("Log entry lost: its samples did not arrive!");
    const size_t bytes = Length(length, kAnalysisRecordSize);
    if (!IsWholeAnalysisRecord(m_logAnalysisBuf, bytes)) {
        m_logEntry = LogEntryState::HeaderRefused;
        RefuseLogEntry(QuelFormat("Log entry lost: incomplete analysis record (%i bytes)!", length), true);
        return;
    }
    m_logChromatogram.SetInstrument(FilingSerial());
    DecodeAnalysisRecord(m_logAnalysisBuf, bytes, m_logChromatogram);
    m_logEntry = LogEntryState::HeaderHeld;
}

void CRealTimeController::NoteIncompleteRecord(const char* kind, int length)
{
    ++m_incompleteRecords;
    qCWarning(lcInstrument, "incomplete %s record (%i bytes) ignored", kind, length);
}

void CRealTimeController::RefuseLogEntry(const CString& text, bool incomplete)
{
    ++m_logFailed;
    ++m_logLostInDownload;
    if (incomplete)
        ++m_incompleteRecords;
    qCWarning(lcInstrument, "%s", text.c_str());
    if (!m_transferPopupOpen)
        OpenTransferPopup(text);
    else
        SetTransferText(text);
}

void CRealTimeController::OnLogSamples(int control, int length)
{
    if (!m_transferPopupOpen)
        OpenTransferPopup("Receiving GC log entry!");
    if (!IsLast(control))
        return;
    // The samples belong to the analysis record just before them; without a
    // whole one they would be stored under another entry's header.
    const LogEntryState entry = m_logEntry;
    m_logEntry = LogEntryState::None;
    if (entry == LogEntryState::HeaderRefused)
        return; // the entry was reported with its analysis record
    if (entry != LogEntryState::HeaderHeld) {
        RefuseLogEntry("Log entry lost: samples without their analysis record!");
        return;
    }
    CSampleRecord record;
    if (!CSampleRecord::DecodeLog(m_logSamplesBuf, Length(length, kSampleRecordMaxSize), record)) {
        RefuseLogEntry(QuelFormat("Log entry lost: incomplete sample record (%i bytes)!", length), true);
        return;
    }
    record.ApplyTo(m_logChromatogram);
    ReceiveLogEntry(false);
}

void CRealTimeController::OnLogVoc(int control, int length)
{
    if (!m_transferPopupOpen)
        OpenTransferPopup("Receiving VOC log entry!");
    if (!IsLast(control))
        return;
    CVOCAnalysis voc;
    if (!DecodeVocRecord(m_logVocBuf, Length(length, kVocRecordSize), voc)) {
        RefuseLogEntry(QuelFormat("Log entry lost: incomplete TVOC record (%i bytes)!", length), true);
        return;
    }
    m_logVoc = voc;
    m_logVoc.SetInstrument(FilingSerial());
    ReceiveLogEntry(true);
}

// A received entry is never dropped: stored where it belongs, or kept in the
// spool while the instrument has not identified itself (its serial number
// names the directory), while earlier entries still wait (so that the order
// is kept), or when storing fails (read-only or full data directory). The
// user is told once that entries are kept; they are stored when it can be.
void CRealTimeController::ReceiveLogEntry(bool voc)
{
    StoreSpooled();
    const bool waiting = m_spool.GetCount() > 0;
    if (!waiting && (voc ? StoreVocEntry(m_logVoc) : StoreGcEntry(m_logChromatogram)) == 1)
        return;
    if (voc)
        m_spool.Keep(m_logVoc);
    else
        m_spool.Keep(m_logChromatogram);
    if (FilingSerial().IsEmpty()) {
        SetTransferText("Log entry kept until the instrument identifies itself");
        return;
    }
    ++m_logFailed;
    SetTransferText(m_logFailure);
    if (!m_spoolReported) {
        m_spoolReported = true;
        const CString where = m_spool.GetDirectory().empty() ? CString("memory") : m_spool.GetDirectory();
        const CString text = QuelFormat("Log entries could not be stored in the data directory. They are kept in %s "
                                        "and stored there as soon as it can be written.",
            where.c_str());
        // Not a box per entry, and none inside the record's handling.
        QTimer::singleShot(0, this, [text] { UiServices().Show(text, "Orvane", IUiServices::Exclamation); });
    }
}

// Stores a GC entry under its instrument's serial number (the current one
// when it has none); 1 when stored.
int CRealTimeController::StoreGcEntry(CChromatogram& entry)
{
    if (entry.GetInstrument().IsEmpty())
        entry.SetInstrument(FilingSerial());
    if (entry.GetInstrument().IsEmpty())
        return 0;
    const int detector = entry.GetDetector() == 1 ? CGravikDoc::kDetectorPID : CGravikDoc::kDetectorECD;
    const CString path = m_logStore.GcPath(entry, entry.GetInstrument(), m_doc.GetLogFileName(detector));
    if (path.empty()) {
        m_logFailure = "Could not store log entry: no free file name!";
        return 0;
    }
    SetTransferText(QuelFormat("Saving log file: %s", path.c_str()));
    CQuelQuietMessages quiet; // reported once, by ReceiveLogEntry
    if (entry.Save(path) != 1) {
        m_logFailure = QuelFormat("Could not store log file: %s", path.c_str());
        return 0;
    }
    // The digest of the file as it arrived, so that a later change made
    // outside the program shows (a failure here loses nothing received).
    CAnalysisHistory(path).RecordFirstSeen("arrived", CHistoryWho());
    ++m_logStored;
    m_storedFiles.push_back(path);
    emit LogEntryStored(QString::fromStdString(path));
    return 1;
}

int CRealTimeController::StoreVocEntry(CVOCAnalysis& entry)
{
    if (entry.GetInstrument().IsEmpty())
        entry.SetInstrument(FilingSerial());
    if (entry.GetInstrument().IsEmpty())
        return 0;
    const CString path = m_logStore.VocPath(entry, entry.GetInstrument());
    if (path.empty()) {
        m_logFailure = "Could not store log entry: no free file name!";
        return 0;
    }
    SetTransferText(QuelFormat("Saving log file: %s", path.c_str()));
    CQuelQuietMessages quiet;
    if (entry.ArchiveOut(path) != 1) {
        m_logFailure = QuelFormat("Could not store log file: %s", path.c_str());
        return 0;
    }
    ++m_logStored;
    m_storedFiles.push_back(path);
    emit LogEntryStored(QString::fromStdString(path));
    return 1;
}

// The serial number entries are filed under: the one of this session's
// hand-shake, none before it.
CString CRealTimeController::FilingSerial() const
{
    return m_linkState == kLinkConnected ? m_serial : CString();
}

// Stores the entries the spool holds, oldest first; returns how many.
int CRealTimeController::StoreSpooled()
{
    const int stored = m_spool.StoreAll([this](CChromatogram& entry) { return StoreGcEntry(entry); },
        [this](CVOCAnalysis& entry) { return StoreVocEntry(entry); });
    if (m_spool.GetCount() == 0)
        m_spoolReported = false;
    return stored;
}

void CRealTimeController::OnLogEnd()
{
    if (m_logEntry == LogEntryState::HeaderHeld)
        RefuseLogEntry("Log entry lost: its samples did not arrive!");
    m_logEntry = LogEntryState::None;
    // Entries lost in this download stay said until the user closes the popup.
    const int lost = m_logLostInDownload;
    m_logLostInDownload = 0;
    if (lost > 0) {
        const CString text = lost == 1
            ? CString("1 log entry of this download could not be completed and was not stored!")
            : QuelFormat("%i log entries of this download could not be completed and were not stored!", lost);
        if (!m_transferPopupOpen)
            OpenTransferPopup(text);
        else
            SetTransferText(text);
        return;
    }
    CloseTransferPopup();
}

void CRealTimeController::OpenTransferPopup(const CString& text)
{
    m_transferPopupOpen = true;
    m_transferPopupText = text;
    emit TransferPopupChanged();
}

void CRealTimeController::SetTransferText(const CString& text)
{
    m_transferPopupText = text;
    emit TransferPopupChanged();
}

void CRealTimeController::CloseTransferPopup()
{
    if (!m_transferPopupOpen)
        return;
    m_transferPopupOpen = false;
    emit TransferPopupChanged();
}

void CRealTimeController::CloseFaultPopup()
{
    if (!m_faultPopupOpen)
        return;
    m_faultPopupOpen = false;
    emit FaultPopupChanged();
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
    m_setupPending = true;
    Send(QUEL_CMD_REQUEST, QUEL_CONTROL_PID, kRequestSetup);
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
    if ((m_lastStatus[0].faults & kFaultsAffectingAnalysis)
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
    // Before the hand-shake the serial number (under which entries are filed)
    // is not known: ask for it; the hand-shake downloads the log.
    if (m_linkState != kLinkConnected) {
        SendIdentify();
        return;
    }
    Send(QUEL_CMD_LOG_DOWNLOAD, QUEL_CONTROL_PID, 0);
}

CString CRealTimeController::GetIntMethodName() const
{
    return QuelFormat("%s %c", m_graphView.c_str(), static_cast<char>('A' + GetPicturedColumn()));
}
