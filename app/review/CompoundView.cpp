/*
 * Runs the page that follows one compound through the analyses selected in a directory.
 * RefreshListing fills the file list; a changed selection is written into the entries' selected
 * flags and, once it has settled, the timer rebuilds the compound names and then the history. List
 * rows hold an index as item data, into m_files in one list and m_rows in the other, so a sort
 * only changes that mapping. The bars follow the history's display order, which makes a bar index
 * and a history row number the same.
 */
#include "review/CompoundView.h"

#include "graph/GraphMessageEvent.h"
#include "graph/GraphWindow.h"
#include "link/startup/SettingsStore.h"
#include "review/CompoundHistory.h"
#include "review/ReviewCommands.h"
#include "review/ReviewDirectory.h"
#include "review/ReviewListCtrl.h"
#include "review/ReviewPrintJobs.h"
#include "services/UiServices.h"
#include "shell/CommandMenus.h"
#include "shell/ShellCommands.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QStyle>

#include <numeric>

namespace {

constexpr int kFileListId = 1002;
constexpr int kHistoryListId = 1003;

// The header text is part of the settings name, so columns can be reordered without mixing up
// their widths, but a new text starts without a stored one.
CString FileWidthName(int column)
{
    return CString("DirColumWidth-") + LogListEntry::HeaderText(column);
}

CString HistoryWidthName(int column)
{
    return CString("HistoryColumWidth-") + CompoundHistoryRow::HeaderText(column);
}

} // namespace

CCompoundView::CCompoundView(int templateId, QWidget* parent)
    : CReviewPage(templateId, kSettingsKey, parent)
{
    SetPageKind(PageKindCompound);
    m_fileWidths.fill(-1);
    m_historyWidths.fill(-1);
    ReadColumnWidths(FileWidthName, LogListEntry::kColumnCount, m_fileWidths.data());
    ReadColumnWidths(HistoryWidthName, CompoundHistoryRow::kColumnCount, m_historyWidths.data());

    BuildDirectoryList();
    m_fileList = new ReviewListCtrl(kFileListId, true, this);
    m_fileList->setObjectName(QStringLiteral("fileList"));
    m_fileList->SetTextCallback([this](int entry, int column) { return FileText(entry, column); });
    // This signal and the selection model's may both report one click; FileSelectionChanged acts
    // on differences only, so a second call does nothing.
    connect(m_fileList, &ReviewListCtrl::RowSelected, this, [this](int, int) { FileSelectionChanged(); });
    connect(
        m_fileList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { FileSelectionChanged(); });
    connect(m_fileList, &ReviewListCtrl::HeaderClicked, this, &CCompoundView::SortFiles);

    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("compound"));
    m_combo->setMinimumWidth(180);
    // QComboBox sends activated for a user's choice only, so the setCurrentIndex calls in this
    // class do not come back here.
    connect(m_combo, &QComboBox::activated, this,
        [this](int index) { ChooseCompound(m_combo->itemText(index).toStdString()); });

    m_historyList = new ReviewListCtrl(kHistoryListId, false, this);
    m_historyList->setObjectName(QStringLiteral("historyList"));
    m_historyList->SetTextCallback([this](int row, int column) { return HistoryText(row, column); });
    connect(m_historyList, &ReviewListCtrl::RowSelected, this, [this](int row, int) { HistoryRowSelected(row); });
    connect(m_historyList, &ReviewListCtrl::HeaderClicked, this, &CCompoundView::SortHistory);

    BuildGraphFrame();
    auto* historyBox = new QWidget(this);
    auto* historyLayout = new QVBoxLayout(historyBox);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    auto* comboRow = new QHBoxLayout;
    comboRow->addWidget(new QLabel(QStringLiteral("Compound:"), this));
    comboRow->addWidget(m_combo);
    comboRow->addStretch();
    historyLayout->addLayout(comboRow);
    historyLayout->addWidget(m_historyList);
    BuildSplitters(m_fileList, historyBox, 3, 2);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->addWidget(m_dirLabel, 0, 0);
    grid->addWidget(m_dirList, 1, 0);
    grid->addWidget(m_upper, 0, 1, 2, 1);
    grid->setColumnStretch(1, 1);

    m_timer.setInterval(kTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &CCompoundView::OnTimer);
}

CCompoundView::~CCompoundView()
{
    // Called while this is still a CCompoundView; from a base destructor, virtual calls would no
    // longer reach this class.
    CloseReview();
}

void CCompoundView::WriteColumnWidths(CSettingsStore& store, const char* key)
{
    for (int i = 0; i < m_fileList->GetColumnCount(); ++i)
        store.WriteNumber(key, FileWidthName(i), m_fileList->GetColumnWidthPx(i));
    for (int i = 0; i < m_historyList->GetColumnCount(); ++i)
        store.WriteNumber(key, HistoryWidthName(i), m_historyList->GetColumnWidthPx(i));
}

// Does its work once. The columns go in before the listing is read, and the directory is made
// current first because RefreshListing takes it from ReviewDirectory.
void CCompoundView::OnInitialUpdate()
{
    if (m_initialised)
        return;
    CreateGraph(&m_data);
    for (int i = 0; i < LogListEntry::kColumnCount; ++i)
        m_fileList->AddColumn(LogListEntry::HeaderText(i), i, m_fileWidths[static_cast<size_t>(i)]);
    for (int i = 0; i < CompoundHistoryRow::kColumnCount; ++i) {
        int width = m_historyWidths[static_cast<size_t>(i)];
        // "Conc" is narrower than the texts under it: without a stored width
        // the column takes the room of a concentration, so that none is cut.
        if (width < 0 && i == CompoundHistoryRow::kConcColumn)
            width = m_historyList->DefaultWidth(CompoundHistoryRow::ConcentrationText(99.99f));
        m_historyList->AddColumn(
            CompoundHistoryRow::HeaderText(i), i, width, CompoundHistoryRow::IsHeaderRightAligned(i));
    }
    ReviewDirectory::SetCurrent(m_currentDirectory);
    RefreshListing();
    m_timer.start();
    if (m_autoUpdate)
        OpenWatch();
    m_initialised = true;
}

// entry is an index into m_files, not a row number; outside the range the cell is empty.
CString CCompoundView::FileText(int entry, int column)
{
    if (entry < 0 || entry >= m_files.GetCount())
        return CString();
    return m_files.At(entry).GetColumnText(column);
}

CString CCompoundView::HistoryText(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return CString();
    return m_rows[static_cast<size_t>(row)].GetColumnText(column);
}

void CCompoundView::SetAutoUpdate(bool on)
{
    m_autoUpdate = on;
    if (on)
        OpenWatch();
    else
        CloseWatch();
}

void CCompoundView::RefreshListing()
{
    // Events are handled while the directory is read: no second refresh then.
    if (m_busy)
        return;
    m_busy = true;
    m_currentDirectory = ReviewDirectory::Current();
    m_directory->Fill(m_currentDirectory);
    {
        // The list and its selection model send signals separately, so both are blocked; otherwise
        // clearing the rows could run FileSelectionChanged.
        const QSignalBlocker block(m_fileList);
        const QSignalBlocker blockSelection(m_fileList->selectionModel());
        m_fileList->DeleteAllItems();
    }
    m_files.RemoveAll();
    int pumped = 0;
    auto pump = [&pumped](int, int) {
        // Events are handled at each sixteenth call, so the window responds during a long read.
        // The timer may fire then, and m_busy turns it away.
        if (++pumped % 16 == 0)
            CQuelFormView::PumpMessage();
        return true;
    };
    m_files.Fill(m_currentDirectory, "GC", pump);
    std::vector<int> order(static_cast<size_t>(m_files.GetCount()));
    std::iota(order.begin(), order.end(), 0);
    // A column chosen earlier stays in force for the new listing; below 0 the entries keep the
    // order in which they were found.
    if (m_sortColumn >= 0)
        m_files.Sort(order, m_sortColumn);
    {
        const QSignalBlocker block(m_fileList);
        const QSignalBlocker blockSelection(m_fileList->selectionModel());
        m_fileList->SetAllItemData(std::move(order));
        if (m_fileList->GetItemCount() > 0)
            m_fileList->SelectRow(0);
    }
    m_busy = false;
    m_selectionChanged = false;
    // The names come first, since BuildHistory takes its compound from the combo box.
    BuildCompoundList();
    BuildHistory();
    if (m_graph)
        m_graph->Update();
    // The first row's selection is taken in like any other: the compounds
    // follow once it has settled.
    FileSelectionChanged();
}

// Carries the list's selection into the entries, which CompoundHistory reads. Each change restarts
// the countdown, so moving quickly through the list leads to one rebuild at the end, not to a load
// of the selected files at each step.
void CCompoundView::FileSelectionChanged()
{
    for (int row = 0; row < m_fileList->GetItemCount(); ++row) {
        const int entry = m_fileList->GetItemData(row);
        if (entry < 0 || entry >= m_files.GetCount())
            continue;
        const int selected = m_fileList->IsRowSelected(row) ? 1 : 0;
        LogListEntry& e = m_files.At(entry);
        if (e.selected != selected) {
            e.selected = selected;
            m_selectionChanged = true;
            m_countdown = kSettleTicks;
        }
    }
}

void CCompoundView::OnTimer()
{
    if (m_busy)
        return;
    if (m_autoUpdate && m_watch.IsOpen() && m_watch.Signalled()) {
        // Opened again before the reading, not after, so that a file arriving meanwhile falls
        // within the new watch.
        OpenWatch();
        // Another directory may have become current since, and RefreshListing would list that one.
        ReviewDirectory::SetCurrent(m_currentDirectory);
        RefreshListing();
        return;
    }
    if (!m_selectionChanged)
        return;
    // From a countdown of 2, two ticks lower it and the third rebuilds.
    if (m_countdown > 0) {
        --m_countdown;
        return;
    }
    m_selectionChanged = false;
    BuildCompoundList();
    BuildHistory();
}

void CCompoundView::BuildCompoundList()
{
    BusyScope busy;
    // BuildHistory sets m_compound later, so it still holds the last choice while the combo box is
    // refilled.
    const QString previous = QString::fromStdString(m_compound);
    m_combo->clear();
    for (const CString& name : CompoundHistory::CompoundNames(m_files.Entries()))
        m_combo->addItem(QString::fromStdString(name));
    // The compound followed so far stays chosen while the files still have it.
    m_combo->setCurrentIndex(m_combo->findText(previous));
}

// A name that is not listed leaves the combo box as it is, and the history is built for what it
// shows.
void CCompoundView::ChooseCompound(const CString& name)
{
    const int index = m_combo->findText(QString::fromStdString(name));
    if (index >= 0)
        m_combo->setCurrentIndex(index);
    BuildHistory();
    UpdateDocumentTitle();
}

void CCompoundView::BuildHistory()
{
    BusyScope busy;
    {
        const QSignalBlocker block(m_historyList);
        m_historyList->DeleteAllItems();
    }
    m_rows.clear();
    if (m_combo->currentIndex() < 0) {
        m_compound.clear();
    } else {
        m_compound = m_combo->currentText().toStdString();
        m_rows = CompoundHistory::Build(m_files.Entries(), m_compound);
    }
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    {
        const QSignalBlocker block(m_historyList);
        m_historyList->SetAllItemData(std::move(order));
        if (!m_rows.empty())
            m_historyList->SelectRow(0);
    }
    // Comes last because it reads the concentrations through the list's new order.
    BuildBars();
}

void CCompoundView::BuildBars()
{
    std::vector<float> concentrations;
    // Item data of 2, 0, 1 puts m_rows[2] in bar 0.
    for (int row = 0; row < m_historyList->GetItemCount(); ++row)
        concentrations.push_back(m_rows[static_cast<size_t>(m_historyList->GetItemData(row))].concentration);
    // The graph is fitted to the bars after each build.
    m_data.SetBars(concentrations, true);
    if (m_graph)
        m_graph->Update();
}

// row is the display position, so it serves as the bar index without going through the item data.
void CCompoundView::HistoryRowSelected(int row)
{
    m_data.HighlightBar(row);
    if (m_graph)
        m_graph->Update();
}

void CCompoundView::SortFiles(int column)
{
    if (column < 0 || column >= LogListEntry::kColumnCount)
        return;
    m_sortColumn = column;
    std::vector<int> order = m_fileList->GetAllItemData();
    {
        BusyScope busy;
        m_files.Sort(order, column);
    }
    // Until the selection is set again, the selected rows may stand for other entries;
    // FileSelectionChanged would write that into the flags if the signals got through.
    const QSignalBlocker block(m_fileList);
    const QSignalBlocker blockSelection(m_fileList->selectionModel());
    m_fileList->SetAllItemData(order);
    // The selection follows the entries.
    QItemSelection selection;
    for (int row = 0; row < static_cast<int>(order.size()); ++row)
        if (m_files.At(order[static_cast<size_t>(row)]).selected)
            selection.select(
                m_fileList->model()->index(row, 0), m_fileList->model()->index(row, LogListEntry::kColumnCount - 1));
    m_fileList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void CCompoundView::SortHistory(int column)
{
    if (column < 0 || column >= CompoundHistoryRow::kColumnCount)
        return;
    {
        const QSignalBlocker block(m_historyList);
        // SortOrder starts from m_rows, not from the order shown, so equal texts return to entry
        // and peak order.
        m_historyList->SetAllItemData(CompoundHistory::SortOrder(m_rows, column));
    }
    BuildBars();
}

// Writes m_rows, so the file keeps entry and peak order whatever column the list is sorted by.
void CCompoundView::SaveHistory()
{
    if (m_rows.empty())
        return;
    SaveAsLogFile([this](const CString& path) { return CompoundHistory::SaveHistoryFile(path, m_rows); });
}

void CCompoundView::PrintReport()
{
    if (!m_rows.empty())
        m_printJobs->PrintCompound(m_compound, m_rows);
}

void CCompoundView::customEvent(QEvent* event)
{
    if (event->type() == GraphMessageEvent::TypeOf(kGraphMsgTimeDoubleClicked)) {
        const auto* message = static_cast<GraphMessageEvent*>(event);
        // The list has one row per bar, so its count fits the bar width. A time past the last bar
        // gives -1 and selects nothing; the event still ends here.
        const int row
            = CompoundHistoryData::RowAtTime(static_cast<float>(message->Second()), m_historyList->GetItemCount());
        if (row >= 0)
            m_historyList->SelectRow(row);
        return;
    }
    CQuelFormView::customEvent(event);
}

void CCompoundView::AddCommands(ICommandMenus& menus)
{
    AddSaveCommands(menus);
    menus.AddCommand(ShellMenu::File, ReviewCommand::PrintLogReport, "Print &Log Report...", "Prints the listing");
    AddListingCommands(menus);
}

int CCompoundView::OnCommand(int id)
{
    if (OnReviewCommand(id))
        return 1;
    if (id == ReviewCommand::PrintLogReport) {
        PrintReport();
        return 1;
    }
    return CQuelFormView::OnCommand(id);
}

int CCompoundView::GetCommandState(int id, int* enabled, int* checked) const
{
    using namespace ReviewCommand;
    if (ReviewCommandState(id, enabled, checked))
        return 1;
    switch (id) {
    // The same condition as in PrintReport, so the command is disabled when it would do nothing.
    case PrintLogReport:
        *enabled = !m_rows.empty();
        return 1;
    // Returning 1 keeps the base class from deciding: commands that get this far stay disabled on
    // this page.
    case PrintAnalysis:
    case Reintegrate:
    case IntegrationMethod:
    case LabelNone:
    case LabelNumbers:
    case LabelNames:
    case LabelNumbersAndNames:
        *enabled = 0;
        return 1;
    }
    return CQuelFormView::GetCommandState(id, enabled, checked);
}

void CCompoundView::FitLowerPanes()
{
    // The history takes three fifths, or the room of all its columns up to
    // four fifths; the graph the rest. Once the user moves the divider it
    // stays theirs.
    if (m_lowerMovedByUser)
        return;
    // The minimum gives usable shares even while the splitter is still narrower than that.
    const int width = std::max(400, m_lower->width());
    int columns = 0;
    for (int i = 0; i < m_historyList->GetColumnCount(); ++i)
        columns += m_historyList->columnWidth(i);
    const int needed = columns + 2 * m_historyList->frameWidth()
        + m_historyList->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    // At a width of 1000 the history gets 600 to 800: a need of 700 gives 700 and 300, a need of
    // 900 gives 800 and 200.
    const int history = std::clamp(needed, width * 3 / 5, width * 4 / 5);
    m_lower->setSizes({ history, width - history });
}
