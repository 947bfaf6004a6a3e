#pragma once
// CCompoundView: the "Compound Review" page. The user selects analysis files
// of a directory; about 3 seconds after the selection last changed the
// compound names found in them fill the "Compound:" combo; choosing one lists
// every occurrence of that compound (one row per analysis and matching peak)
// and draws their concentrations as bars. The history can be sorted, saved
// as a comma-separated file and printed as the compound report.

#include "review/CompoundHistoryData.h"
#include "review/CompoundHistoryRow.h"
#include "review/LogListing.h"
#include "review/ReviewPage.h"

#include <array>
#include <vector>

class QComboBox;
class ReviewListCtrl;

// The widgets have object names for tests and pictures: "fileList",
// "compound" (the compound combo), "historyList", "graphFrame",
// "directoryList" and "directoryLabel".
class CCompoundView : public CReviewPage
{
    Q_OBJECT
public:
    static constexpr int kTimerMs = 500;
    static constexpr int kSettleTicks = 5; // countdown start: rebuilt on the sixth tick
    static constexpr const char* kSettingsKey = "SOFTWARE\\Dovetal\\Orvane\\CompoundView";

    explicit CCompoundView(int templateId = 133, QWidget* parent = nullptr);
    ~CCompoundView() override;

    void OnInitialUpdate() override;
    void AddCommands(ICommandMenus& menus) override;
    int OnCommand(int id) override;
    int GetCommandState(int id, int* enabled, int* checked) const override;
    CString GetPageTitle() override { return "Compound history for: " + m_compound; }

    void RefreshListing() override;
    // The file list reported a selected row: takes the selection into the
    // entries' flags and restarts the settle countdown on a change.
    void FileSelectionChanged();
    void OnTimer();
    void BuildCompoundList();
    void BuildHistory();
    void ChooseCompound(const CString& name);
    void HistoryRowSelected(int row);
    void SortFiles(int column);
    void SortHistory(int column);
    void SaveHistory();
    void PrintReport();
    void SetAutoUpdate(bool on) override;

    const CString& GetCompound() const { return m_compound; }
    const std::vector<CompoundHistoryRow>& GetRows() const { return m_rows; }
    LogListing& GetFiles() { return m_files; }
    CompoundHistoryData& GetHistoryData() { return m_data; }
    bool IsSelectionPending() const { return m_selectionChanged; }
    QTimer& GetTimer() { return m_timer; }

protected:
    void customEvent(QEvent* event) override;

private:
    // The history list gets the room of its columns beside the graph.
    void FitLowerPanes() override;
    void WriteColumnWidths(CSettingsStore& store, const char* key) override;
    void SaveListing() override { SaveHistory(); }
    bool CanSave() const override { return !m_rows.empty(); }
    void DirectoryEntered() override { m_sortColumn = -1; }
    void BuildBars();
    CString FileText(int entry, int column);
    CString HistoryText(int row, int column) const;

    LogListing m_files;
    CString m_compound;
    std::vector<CompoundHistoryRow> m_rows; // building order
    CompoundHistoryData m_data;
    int m_sortColumn = -1;
    bool m_selectionChanged = false;
    int m_countdown = 0;
    std::array<int, LogListEntry::kColumnCount> m_fileWidths;
    std::array<int, CompoundHistoryRow::kColumnCount> m_historyWidths;

    ReviewListCtrl* m_fileList = nullptr;
    QComboBox* m_combo = nullptr;
    ReviewListCtrl* m_historyList = nullptr;
};
