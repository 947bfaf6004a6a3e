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
#include "review/ReviewWatch.h"
#include "shell/QuelFormView.h"

#include <QTimer>

#include <array>
#include <vector>

class GraphWindow;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QSplitter;
class ReviewDirectory;
class ReviewListCtrl;
class ReviewPrintJobs;

class CCompoundView : public CQuelFormView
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
    GraphWindow* GetActiveGraph() const override { return m_graph; }
    CString GetPageTitle() override { return "Compound history for: " + m_compound; }

    void Refresh();
    int ChangeDirectory(const CString& entry);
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
    void SetAutoUpdate(bool on);

    const CString& GetCurrentDirectory() const { return m_currentDirectory; }
    const CString& GetCompound() const { return m_compound; }
    const std::vector<CompoundHistoryRow>& GetRows() const { return m_rows; }
    LogListing& GetFiles() { return m_files; }
    CompoundHistoryData& GetHistoryData() { return m_data; }
    ReviewListCtrl* GetFileList() const { return m_fileList; }
    ReviewListCtrl* GetHistoryList() const { return m_historyList; }
    QComboBox* GetCompoundCombo() const { return m_combo; }
    ReviewPrintJobs* GetPrintJobs() const { return m_printJobs; }
    bool IsSelectionPending() const { return m_selectionChanged; }
    bool IsAutoUpdate() const { return m_autoUpdate; }
    // false: the page keeps the stored values when it is destroyed.
    void SetSettingsWritable(bool writable) { m_writeSettings = writable; }
    QTimer& GetTimer() { return m_timer; }

protected:
    void customEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The history list gets the room of its columns beside the graph.
    void FitLowerPanes();
    void ReadSettings();
    void WriteSettings();
    void OpenWatch();
    void CloseWatch();
    void BuildBars();
    CString FileText(int entry, int column);
    CString HistoryText(int row, int column) const;

    LogListing m_files;
    CString m_currentDirectory;
    CString m_compound;
    std::vector<CompoundHistoryRow> m_rows; // building order
    CompoundHistoryData m_data;
    int m_sortColumn = -1;
    bool m_selectionChanged = false;
    int m_countdown = 0;
    bool m_autoUpdate = false;
    bool m_refreshing = false;
    bool m_initialised = false;
    bool m_writeSettings = true;
    std::array<int, LogListEntry::kColumnCount> m_fileWidths;
    std::array<int, CompoundHistoryRow::kColumnCount> m_historyWidths;

    QLabel* m_dirLabel = nullptr;
    QListWidget* m_dirList = nullptr;
    ReviewDirectory* m_directory = nullptr;
    ReviewListCtrl* m_fileList = nullptr;
    QComboBox* m_combo = nullptr;
    ReviewListCtrl* m_historyList = nullptr;
    QFrame* m_graphFrame = nullptr;
    QSplitter* m_lower = nullptr; // pane or history | graph
    QSplitter* m_upper = nullptr; // file list over m_lower
    bool m_shown = false;
    bool m_lowerMovedByUser = false; // the history and graph divider was dragged
    GraphWindow* m_graph = nullptr;
    QTimer m_timer;
    ReviewWatch m_watch;
    ReviewPrintJobs* m_printJobs = nullptr;
};
