#pragma once
// CReviewPage: what the review pages share. The directory list under its
// label on the left; on the right the file list over a lower area that
// splits a side pane from the graph's frame (the divider follows the lower
// area's size until the user drags it); the stored directory and auto update
// setting; the directory watch and the page's timer; the print jobs, whose
// failures the status bar shows; the Save commands and the Review menu's
// listing commands; saving a listing as a log file.

#include "review/ReviewWatch.h"
#include "shell/QuelFormView.h"

#include <QTimer>

#include <functional>

class CGraphData;
class CGraphOverlay;
class CSettingsStore;
class QFrame;
class QLabel;
class QListWidget;
class QSplitter;
class ReviewDirectory;
class ReviewPrintJobs;

class CReviewPage : public CQuelFormView
{
    Q_OBJECT
public:
    GraphWindow* GetActiveGraph() const override { return m_graph; }

    // Enters entry of the directory list ("..", a name, "[-volume-]") and
    // reads it; 0 when it cannot be entered (the directory stays) or the
    // listing is being read.
    int ChangeDirectory(const CString& entry);
    // Reads the current directory again.
    virtual void RefreshListing() = 0;
    virtual void SetAutoUpdate(bool on) = 0;

    const CString& GetCurrentDirectory() const { return m_currentDirectory; }
    bool IsAutoUpdate() const { return m_autoUpdate; }
    bool IsWatching() const { return m_watch.IsOpen(); }
    ReviewPrintJobs* GetPrintJobs() const { return m_printJobs; }
    // false: the page keeps the stored values when it is destroyed.
    void SetSettingsWritable(bool writable) { m_writeSettings = writable; }

protected:
    // Reads the stored directory and auto update setting of settingsKey.
    CReviewPage(int templateId, const char* settingsKey, QWidget* parent);

    // Building blocks, called by the page in its own layout order.
    void BuildDirectoryList();
    void BuildGraphFrame();
    // The lower splitter of side over the graph frame (with their stretch
    // factors) under list.
    void BuildSplitters(QWidget* list, QWidget* side, int sideStretch, int graphStretch);
    // The page's graph in the graph frame, drawing data (and overlay).
    void CreateGraph(CGraphData* data, CGraphOverlay* overlay = nullptr);

    // Stored column widths: name(column) for each of count columns; the
    // widths kept are those between 1 and 3999 pixels.
    void ReadColumnWidths(const std::function<CString(int column)>& name, int count, int* widths) const;
    // Writes the directory, the auto update setting and (through
    // WriteColumnWidths) the page's widths unless the page is read-only.
    // Called from the page's destructor, after stopping the timer and watch.
    void CloseReview();
    virtual void WriteColumnWidths(CSettingsStore& store, const char* key) = 0;

    void OpenWatch() { m_watch.Open(m_currentDirectory); }
    void CloseWatch() { m_watch.Close(); }

    // The commands: Save / Save As, and the Review menu's Update and Auto Update.
    void AddSaveCommands(ICommandMenus& menus);
    void AddListingCommands(ICommandMenus& menus);
    // 1 when id was one of them (or the graph's); *checked is 0 otherwise.
    int OnReviewCommand(int id);
    int ReviewCommandState(int id, int* enabled, int* checked) const;
    virtual void SaveListing() = 0;
    virtual bool CanSave() const = 0;
    // Before the listing of a newly entered directory is read.
    virtual void DirectoryEntered() { }

    // Asks for a log file name ("(Log Files)|*.log||", ".LOG" when it has no
    // extension) with the watch closed, and saves through save; when save
    // returns 0 the user is told and the failure logged.
    void SaveAsLogFile(const std::function<int(const CString& path)>& save);

    // Divides the lower area between side pane and graph.
    virtual void FitLowerPanes() = 0;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    const char* m_settingsKey;
    CString m_currentDirectory;
    bool m_autoUpdate = false;
    bool m_busy = false; // reading or sorting the listing
    bool m_initialised = false;
    bool m_writeSettings = true;

    QLabel* m_dirLabel = nullptr;
    QListWidget* m_dirList = nullptr;
    ReviewDirectory* m_directory = nullptr;
    QFrame* m_graphFrame = nullptr;
    QSplitter* m_lower = nullptr; // side pane | graph
    QSplitter* m_upper = nullptr; // file list over m_lower
    bool m_shown = false;
    bool m_lowerMovedByUser = false; // the side pane and graph divider was dragged
    GraphWindow* m_graph = nullptr;
    QTimer m_timer;
    ReviewWatch m_watch;
    ReviewPrintJobs* m_printJobs = nullptr;
};
