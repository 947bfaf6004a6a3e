#pragma once
// CLogView: the "Log Review" page. Lists the analyses and TVOC readings of a
// directory (one summary row per file, read lazily), shows the selected
// analysis in its graph and in a Results / Notes / Peaks pane, saves edited
// notes and re-integrations back into the file when another row is chosen,
// deletes files, exports the listing as a log file, prints the analysis and
// log reports, and follows the directory while auto update is on. Further
// analyses selected in the listing (Ctrl or Shift with a click) are drawn
// over the shown one in colours of their own, with a legend.

#include "data/Chromatogram.h"
#include "data/GraphOverlay.h"
#include "history/AnalysisSummary.h"
#include "review/AnalysisOverlay.h"
#include "review/LogListing.h"
#include "review/ReviewPage.h"

#include <array>
#include <functional>

class CGravikDoc;
class CHistoryPane;
class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QRadioButton;
class ReviewListCtrl;

// The widgets have object names for tests and pictures: "listing" (the file
// list), "display" (the display combo), "pane", "historyButton",
// "historyPane", "graphFrame", "directoryList" and "directoryLabel".
class CLogView : public CReviewPage
{
    Q_OBJECT
public:
    enum PaneMode { PanePeaks = 0, PaneNotes = 1, PaneResults = 2 };
    static constexpr int kTimerMs = 5000;
    static constexpr int kMaxPaneText = 5000;
    static constexpr const char* kSettingsKey = "SOFTWARE\\Dovetal\\Orvane\\LogView";

    explicit CLogView(int templateId = 131, QWidget* parent = nullptr);
    // Writes the persisted values.
    ~CLogView() override;

    void OnInitialUpdate() override;
    void AddCommands(ICommandMenus& menus) override;
    int OnCommand(int id) override;
    int GetCommandState(int id, int* enabled, int* checked) const override;
    CString GetPageTitle() override { return "(" + m_currentFile + ")"; }

    // The operations of the page.
    void RefreshListing() override;
    void ChooseDisplay(const CString& mode);
    void SelectRow(int row);
    void ChoosePane(int mode);
    void SortBy(int column);
    void DeleteCurrent();
    void SaveLog(bool ask);
    void PrintAnalysisReport();
    void PrintLogReport();
    void Reintegrate();
    void EditIntegrationMethod();
    void SetLabelMode(int mode);
    void SetAutoUpdate(bool on) override;
    // The selected analyses other than the shown one become the graph's
    // overlay (with the wait cursor while they load).
    void UpdateOverlay();
    // Shifts the overlaid traces apart (or not) and fits the graph to them.
    void SetOverlayOffset(bool on);
    // Shows the record kept for the analysis in place of the pane (or not).
    void ShowHistoryPane(bool on);
    // Gives the shown analysis the bytes of one of its versions back (the
    // reason asked first) and shows it again.
    void RestoreVersion(int version);
    // Takes the notes from the pane into the analysis.
    void TakeControlValues();
    void ShowControlValues();

    // The Integration Method dialog: edits the method, 1 on OK (by default
    // CIntMethodDlg; tests give their own).
    using IntMethodEditor = std::function<int(CIntMethod& method, QWidget* parent)>;
    void SetIntMethodEditor(IntMethodEditor editor) { m_intMethodEditor = std::move(editor); }

    // State, for the owner and tests.
    const CString& GetCurrentFile() const { return m_currentFile; }
    const CString& GetDisplayMode() const { return m_displayMode; }
    CChromatogram& GetAnalysis() { return m_analysis; }
    CAnalysisOverlay& GetOverlay() { return m_overlay; }
    const CGraphOverlay& GetGraphOverlay() const { return m_graphOverlay; }
    int IsLoaded() const { return m_loaded; }
    int GetPaneMode() const { return m_paneMode; }
    int GetSortColumn() const { return m_sortColumn; }
    LogListing& GetListing() { return m_listing; }

private:
    void WriteColumnWidths(CSettingsStore& store, const char* key) override;
    void SaveListing() override { SaveLog(true); }
    bool CanSave() const override { return !m_listing.IsEmpty(); }
    void FitLowerPanes() override;
    void OnTimer();
    void SaveIfModified();
    // Remembers a change of the loaded analysis and its reason for the
    // audit trail of the next save.
    void NoteChange(const char* action, const CString& reason);
    void EnableControls(bool enable, bool withList);
    // The pane's font and tab stops for its mode.
    void SetTabStops();
    // The report text the pane shows for sections of analysis.
    static CString PaneReport(CChromatogram& analysis, int sections);
    // Width of the pane that shows the whole peak table.
    int PeaksPaneWidth();
    CString ListText(int entry, int column);
    CGravikDoc* Document() const;

    LogListing m_listing;
    CString m_displayMode = "GC & TVOC";
    CString m_currentFile;
    CChromatogram m_analysis;
    CAnalysisOverlay m_overlay; // the other selected analyses
    CGraphOverlay m_graphOverlay; // what the graph draws of them
    int m_loaded = 0;
    int m_paneMode = PanePeaks;
    int m_sortColumn = -1;
    std::array<int, LogListEntry::kColumnCount> m_columnWidths;
    IntMethodEditor m_intMethodEditor;
    // The loaded analysis as its file holds it, and the changes made to it
    // since, for the audit trail of the next save.
    CAnalysisSummary m_savedSummary;
    std::string m_changeAction;
    std::string m_changeReason;

    QComboBox* m_display = nullptr;
    ReviewListCtrl* m_list = nullptr;
    std::array<QRadioButton*, 3> m_paneButtons {}; // Results, Notes, Peaks
    QPlainTextEdit* m_pane = nullptr;
    QCheckBox* m_historyButton = nullptr;
    CHistoryPane* m_historyPane = nullptr;
    int m_peaksPaneWidth = 0; // pixels, worked out on first use
};
