/*
 * Common ground of the review pages: stored settings, directory list, graph frame, splitters,
 * shared commands and the following of a directory. A derived page calls the Build functions while
 * it sets itself up; BuildGraphFrame has to precede BuildSplitters and CreateGraph, which both use
 * the frame. A chosen directory entry runs through ChangeDirectory, which moves the whole process
 * there and then has the derived page refresh its listing. Commands are offered to the graph
 * first, then handled here, and otherwise left to the derived page.
 */
#include "review/ReviewPage.h"

#include "graph/GraphWindow.h"
#include "link/startup/SettingsStore.h"
#include "review/LogListEntry.h"
#include "review/ReviewCommands.h"
#include "review/ReviewDirectory.h"
#include "review/ReviewLog.h"
#include "review/ReviewPrintJobs.h"
#include "services/UiServices.h"
#include "shell/CommandMenus.h"
#include "shell/ShellCommands.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

CReviewPage::CReviewPage(int templateId, const char* settingsKey, QWidget* parent)
    : CQuelFormView(templateId, parent)
    , m_settingsKey(settingsKey)
{
    m_currentDirectory = ReviewDirectory::Current();
    CSettingsStore store;
    CString directory;
    // The stored directory counts only while it still exists; otherwise the page starts in the
    // process's current one.
    if (store.ReadString(m_settingsKey, "CurrentDirectory", directory) && ReviewDirectory::IsDirectory(directory))
        m_currentDirectory = directory;
    int autoUpdate = 0;
    if (store.ReadNumber(m_settingsKey, "AutoUpdateLog", autoUpdate))
        m_autoUpdate = autoUpdate != 0;

    m_printJobs = new ReviewPrintJobs(this);
    connect(m_printJobs, &ReviewPrintJobs::JobFailed, this,
        [this](const QString& message) { ShowStatusMessage(message.toStdString()); });
    SetDesignSize(QSize(1000, 640));
}

// The caller fills widths with defaults first, at least count of them. Only stored values from 1
// to 3999 replace them, so a missing or absurd setting leaves the default.
void CReviewPage::ReadColumnWidths(const std::function<CString(int)>& name, int count, int* widths) const
{
    CSettingsStore store;
    for (int i = 0; i < count; ++i) {
        int width = 0;
        if (store.ReadNumber(m_settingsKey, name(i), width) && width > 0 && width < 4000)
            widths[i] = width;
    }
}

// Has to be called while the derived object still exists: from this class's destructor the call to
// WriteColumnWidths would no longer reach the override.
void CReviewPage::CloseReview()
{
    // Timer and watch stop even when no settings are to be written.
    m_timer.stop();
    CloseWatch();
    if (!m_writeSettings)
        return;
    CSettingsStore store;
    store.WriteString(m_settingsKey, "CurrentDirectory", m_currentDirectory);
    store.WriteNumber(m_settingsKey, "AutoUpdateLog", m_autoUpdate ? 1 : 0);
    WriteColumnWidths(store, m_settingsKey);
}

void CReviewPage::BuildDirectoryList()
{
    m_dirLabel = new QLabel(this);
    m_dirLabel->setObjectName(QStringLiteral("directoryLabel"));
    m_dirLabel->setMinimumWidth(130);
    m_dirList = new QListWidget(this);
    m_dirList->setObjectName(QStringLiteral("directoryList"));
    // Narrow enough to leave the lists, the pane and the graph their room.
    m_dirList->setMaximumWidth(130);
    m_directory = new ReviewDirectory(m_dirLabel, m_dirList, this);
    connect(m_directory, &ReviewDirectory::DirectoryChosen, this, [this](const QByteArray& entry) {
        // Built with an explicit length from the raw bytes, so a name that is not UTF-8 reaches
        // Resolve unchanged.
        ChangeDirectory(CString(entry.constData(), static_cast<size_t>(entry.size())));
    });
}

void CReviewPage::BuildGraphFrame()
{
    m_graphFrame = new QFrame(this);
    m_graphFrame->setObjectName(QStringLiteral("graphFrame"));
    m_graphFrame->setFrameShape(QFrame::StyledPanel);
    auto* graphLayout = new QVBoxLayout(m_graphFrame);
    graphLayout->setContentsMargins(2, 2, 2, 2);
}

void CReviewPage::BuildSplitters(QWidget* list, QWidget* side, int sideStretch, int graphStretch)
{
    m_lower = new QSplitter(Qt::Horizontal, this);
    m_lower->addWidget(side);
    m_lower->addWidget(m_graphFrame);
    m_lower->setStretchFactor(0, sideStretch);
    m_lower->setStretchFactor(1, graphStretch);
    // Qt sends splitterMoved for a dragged divider but not for setSizes, so fitting the panes by
    // code does not set the flag.
    connect(m_lower, &QSplitter::splitterMoved, this, [this] { m_lowerMovedByUser = true; });
    m_lower->installEventFilter(this);
    m_upper = new QSplitter(Qt::Vertical, this);
    m_upper->addWidget(list);
    m_upper->addWidget(m_lower);
}

void CReviewPage::CreateGraph(CGraphData* data, CGraphOverlay* overlay)
{
    m_graph = new GraphWindow(m_graphFrame);
    m_graph->setObjectName(QStringLiteral("AnalysisGraph"));
    m_graph->SetData(data);
    if (overlay)
        m_graph->Controller().SetOverlay(overlay);
    m_graph->SetOwner(this);
    m_graphFrame->layout()->addWidget(m_graph);
    AttachGraph(m_graph);
}

// Returns 1 when the directory was entered, 0 when the page is busy or the entry leads nowhere;
// the page then keeps its directory and listing.
int CReviewPage::ChangeDirectory(const CString& entry)
{
    if (m_busy)
        return 0;
    const CString target = ReviewDirectory::Resolve(m_currentDirectory, entry);
    // The current directory belongs to the whole process and may have been moved elsewhere. Going
    // back first leaves it at this page's directory if the target cannot be entered.
    ReviewDirectory::SetCurrent(m_currentDirectory);
    if (target.empty() || !ReviewDirectory::SetCurrent(target))
        return 0;
    m_currentDirectory = ReviewDirectory::Current();
    // The derived page hears of the new directory before its listing is read again.
    DirectoryEntered();
    // An open watch still follows the old directory, so it is opened anew.
    if (m_autoUpdate)
        OpenWatch();
    RefreshListing();
    return 1;
}

// The callback writes the file and returns 0 on failure, which is logged and shown to the user.
void CReviewPage::SaveAsLogFile(const std::function<int(const CString& path)>& save)
{
    // The watch is closed while the dialog is open and the file is written, and comes back only if
    // it was open before, also after a cancel or a failed write.
    const bool watching = m_watch.IsOpen();
    CloseWatch();
    CString path = UiServices().ChooseSaveFile("Save As", "(Log Files)|*.log||", CString());
    if (!path.empty()) {
        // A name without a dot gets the extension: "run" becomes "run.LOG", while "run.txt" stays
        // as it is.
        if (ReviewFileName(path).Find('.') < 0)
            path += ".LOG";
        if (!save(path)) {
            qCWarning(lcReview, "cannot write %s", path.c_str());
            UiServices().Show("File could not be opened/created!", CString(), IUiServices::Exclamation);
        }
    }
    if (watching)
        OpenWatch();
}

void CReviewPage::AddSaveCommands(ICommandMenus& menus)
{
    menus.AddCommand(ShellMenu::File, ShellCommand::FileSave, "&Save");
    menus.AddCommand(ShellMenu::File, ShellCommand::FileSaveAs, "Save &As...");
}

void CReviewPage::AddListingCommands(ICommandMenus& menus)
{
    using namespace ReviewCommand;
    menus.AddCommand(ReviewMenu::Review, UpdateListing, "&Update Log Listing", "Reads the directory again",
        QKeySequence(Qt::Key_F5));
    menus.AddCommand(ReviewMenu::Review, AutoUpdate, "Au&to Update Log Listing", "Follows the directory")
        ->setCheckable(true);
}

// Returns 1 when the command was dealt with; 0 leaves it to the derived page. A command added here
// needs its case in ReviewCommandState as well.
int CReviewPage::OnReviewCommand(int id)
{
    using namespace ReviewCommand;
    if (m_graph && m_graph->OnCommand(id))
        return 1;
    switch (id) {
    case ShellCommand::FileSave:
    case ShellCommand::FileSaveAs:
        // Save and Save As do the same, as the listing has no file of its own to save back to.
        SaveListing();
        return 1;
    case UpdateListing:
        // Makes sure the process is in this page's directory before the listing is read.
        ReviewDirectory::SetCurrent(m_currentDirectory);
        RefreshListing();
        return 1;
    case AutoUpdate:
        SetAutoUpdate(!m_autoUpdate);
        return 1;
    }
    return 0;
}

int CReviewPage::ReviewCommandState(int id, int* enabled, int* checked) const
{
    using namespace ReviewCommand;
    if (m_graph && m_graph->GetCommandState(id, enabled, checked))
        return 1;
    *checked = 0;
    // For an id not listed here the result is 0 and *enabled stays untouched, so the caller has to
    // decide it.
    switch (id) {
    case ShellCommand::FileSave:
    case ShellCommand::FileSaveAs:
        *enabled = CanSave();
        return 1;
    case UpdateListing:
        *enabled = 1;
        return 1;
    case AutoUpdate:
        *enabled = 1;
        *checked = m_autoUpdate;
        return 1;
    }
    return 0;
}

bool CReviewPage::eventFilter(QObject* watched, QEvent* event)
{
    // The divider follows the lower area's own size, once it is laid out.
    if (watched == m_lower && event->type() == QEvent::Resize && m_shown)
        FitLowerPanes();
    return CQuelFormView::eventFilter(watched, event);
}

void CReviewPage::showEvent(QShowEvent* event)
{
    CQuelFormView::showEvent(event);
    // Later showings keep the sizes the user has given the panes.
    if (m_shown)
        return;
    // First showing: the panes share the page in fixed proportions.
    m_shown = true;
    FitLowerPanes();
    // Two fifths go to the list and three to the lower area: 640 pixels give 256 and 384. The
    // minimum of 300 keeps both shares above zero if the splitter has no height yet.
    const int height = std::max(300, m_upper->height());
    m_upper->setSizes({ height * 2 / 5, height * 3 / 5 });
}
