#include "link/instrument/InstrumentSession.h"

#include "link/instrument/InstrumentLog.h"
#include "link/protocol/IdentifyReply.h"
#include "link/protocol/VocRecord.h"
#include "quelio/InstrumentLink.h"
#include "quelio/PacketEvent.h"
#include "quelio/PacketTarget.h"

#include <algorithm>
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

} // namespace

CInstrumentSession::CInstrumentSession(IInstrumentLink& link, QObject* parent)
    : QObject(parent)
    , m_link(link)
{
    m_timer.setInterval(kTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &CInstrumentSession::Tick);
}

CInstrumentSession::~CInstrumentSession()
{
    m_timer.stop();
    m_link.SetOpenedListener(nullptr, {});
    // The buffers go with this object: nothing may be copied into them later.
    for (const Slot& slot : Table())
        m_link.UnregisterPacket(slot.type);
}

std::array<CInstrumentSession::Slot, 10> CInstrumentSession::Table()
{
    return { {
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
    } };
}

void CInstrumentSession::Start(bool startTimer)
{
    for (const Slot& slot : Table())
        m_link.RegisterPacket(slot.message, slot.type, this, slot.buffer1, slot.buffer2, static_cast<int>(slot.size));
    m_linkState = kLinkNotConnected;
    // The page may exist before the port opens (the main window is made
    // first): the first Identify goes out when it opens, and again whenever
    // it reopens.
    m_link.SetOpenedListener(this, [this] { OnLinkOpened(); });
    if (m_link.IsOpen())
        SendIdentify();
    if (startTimer)
        m_timer.start();
}

void CInstrumentSession::Send(int type, int control, int value)
{
    m_link.SendPacket(type, control, value);
}

void CInstrumentSession::SendIdentify()
{
    Send(QUEL_CMD_IDENTIFY, QUEL_CONTROL_PID, 0);
}

void CInstrumentSession::RequestLogDownload()
{
    // Before the hand-shake the serial number (under which entries are filed)
    // is not known: ask for it; the hand-shake downloads the log.
    if (!IsConnected()) {
        SendIdentify();
        return;
    }
    Send(QUEL_CMD_LOG_DOWNLOAD, QUEL_CONTROL_PID, 0);
}

void CInstrumentSession::RequestSetup()
{
    m_setupPending = true;
    Send(QUEL_CMD_REQUEST, QUEL_CONTROL_PID, kRequestSetup);
}

void CInstrumentSession::SendSetup(const CSetupRecord& record)
{
    // The link reads the data until it is delivered: keep each reply until
    // everything queued has gone.
    if (m_link.GetSendStatus() == 0)
        m_setupReplies.clear();
    m_setupReplies.push_back(record.Bytes());
    m_link.SendData(
        QUEL_TYPE_SETUP, kDataControlPid, m_setupReplies.back().data(), 0, static_cast<int>(kSetupRecordSize));
}

// The port opened, or opened again after it was lost: whatever answers now
// may be another instrument, or the same one restarted, so a new session
// begins with Identify (its reply runs the hand-shake and the log download,
// and brings the serial number under which entries are filed). Until then
// the last serial number is still shown, but no entry is filed under it.
void CInstrumentSession::OnLinkOpened()
{
    const bool wasConnected = IsConnected();
    m_linkState = kLinkNotConnected;
    m_ticks = 0;
    SendIdentify();
    if (wasConnected)
        emit Reconnecting();
}

void CInstrumentSession::Tick()
{
    if (++m_ticks < kWatchdogTicks)
        return;
    m_ticks = 0;
    emit WatchdogPeriod();
    const int activity = m_link.GetPacketActivity();
    if (activity && m_linkState != kLinkNotConnected)
        return;
    const bool lost = IsConnected();
    if (lost) {
        // Abort first: it drops everything queued, and the Identify below
        // must go out.
        m_linkState = kLinkNotConnected;
        m_link.AbortCommunications();
    }
    SendIdentify();
    if (lost)
        emit ConnectionLost();
}

int CInstrumentSession::InjectRecord(
    int type, int control, const uint8_t* data, size_t length, size_t offset, bool last)
{
    for (const Slot& slot : Table()) {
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

bool CInstrumentSession::event(QEvent* e)
{
    const int offset = static_cast<int>(e->type()) - static_cast<int>(QEvent::User);
    if (offset >= QUEL_MSG_LIVE_SAMPLES - QUEL_MSG_BASE && offset <= QUEL_MSG_SETUP - QUEL_MSG_BASE) {
        auto* packet = static_cast<CPacketEvent*>(e);
        OnPacket(packet->Message(), packet->WParam(), packet->LParam());
        return true;
    }
    return QObject::event(e);
}

void CInstrumentSession::NoteIncomplete(int type, bool ecd, const char* kind, int length)
{
    ++m_incompleteRecords;
    qCWarning(lcInstrument, "incomplete %s record (%i bytes) ignored", kind, length);
    emit RecordIncomplete(type, ecd, length);
}

void CInstrumentSession::OnPacket(int message, int control, int length)
{
    const bool ecd = IsEcd(control);
    const bool last = IsLast(control);
    switch (message) {
    case QUEL_MSG_STATUS: {
        if (!last)
            return;
        CStatusRecord status;
        if (!CStatusRecord::Decode(m_statusBuf[ecd ? kEcd : kPid], Length(length, kStatusRecordSize), status))
            NoteIncomplete(QUEL_TYPE_STATUS, ecd, "status", length);
        else
            emit StatusReceived(ecd, status);
        return;
    }
    case QUEL_MSG_LIVE_SAMPLES: {
        // Shown as it grows: every packet, counted by its length.
        uint8_t* buffer = m_liveBuf[ecd ? kEcd : kPid];
        const size_t bytes = Length(length, kSampleRecordMaxSize);
        if (bytes < kSampleHeaderSize)
            return;
        CSampleRecord::StampLiveSampleCount(buffer, bytes);
        CSampleRecord samples;
        if (CSampleRecord::DecodeLive(buffer, bytes, samples))
            emit LiveSamplesReceived(ecd, samples);
        return;
    }
    case QUEL_MSG_ANALYSIS: {
        if (!last)
            return;
        CAnalysisRecord analysis;
        if (!CAnalysisRecord::FromBytes(
                m_analysisBuf[ecd ? kEcd : kPid], Length(length, kAnalysisRecordSize), analysis))
            NoteIncomplete(QUEL_TYPE_ANALYSIS, ecd, "analysis", length);
        else
            emit AnalysisReceived(ecd, analysis);
        return;
    }
    case QUEL_MSG_IDENTIFY:
        if (last)
            OnIdentify(length);
        return;
    case QUEL_MSG_VOC: {
        if (!last)
            return;
        CVOCAnalysis voc;
        if (!DecodeVocRecord(m_vocBuf, Length(length, kVocRecordSize), voc))
            NoteIncomplete(QUEL_TYPE_VOC, false, "TVOC", length);
        else
            emit TvocReceived(voc);
        return;
    }
    case QUEL_MSG_SETUP: {
        // Only the reply to this program's request opens the dialog.
        if (!last || !m_setupPending)
            return;
        CSetupRecord setup;
        if (!CSetupRecord::Decode(m_setupBuf, Length(length, kSetupRecordSize), setup)) {
            NoteIncomplete(QUEL_TYPE_SETUP, false, "setup", length);
            return;
        }
        m_setupPending = false;
        emit SetupReceived(setup);
        return;
    }
    case QUEL_MSG_LOG_ANALYSIS: {
        if (!last)
            return;
        CAnalysisRecord analysis;
        if (!CAnalysisRecord::FromBytes(m_logAnalysisBuf, Length(length, kAnalysisRecordSize), analysis))
            emit RecordIncomplete(QUEL_TYPE_LOG_ANALYSIS, false, length);
        else
            emit LogAnalysisReceived(analysis);
        return;
    }
    case QUEL_MSG_LOG_SAMPLES: {
        emit LogPacketArrived(false);
        if (!last)
            return;
        CSampleRecord samples;
        if (!CSampleRecord::DecodeLog(m_logSamplesBuf, Length(length, kSampleRecordMaxSize), samples))
            emit RecordIncomplete(QUEL_TYPE_LOG_SAMPLES, false, length);
        else
            emit LogSamplesReceived(samples);
        return;
    }
    case QUEL_MSG_LOG_VOC: {
        emit LogPacketArrived(true);
        if (!last)
            return;
        CVOCAnalysis voc;
        if (!DecodeVocRecord(m_logVocBuf, Length(length, kVocRecordSize), voc))
            emit RecordIncomplete(QUEL_TYPE_LOG_VOC, false, length);
        else
            emit LogVocReceived(voc);
        return;
    }
    case QUEL_MSG_LOG_END:
        emit LogEndReceived();
        return;
    default:
        return;
    }
}

// The hand-shake: only the first reply of a session connects.
void CInstrumentSession::OnIdentify(int length)
{
    if (m_linkState != kLinkNotConnected)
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
    emit Connected();
}
