#pragma once
// CGravikDoc: the program's one document. It coordinates the assay (CAssay),
// the instrument side (CInstrumentState), identification (CPeakIdentifier)
// and the assay transfer (CAssaySender), keeps the pages' current column and
// detector selection and the document settings, and carries out the file
// commands of the main window for its active page, asking the user through
// the UI services where a command needs an answer.
//
// Indexes: column 0, 1, 2 for A, B, C; detector 0 for ECD and 1 for PID.
// Tables by detector and column are detector-major, and every walk over all
// of them runs ECD then PID and within each column A to C. The operations on
// "the current library" act on the library of the current detector and
// column; callers select first and work on copies of compounds.

#include "data/Chromatogram.h"
#include "data/IntMethod.h"
#include "data/Method.h"
#include "document/Assay.h"
#include "document/InstrumentState.h"
#include "document/LibraryCompound.h"
#include "document/RecentFileList.h"
#include "services/FrameDocument.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CPrinter;
class CQuelArchive;
class IInstrumentLink;
class IAssayWizardDialogs;
class IDocumentSettings;
class CAssaySender;
struct CAssayStaging;

class CGravikDoc : public IFrameDocument
{
public:
    static constexpr int kColumns = CAssay::kColumns;
    static constexpr int kDetectors = CAssay::kDetectors;
    static constexpr int kDetectorECD = CAssay::kDetectorECD;
    static constexpr int kDetectorPID = CAssay::kDetectorPID;

    // Reads the document settings from settings (may be null), which must
    // outlive the document: the destructor writes them back.
    explicit CGravikDoc(IDocumentSettings* settings = nullptr);
    ~CGravikDoc() override;
    CGravikDoc(const CGravikDoc&) = delete;
    CGravikDoc& operator=(const CGravikDoc&) = delete;

    // Start of the program: opens the assay file named by the "Assay"
    // setting; when that fails the assay name becomes empty.
    void OnNewDocument();
    void ReadSettings();
    void WriteSettings();

    // The collaborators, for code that works on them directly.
    CAssay& GetAssay() { return m_assay; }
    const CAssay& GetAssay() const { return m_assay; }
    CInstrumentState& GetInstrument() { return m_instrument; }

    // --- selection -----------------------------------------------------
    // Each returns the previous value; a value out of range is ignored.
    int SetColumn(int column);
    int SetDetector(int detector);
    int GetColumn() const { return m_column; }
    int GetDetector() const { return m_detector; }
    struct Selection
    {
        int detector;
        int column;
    };
    Selection GetSelection() const { return { m_detector, m_column }; }
    // Values out of range are ignored, each on its own.
    void RestoreSelection(const Selection& selection);

    // --- current library -------------------------------------------------
    // The working compound: a copy of entry index, or (outside the list)
    // the previous working compound with its name cleared.
    CLibraryCompound& GetCompound(int index);
    CLibraryCompound& GetCompound(const CString& name);
    // Index of the entry named exactly name (case sensitive), or -1.
    int FindCompound(const CString& name) const;
    int GetCompoundCount() const;
    // Inserts a copy before the first entry with a retention time not less
    // than its own; raises the assay ID. 0 for a name already listed.
    int AddCompound(const CLibraryCompound& compound);
    // 1 removed (assay ID raised), 0 not found.
    int DeleteCompound(int index);
    int DeleteCompound(const CString& name);
    // Replaces entry index when compound differs from it (re-sorted, assay
    // ID raised). A compound renamed to the name of another entry is refused
    // with the duplicate message and nothing changes.
    void UpdateCompound(int index, const CLibraryCompound& compound);

    // --- current reference library ----------------------------------------
    CLibraryCompound& GetRefCompound(int index);
    int FindRefCompound(const CString& name) const;
    int GetRefCompoundCount() const;
    // Appends a copy; 0 for a name already listed. The assay ID stays.
    int AddRefCompound(const CLibraryCompound& compound);
    void ClearRefLibrary();
    // Adds every library entry not yet in the reference library of the same
    // detector and column, for all of them.
    void CopyLibToRefLib();

    // Read access to any library (detector, column); indexes are clamped.
    const std::vector<CLibraryCompound>& GetLibrary(int detector, int column) const;
    const std::vector<CLibraryCompound>& GetRefLibrary(int detector, int column) const;

    // --- methods ---------------------------------------------------------------
    // Copy in when different from the current one; sets the modified flag.
    void SetMethod(const CMethod& method);
    void SetIntMethod(const CIntMethod& intMethod);
    const CMethod& GetMethod() const { return m_assay.GetMethod(m_column); }
    const CIntMethod& GetIntMethod() const { return m_assay.GetIntMethod(m_detector, m_column); }
    // By index (clamped), for sending and printing.
    const CMethod& GetMethod(int column) const;
    const CIntMethod& GetIntMethod(int detector, int column) const;

    // --- assay fields ---------------------------------------------------------
    // These change the fields without setting the modified flag.
    const CString& GetNotes() const { return m_assay.GetNotes(); }
    void SetNotes(const CString& notes) { m_assay.SetNotes(notes); }
    const CString& GetAssayName() const { return m_assay.GetAssayName(); }
    void SetAssayName(const CString& name) { m_assay.SetAssayName(name); }
    // The assay name after its last path separator ("\" or "/").
    CString GetAssayFileTitle() const { return m_assay.GetAssayFileTitle(); }
    int GetAssayID() const { return m_assay.GetAssayID(); }
    void SetAssayID(int id) { m_assay.SetAssayID(id); }
    CString GetColumnName(int column) const { return m_assay.GetColumnName(column); }
    void SetColumnName(int column, const CString& name) { m_assay.SetColumnName(column, name); }
    int GetECDSupport() const { return m_assay.GetECDSupport(); }
    void SetECDSupport(int support) { m_assay.SetECDSupport(support); }
    float GetWizardWindow() const { return m_assay.GetWizardWindow(); }
    void SetWizardWindow(float percent) { m_assay.SetWizardWindow(percent); }
    float GetRefLibWindow() const { return m_assay.GetRefLibWindow(); }
    void SetRefLibWindow(float percent) { m_assay.SetRefLibWindow(percent); }
    const CString& GetSerialNumber() const { return m_assay.GetSerialNumber(); }
    void SetSerialNumber(const CString& serial) { m_assay.SetSerialNumber(serial); }
    int IsModified() const { return m_assay.IsModified(); }
    void SetModified(int modified) { m_assay.SetModified(modified); }

    // --- sample chromatograms ---------------------------------------------
    // detector 0 ECD, 1 PID (out of range: PID).
    CChromatogram& GetSample(int detector) { return m_assay.GetSample(detector); }
    CChromatogram& GetECDSample() { return m_assay.GetSample(kDetectorECD); }
    CChromatogram& GetPIDSample() { return m_assay.GetSample(kDetectorPID); }
    // The sample file name of the current detector, or of the one given.
    const CString& GetSampleFileName() const { return GetSampleFileName(m_detector); }
    const CString& GetSampleFileName(int detector) const { return m_assay.GetSampleFileName(detector); }
    void SetSampleFileName(int detector, const CString& path) { m_assay.SetSampleFileName(detector, path); }
    // Attaches the analysis file path as the sample of detector: the name is
    // kept, the sample loaded (a failure is reported by the loader) and the
    // modified flag set. Returns the load result.
    int AttachSample(int detector, const CString& path) { return m_assay.AttachSample(detector, path); }

    // --- instrument side --------------------------------------------------
    CChromatogram& GetECDAnalysis() { return m_instrument.GetECDAnalysis(); }
    CChromatogram& GetPIDAnalysis() { return m_instrument.GetPIDAnalysis(); }
    const CString& GetInstrumentSerial() const { return m_instrument.GetSerial(); }
    void SetInstrumentSerial(const CString& serial) { m_instrument.SetSerial(serial); }
    int GetInstrumentHasECD() const { return m_instrument.GetHasECD(); }
    void SetInstrumentHasECD(int hasECD) { m_instrument.SetHasECD(hasECD); }
    // Status texts and the names under which the next log entries of a
    // detector are stored (detector 0 ECD, 1 PID).
    const CString& GetStatusText(int detector) const { return m_instrument.GetStatusText(detector); }
    void SetStatusText(int detector, const CString& text) { m_instrument.SetStatusText(detector, text); }
    const CString& GetLogFileName(int detector) const { return m_instrument.GetLogFileName(detector); }
    void SetLogFileName(int detector, const CString& path) { m_instrument.SetLogFileName(detector, path); }
    // Set while an inter-application client holds a conversation with the
    // document server; the Instrument page fills the status texts meanwhile.
    int IsClientConnected() const { return m_clientConnected; }
    void SetClientConnected(int connected) { m_clientConnected = connected; }

    // --- other document settings -------------------------------------------
    const CString& GetProgramDirectory() const { return m_programDirectory; }
    const CString& GetAlarmPhoneNumber() const { return m_alarmPhoneNumber; }
    void SetAlarmPhoneNumber(const CString& number) { m_alarmPhoneNumber = number; }
    const CString& GetAlarmPortName() const { return m_alarmPortName; }
    void SetAlarmPortName(const CString& port) { m_alarmPortName = port; }
    bool GetDialOnAlarm() const { return m_dialOnAlarm; }
    void SetDialOnAlarm(bool dial) { m_dialOnAlarm = dial; }
    bool GetDialOnFault() const { return m_dialOnFault; }
    void SetDialOnFault(bool dial) { m_dialOnFault = dial; }

    // --- assay record and files --------------------------------------------
    // Writes the assay record; clears the modified flag.
    void ArchiveOut(CQuelArchive& ar);
    // Reads an assay record; returns 1.
    int ArchiveIn(CQuelArchive& ar);
    // The method and integration-method fields of assay that hold no finite
    // number ("Method A: AnalysisTime; ..."), or with refusedWhileReading
    // those its last reading refused; empty when none.
    static CString MethodValues(const CAssay& assay, bool refusedWhileReading);
    // Writes path with its extension replaced by ".APP"; 1 when stored. On
    // failure "Could not save Assay file!" is shown and the active page's
    // path is emptied.
    int SaveAssay(const CString& path);
    // 1 when the file was opened and read; 0 (assay unchanged) otherwise.
    int OpenAssay(const CString& path);

    // --- identification ---------------------------------------------------------
    // Names, quantifies and flags the "Unknown" peaks of a chromatogram with
    // the current library: closest-retention-time compounds, then largest-peak
    // compounds.
    void Identify(CChromatogram& chromatogram);
    void IdentifyClosest(CChromatogram& chromatogram);
    void IdentifyLargest(CChromatogram& chromatogram);
    // Concentration (ppm) of a peak of the given area for library position
    // position, honouring the analysis's k-factor of that position.
    float GetPeakConcentration(const CChromatogram& chromatogram, int position, float area) const;

    // --- analyses and checks ----------------------------------------------------
    // The instrument page's files (".PID", ".ECD"; no extension: both).
    void OpenAnalysis(const CString& path);
    void SaveAnalysis(const CString& path);
    // 1 when the analysis may be evaluated with this assay (it is then tied
    // to the assay), 0 when the user declined.
    int CheckAnalysis(CChromatogram& analysis, int skipAssayQuestions);

    // --- sending the assay --------------------------------------------------
    // The link assays go out on (null: none). It must outlive the document or
    // be replaced first.
    void SetAssayLink(IInstrumentLink* link) { m_assayLink = link; }
    // Checks the assay against the connected instrument, asking where they
    // differ, and queues the header, the methods, and per detector and column
    // the integration method and the library with its terminator. 1 when the
    // records were handed to the link; 0 when the user declined, when a
    // library holds more compounds than the instrument's table takes, when an
    // earlier transfer is still being sent or when there is no link (then
    // nothing is sent).
    int SendAssay();
    // Where the latest SendAssay stands: none yet; refused (SendAssay gave 0);
    // sending (queued bytes not yet delivered, in queued); delivered; or
    // dropped (the link dropped its queue before everything was delivered).
    enum class AssayTransfer { None, Refused, Sending, Delivered, Dropped };
    AssayTransfer GetAssayTransfer(int& queued) const;
    // The records of the last transfer, where they stay while the link sends.
    const CAssayStaging& GetAssayStaging() const;
    // Compounds a library may hold to be sent (the table's last record is the
    // terminator).
    static int MaxSentCompounds();

    // --- assay wizard ------------------------------------------------------------
    // Step 1 (the notes): "Continue..." runs RunWizard; "Cancel" asks whether
    // to abort, and No runs it as well.
    void StartWizard(IAssayWizardDialogs& dialogs);
    // Walks all six libraries and asks, for every pair of neighbours that
    // co-elute within the wizard window, which one to keep.
    void RunWizard(IAssayWizardDialogs& dialogs);
    // Makes StartWizard with dialogs the wizard that runs after an assay with
    // notes was opened (dialogs must outlive the document; null: none).
    void UseWizardDialogs(IAssayWizardDialogs* dialogs);

    // --- assay report ------------------------------------------------------------
    // "ASSAY REPORT: " and the assay name: the print job's caption.
    CString GetAssayReportTitle() const { return m_assay.GetAssayReportTitle(); }
    // Prints the assay report (per detector and column the method, integration
    // method and library) on printer; nothing when the printer is not
    // printing. pump, when given, is called between sections so the window
    // stays responsive.
    void PrintAssayReport(CPrinter& printer, const std::function<void()>& pump = {});

    // --- main window ----------------------------------------------------------------
    void SetActivePage(IDocumentPage* page) override;
    IDocumentPage* GetActivePage() const override { return m_page; }
    CString GetTitle() const override { return m_title; }
    void SetTitleListener(std::function<void(const CString&)> listener) override;
    // Takes the title from the active page again.
    void UpdateTitle();
    int OpenDocumentFile(const CString& path) override;
    void OnFileNew() override;
    void OnFileOpen() override;
    void OnFileSave() override;
    void OnFileSaveAs() override;
    bool IsCommandEnabled(Command command) const override;
    std::vector<CString> GetRecentFiles() const override { return m_recentFiles.GetFiles(); }
    void AddToRecentFileList(const CString& path) { m_recentFiles.Add(path); }
    bool CanCloseFrame() override;
    // Run after an assay with notes was opened from a file command.
    void SetAssayWizard(std::function<void()> wizard) { m_wizard = std::move(wizard); }

private:
    const CAssay::Library& CurrentLibrary() const { return m_assay.GetLibrary(m_detector, m_column); }
    // Shows the message of a compound refused because its name is listed.
    static void ShowDuplicate();
    int CheckSendable();
    int PageKind() const;
    // Saves a modified assay before it is replaced or closed: 1 saved, 0 the
    // save failed (reported), -1 no file name was chosen.
    int SaveAssayBeforeDiscarding(const CString& path);
    int SaveAnalysisFile(CChromatogram& analysis, const CString& path);

    CAssay m_assay;
    CInstrumentState m_instrument;

    // Page state: the selection the "current" operations act on.
    int m_column = 0;
    int m_detector = kDetectorPID;
    CLibraryCompound m_workingCompound;

    int m_clientConnected = 0; // an inter-application conversation is open

    // Assay transfer.
    IInstrumentLink* m_assayLink = nullptr;
    int m_lastSend = -1; // result of the latest SendAssay, -1 before the first
    unsigned long long m_dropsAtSend = 0; // the link's drop count when it was queued
    std::unique_ptr<CAssaySender> m_sender;

    // Settings.
    IDocumentSettings* m_settings;
    CString m_programDirectory;
    CString m_alarmPhoneNumber;
    CString m_alarmPortName;
    bool m_dialOnAlarm = false;
    bool m_dialOnFault = false;

    // Main window.
    IDocumentPage* m_page = nullptr;
    CString m_title;
    std::function<void(const CString&)> m_titleListener;
    std::function<void()> m_wizard;
    CRecentFileList m_recentFiles;
};
