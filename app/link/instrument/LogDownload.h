#pragma once
// CLogDownload: the instrument's log entries, as the session hands them on,
// into files (CLogStore) under the serial number of the session's
// hand-shake, and the transfer popup that reports the download.
//
// A GC entry is its analysis record followed by its samples. An entry that
// cannot be completed (a short record, samples without the analysis record
// before them, an analysis record whose samples never come) is reported in
// the popup, counted as not stored, and never stored; at the end of a
// download that lost any, the popup stays open saying how many until the
// user closes it. A complete entry is never dropped: what cannot be stored
// yet waits in the spool (CLogSpool) and is stored once it can be.

#include "data/Chromatogram.h"
#include "data/VOCAnalysis.h"
#include "link/instrument/LogSpool.h"
#include "link/instrument/LogStore.h"

#include <QObject>

#include <vector>

struct CAnalysisRecord;
class CGravikDoc;
class CInstrumentSession;
struct CSampleRecord;

class CLogDownload : public QObject
{
    Q_OBJECT
public:
    // Listens to session; log file names come from document.
    CLogDownload(const CInstrumentSession& session, CGravikDoc& document, QObject* parent = nullptr);

    void SetDataDirectory(const CString& directory) { m_logStore.SetDataDirectory(directory); }
    void SetSpoolDirectory(const CString& directory) { m_spool.SetDirectory(directory); }
    CLogStore& GetLogStore() { return m_logStore; }

    // Entries stored / not stored where they belong (those not stored are
    // kept in the spool), and the paths stored.
    int GetStoredCount() const { return m_logStored; }
    int GetFailedCount() const { return m_logFailed; }
    int GetKeptCount() const { return m_spool.GetCount(); }
    const std::vector<CString>& GetStoredFiles() const { return m_storedFiles; }
    // Log records that ended short of their size (their entries are refused).
    int GetIncompleteRecordCount() const { return m_incompleteRecords; }

    bool IsTransferPopupOpen() const { return m_transferPopupOpen; }
    const CString& GetTransferPopupText() const { return m_transferPopupText; }
    void CloseTransferPopup();

    // Stores the entries the spool holds, oldest first; returns how many.
    int StoreSpooled();

signals:
    void TransferPopupChanged();
    void LogEntryStored(const QString& path);

private:
    void OnLogAnalysis(const CAnalysisRecord& analysis);
    void OnLogSamples(const CSampleRecord& samples);
    void OnLogVoc(const CVOCAnalysis& voc);
    void OnIncomplete(int type, int length);
    void OnLogPacket(bool voc);
    void OnLogEnd();
    void OpenTransferPopup(const CString& text);
    void SetTransferText(const CString& text);
    void ReceiveLogEntry(bool voc);
    int StoreGcEntry(CChromatogram& entry);
    int StoreVocEntry(CVOCAnalysis& entry);
    // A log entry not stored: counted, logged and shown in the transfer popup.
    void RefuseLogEntry(const CString& text, bool incomplete = false);
    // The samples ended the entry: false when it has no analysis record to
    // go with (reported here unless it was already).
    bool TakeHeldHeader();

    const CInstrumentSession& m_session;
    CGravikDoc& m_doc;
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
    bool m_transferPopupOpen = false;
    CString m_transferPopupText;
};
