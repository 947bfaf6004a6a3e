#include "link/instrument/LogDownload.h"

#include "data/QuelMessage.h"
#include "document/GravikDoc.h"
#include "history/AnalysisHistory.h"
#include "link/instrument/InstrumentLog.h"
#include "link/instrument/InstrumentSession.h"
#include "link/protocol/AnalysisRecord.h"
#include "link/protocol/SampleRecord.h"
#include "services/UiServices.h"

#include <QTimer>

CLogDownload::CLogDownload(const CInstrumentSession& session, CGravikDoc& document, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_doc(document)
{
    connect(&session, &CInstrumentSession::LogAnalysisReceived, this, &CLogDownload::OnLogAnalysis);
    connect(&session, &CInstrumentSession::LogSamplesReceived, this, &CLogDownload::OnLogSamples);
    connect(&session, &CInstrumentSession::LogVocReceived, this, &CLogDownload::OnLogVoc);
    connect(&session, &CInstrumentSession::LogPacketArrived, this, &CLogDownload::OnLogPacket);
    connect(&session, &CInstrumentSession::LogEndReceived, this, &CLogDownload::OnLogEnd);
    connect(&session, &CInstrumentSession::RecordIncomplete, this,
        [this](int type, bool, int length) { OnIncomplete(type, length); });
    // Entries that came before the serial number was known, or that could
    // not be stored before, once the hand-shake is done, and each watchdog
    // period while the session lasts.
    connect(&session, &CInstrumentSession::Connected, this, &CLogDownload::StoreSpooled);
    connect(&session, &CInstrumentSession::WatchdogPeriod, this, [this] {
        if (m_session.IsConnected())
            StoreSpooled();
    });
}

void CLogDownload::OnLogPacket(bool voc)
{
    if (!m_transferPopupOpen)
        OpenTransferPopup(voc ? "Receiving VOC log entry!" : "Receiving GC log entry!");
}

void CLogDownload::OnLogAnalysis(const CAnalysisRecord& analysis)
{
    // An entry whose samples never came cannot be completed.
    if (m_logEntry == LogEntryState::HeaderHeld)
        RefuseLogEntry("Log entry lost: its samples did not arrive!");
    m_logChromatogram.SetInstrument(m_session.FilingSerial());
    analysis.ApplyTo(m_logChromatogram);
    m_logEntry = LogEntryState::HeaderHeld;
}

bool CLogDownload::TakeHeldHeader()
{
    // The samples belong to the analysis record just before them; without a
    // whole one they would be stored under another entry's header.
    const LogEntryState entry = m_logEntry;
    m_logEntry = LogEntryState::None;
    if (entry == LogEntryState::None)
        RefuseLogEntry("Log entry lost: samples without their analysis record!");
    // HeaderRefused: the entry was reported with its analysis record.
    return entry == LogEntryState::HeaderHeld;
}

void CLogDownload::OnLogSamples(const CSampleRecord& samples)
{
    if (!TakeHeldHeader())
        return;
    samples.ApplyTo(m_logChromatogram);
    ReceiveLogEntry(false);
}

void CLogDownload::OnLogVoc(const CVOCAnalysis& voc)
{
    m_logVoc = voc;
    m_logVoc.SetInstrument(m_session.FilingSerial());
    ReceiveLogEntry(true);
}

void CLogDownload::OnIncomplete(int type, int length)
{
    switch (type) {
    case QUEL_TYPE_LOG_ANALYSIS:
        if (m_logEntry == LogEntryState::HeaderHeld)
            RefuseLogEntry("Log entry lost: its samples did not arrive!");
        m_logEntry = LogEntryState::HeaderRefused;
        RefuseLogEntry(QuelFormat("Log entry lost: incomplete analysis record (%i bytes)!", length), true);
        break;
    case QUEL_TYPE_LOG_SAMPLES:
        if (TakeHeldHeader())
            RefuseLogEntry(QuelFormat("Log entry lost: incomplete sample record (%i bytes)!", length), true);
        break;
    case QUEL_TYPE_LOG_VOC:
        RefuseLogEntry(QuelFormat("Log entry lost: incomplete TVOC record (%i bytes)!", length), true);
        break;
    default:
        break;
    }
}

void CLogDownload::RefuseLogEntry(const CString& text, bool incomplete)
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

// A received entry is never dropped: stored where it belongs, or kept in the
// spool while the instrument has not identified itself (its serial number
// names the directory), while earlier entries still wait (so that the order
// is kept), or when storing fails (read-only or full data directory). The
// user is told once that entries are kept; they are stored when it can be.
void CLogDownload::ReceiveLogEntry(bool voc)
{
    StoreSpooled();
    const bool waiting = m_spool.GetCount() > 0;
    if (!waiting && (voc ? StoreVocEntry(m_logVoc) : StoreGcEntry(m_logChromatogram)) == 1)
        return;
    if (voc)
        m_spool.Keep(m_logVoc);
    else
        m_spool.Keep(m_logChromatogram);
    if (m_session.FilingSerial().IsEmpty()) {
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
int CLogDownload::StoreGcEntry(CChromatogram& entry)
{
    if (entry.GetInstrument().IsEmpty())
        entry.SetInstrument(m_session.FilingSerial());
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

int CLogDownload::StoreVocEntry(CVOCAnalysis& entry)
{
    if (entry.GetInstrument().IsEmpty())
        entry.SetInstrument(m_session.FilingSerial());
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

int CLogDownload::StoreSpooled()
{
    const int stored = m_spool.StoreAll([this](CChromatogram& entry) { return StoreGcEntry(entry); },
        [this](CVOCAnalysis& entry) { return StoreVocEntry(entry); });
    if (m_spool.GetCount() == 0)
        m_spoolReported = false;
    return stored;
}

void CLogDownload::OnLogEnd()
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

void CLogDownload::OpenTransferPopup(const CString& text)
{
    m_transferPopupOpen = true;
    m_transferPopupText = text;
    emit TransferPopupChanged();
}

void CLogDownload::SetTransferText(const CString& text)
{
    m_transferPopupText = text;
    emit TransferPopupChanged();
}

void CLogDownload::CloseTransferPopup()
{
    if (!m_transferPopupOpen)
        return;
    m_transferPopupOpen = false;
    emit TransferPopupChanged();
}
