/*
 * Lists the analyses of a directory, loads the selected one and shows it as a report, its notes or
 * a peak table beside a graph. A selected row leads to an entry of m_listing and so to a file;
 * SelectRow saves the analysis shown before, loads the new one and refreshes pane and graph. Rows
 * carry entry indexes, so sorting reorders the rows by their indexes. m_currentFile, m_loaded and
 * m_analysis describe the same file and have to change together. m_busy keeps a refresh or sort
 * from starting inside another while events are handled, and the directory watch is closed around
 * the page's own writes.
 */
#include "review/LogView.h"

#include "dialogs/IntMethodDlg.h"
#include "document/GravikDoc.h"
#include "graph/GraphWindow.h"
#include "history/AnalysisHistory.h"
#include "history/AnalysisSave.h"
#include "integrator/Integrate.h"
#include "link/startup/SettingsStore.h"
#include "print/PrinterString.h"
#include "review/ChangeReasons.h"
#include "review/HistoryPane.h"
#include "review/ReviewCommands.h"
#include "review/ReviewDirectory.h"
#include "review/ReviewListCtrl.h"
#include "review/ReviewLog.h"
#include "review/ReviewPrintJobs.h"
#include "services/UiServices.h"
#include "shell/CommandMenus.h"
#include "shell/ShellCommands.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QRadioButton>
#include <QSplitter>
#include <QStyle>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kListId = 1001;
// The chosen text itself becomes m_displayMode and is handed to the listing's Fill, so these
// strings are values as well as labels.
constexpr const char* kDisplayModes[] = { "GC", "TVOC", "GC & TVOC" };
// Tab stops in quarters of the average character width: 60 stands for 15 characters. SetTabStops
// reads nine entries from either table, so both must keep that length.
constexpr int kResultsTabs[] = { 60, 100, 140, 180, 220, 260, 300, 340, 380 };
constexpr int kPeaksTabs[] = { 110, 115, 140, 170, 200, 230, 260, 290, 320 };
// Character columns of the peak table's fields (number and name 28, then
// concentration 7, area 7, height 8, time 7): the heading's words start
// where the values of their columns do.
constexpr int kPeaksColumns[] = { 25, 29, 37, 45, 54, 62 };

constexpr int kResultsSections = 7;
// PaneReport also compares against this value to choose the tab stops and the trimming of rules,
// so it must stay different from kResultsSections.
constexpr int kPeaksSections = 8;

// The text without the blank columns all its lines begin with.
CString StripCommonIndent(const CString& text)
{
    // npos means that no line with text has been seen yet. As the largest size_t it also lets the
    // first real indent win the std::min.
    size_t common = CString::npos;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == CString::npos)
            end = text.size();
        // In a line of blanks only, the search stops at the newline or beyond, so blanks < end
        // fails and the line does not lower the common indent. With "  ab\n    cd" the indents are
        // 2 and 4 and common becomes 2.
        const size_t blanks = text.find_first_not_of(' ', start);
        if (blanks != CString::npos && blanks < end && text[blanks] != '\r')
            common = std::min(common, blanks - start);
        start = end + 1;
    }
    if (common == 0 || common == CString::npos)
        return text;
    CString out;
    out.reserve(text.size());
    start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Here end lies behind the newline, unlike in the first loop, so that the newline is
        // copied along with its line.
        end = end == CString::npos ? text.size() : end + 1;
        // Blanks that run to the end of the text give npos, which is cut back to the text's size
        // before anything is subtracted from it.
        const size_t first = std::min(text.find_first_not_of(' ', start), text.size());
        // A line with fewer blanks than common loses just those it has: with common 2, a line of
        // one blank and a newline keeps its newline.
        const size_t skip = std::min({ common, first - start, end - start });
        out.append(text, start + skip, end - start - skip);
        start = end;
    }
    return out;
}

// The pane's lines without their trailing blanks, and a rule of dashes no
// longer than the longest line of text: the pane is as wide as the table it
// shows, not as the printed page's rule.
CString FitRulesToText(const CString& text)
{
    std::vector<CString> lines;
    size_t start = 0;
    // The <= keeps the empty piece behind a final newline: "a\n" becomes "a" and "", and joining
    // the two below gives the newline back.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == CString::npos)
            end = text.size();
        CString line = text.substr(start, end - start);
        // The carriage return is set aside first; otherwise it would hide the blanks in front of
        // it from the loop that trims them.
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr)
            line.pop_back();
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (cr)
            line.push_back('\r');
        lines.push_back(line);
        start = end + 1;
    }
    // A rule is a line with nothing but dashes and carriage returns behind its indent. An empty
    // line is none, since no non-blank character is found in it.
    auto isRule = [](const CString& line) {
        const size_t first = line.find_first_not_of(' ');
        return first != CString::npos && line.find_first_not_of("-\r", first) == CString::npos;
    };
    // Rules are left out of the measure, as they are what gets fitted to it, and a closing
    // carriage return does not count as width.
    size_t widest = 0;
    for (const CString& line : lines)
        if (!isRule(line))
            widest = std::max(widest, line.size() - (!line.empty() && line.back() == '\r' ? 1 : 0));
    CString out;
    out.reserve(text.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        CString line = lines[i];
        // With no text to measure against, widest stays 0 and the rules keep their length.
        // Otherwise a rule of 80 characters over text of at most 62 is cut to 62, its indent
        // included; a shorter rule is not lengthened.
        if (isRule(line) && widest > 0) {
            const bool cr = line.back() == '\r';
            if (cr)
                line.pop_back();
            if (line.size() > widest)
                line.resize(widest);
            if (cr)
                line.push_back('\r');
        }
        out += line;
        // Newlines go between the lines and not behind the last one, because a final newline is
        // already represented by an empty last line.
        if (i + 1 < lines.size())
            out += '\n';
    }
    return out;
}

// Reading and writing the widths both take their key from here. Another spelling, or another
// heading text, would leave the widths already stored unread.
CString WidthName(int column)
{
    return CString("ColumWidth-") + LogListEntry::HeaderText(column);
}

// A progress dialog for work over many files; shown only when it lasts.
class FileProgress
{
public:
    FileProgress(QWidget* parent, const QString& text)
        : m_dialog(text, QStringLiteral("Cancel"), 0, 100, parent)
    {
        m_dialog.setWindowModality(Qt::WindowModal);
        // Work expected to end within 400 milliseconds brings up no dialog.
        m_dialog.setMinimumDuration(400);
        m_dialog.setValue(0);
    }
    bool Step(int done, int total)
    {
        // Handling events for each file would slow the work, so it is done at multiples of 50 and
        // at the end: of 120 files, at 50, 100 and 120. A click on Cancel is therefore noticed at
        // the next such step.
        if (done % 50 == 0 || done == total) {
            m_dialog.setMaximum(total);
            m_dialog.setValue(done);
            QCoreApplication::processEvents();
        }
        // False asks the caller to stop; SortBy passes this result straight to the listing's Sort.
        return !m_dialog.wasCanceled();
    }

private:
    QProgressDialog m_dialog;
};

} // namespace

CLogView::CLogView(int templateId, QWidget* parent)
    : CReviewPage(templateId, kSettingsKey, parent)
{
    SetPageKind(PageKindLog);
    SetPageTitle("Log Review");
    // A width of -1 means none is known. WriteColumnWidths stores positive widths only, so the
    // marker does not reach the settings.
    m_columnWidths.fill(-1);
    ReadColumnWidths(WidthName, LogListEntry::kColumnCount, m_columnWidths.data());

    BuildDirectoryList();
    m_display = new QComboBox(this);
    m_display->setObjectName(QStringLiteral("display"));
    for (const char* mode : kDisplayModes)
        m_display->addItem(QString::fromLatin1(mode));
    // activated reports the user's choice only. When ShowControlValues sets the index from code,
    // no refresh of the listing follows.
    connect(m_display, &QComboBox::activated, this,
        [this](int index) { ChooseDisplay(m_display->itemText(index).toStdString()); });

    // Several rows may be selected: the one clicked last is shown, the
    // others are drawn over it.
    m_list = new ReviewListCtrl(kListId, true, this);
    m_list->setObjectName(QStringLiteral("listing"));
    // The callback gets the index of a listing entry, not a row number, so texts stay with their
    // files when the rows are sorted.
    m_list->SetTextCallback([this](int entry, int column) { return ListText(entry, column); });
    // The order matters: the overlay is built around the current file and its analysis, which
    // SelectRow has to load first.
    connect(m_list, &ReviewListCtrl::RowSelected, this, [this](int row, int) {
        SelectRow(row);
        UpdateOverlay();
    });
    connect(m_list, &ReviewListCtrl::HeaderClicked, this, &CLogView::SortBy);
    connect(m_list, &ReviewListCtrl::KeyDown, this, [this](int key) {
        if (key == Qt::Key_Delete)
            DeleteCurrent();
    });

    const char* paneNames[] = { "Results", "Notes", "Peaks" };
    // These modes serve as button ids and so reach ChoosePane as its argument. ShowControlValues
    // repeats the same order to find the button of a mode; the two arrays must agree.
    const int paneModes[] = { PaneResults, PaneNotes, PanePeaks };
    auto* paneGroup = new QButtonGroup(this);
    auto* radios = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_paneButtons[static_cast<size_t>(i)] = new QRadioButton(QString::fromLatin1(paneNames[i]), this);
        paneGroup->addButton(m_paneButtons[static_cast<size_t>(i)], paneModes[i]);
        radios->addWidget(m_paneButtons[static_cast<size_t>(i)]);
    }
    radios->addStretch();
    // The record kept for the analysis, shown in place of the pane.
    m_historyButton = new QCheckBox(QStringLiteral("History"), this);
    m_historyButton->setObjectName(QStringLiteral("historyButton"));
    radios->addWidget(m_historyButton);
    connect(m_historyButton, &QCheckBox::toggled, this, &CLogView::ShowHistoryPane);
    // idClicked comes from clicks only, so ShowControlValues can check a button without running
    // ChoosePane again.
    connect(paneGroup, &QButtonGroup::idClicked, this, &CLogView::ChoosePane);
    m_pane = new QPlainTextEdit(this);
    m_pane->setObjectName(QStringLiteral("pane"));
    m_pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The reports are laid out in character columns, which line up only in a font of fixed width.
    m_pane->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    BuildGraphFrame();
    auto* paneBox = new QWidget(this);
    auto* paneLayout = new QVBoxLayout(paneBox);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->addLayout(radios);
    paneLayout->addWidget(m_pane);
    m_historyPane = new CHistoryPane(this);
    m_historyPane->setObjectName(QStringLiteral("historyPane"));
    m_historyPane->hide();
    paneLayout->addWidget(m_historyPane);
    connect(m_historyPane, &CHistoryPane::RestoreRequested, this, &CLogView::RestoreVersion);
    BuildSplitters(m_list, paneBox, 2, 3);
    m_upper->setStretchFactor(0, 2);
    m_upper->setStretchFactor(1, 3);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Display:"), this));
    top->addWidget(m_display);
    top->addStretch();
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->addWidget(m_dirLabel, 0, 0);
    grid->addLayout(top, 0, 1);
    grid->addWidget(m_dirList, 1, 0);
    grid->addWidget(m_upper, 1, 1);
    grid->setColumnStretch(1, 1);

    m_timer.setInterval(kTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &CLogView::OnTimer);
    // The editor is held as a function, so another can take the dialog's place.
    // EditIntegrationMethod takes a result of 1 as accepted, and the command is disabled while no
    // editor is set.
    m_intMethodEditor
        = [](CIntMethod& method, QWidget* parent) { return CIntMethodDlg::Edit(CString(), method, parent); };
}

CLogView::~CLogView()
{
    CloseReview();
}

// Columns not yet added to the list are written with the width read at construction. Saving before
// OnInitialUpdate has run thus keeps the stored widths instead of losing them.
void CLogView::WriteColumnWidths(CSettingsStore& store, const char* key)
{
    for (int i = 0; i < LogListEntry::kColumnCount; ++i) {
        int width = m_list && i < m_list->GetColumnCount() ? m_list->GetColumnWidthPx(i)
                                                           : m_columnWidths[static_cast<size_t>(i)];
        if (width > 0)
            store.WriteNumber(key, WidthName(i), width);
    }
}

// Runs its body once. The graph and the columns must exist before RefreshListing, which fills the
// list and shows the first analysis in the graph. Timer and watch start last, after the first
// listing is complete.
void CLogView::OnInitialUpdate()
{
    if (m_initialised)
        return;
    CreateGraph(&m_analysis, &m_graphOverlay);
    for (int i = 0; i < LogListEntry::kColumnCount; ++i)
        m_list->AddColumn(LogListEntry::HeaderText(i), i, m_columnWidths[static_cast<size_t>(i)]);
    // Checking the button from code does not run ChoosePane, so the tab stops are set separately
    // in the next step.
    m_paneButtons[2]->setChecked(true);
    SetTabStops();
    ReviewDirectory::SetCurrent(m_currentDirectory);
    RefreshListing();
    m_initialised = true;
    if (m_autoUpdate) {
        m_timer.start();
        OpenWatch();
    }
}

// Null when there is no document or it is of another type; callers must test for it before use.
CGravikDoc* CLogView::Document() const
{
    return dynamic_cast<CGravikDoc*>(GetDocument());
}

CString CLogView::ListText(int entry, int column)
{
    if (entry < 0 || entry >= m_listing.GetCount())
        return CString();
    return m_listing.At(entry).GetColumnText(column);
}

void CLogView::OnTimer()
{
    // While the listing is being read or sorted the change waits for the next tick.
    if (!m_autoUpdate || !m_watch.IsOpen() || !m_watch.Signalled() || m_busy)
        return;
    // The watch is opened anew before the directory is read, not after, so that a change made
    // during the reading can still be seen at a later tick.
    OpenWatch();
    // RefreshListing takes its directory from ReviewDirectory::Current. Without this line it would
    // list whatever directory was set there last, not necessarily this page's.
    ReviewDirectory::SetCurrent(m_currentDirectory);
    RefreshListing();
}

void CLogView::SetAutoUpdate(bool on)
{
    m_autoUpdate = on;
    if (on) {
        OpenWatch();
        m_timer.start();
    } else {
        CloseWatch();
        m_timer.stop();
    }
}

// Writes the analysis to m_currentFile, so it has to run before that name changes. It does nothing
// without a loaded analysis, without a change, or for a .VOC file.
void CLogView::SaveIfModified()
{
    if (!m_loaded || m_currentFile.empty() || !m_analysis.HasBeenModified()
        || ReviewHasExtension(m_currentFile, ".VOC"))
        return;
    // The page's own write must not look like a change from outside.
    const bool watching = m_watch.IsOpen();
    CloseWatch();
    // The file's old bytes are kept as a version and the change goes into
    // the audit trail; should that fail, the file stays as it was.
    const CAnalysisSummary now = CAnalysisSummary::Of(m_analysis);
    CHistoryChange change;
    // An action noted by NoteChange takes precedence. Without one, differing notes make the change
    // "notes" and anything else "edit"; notes changed together with a re-integration are thus
    // recorded under "reintegrate".
    change.action = !m_changeAction.empty() ? m_changeAction : now.notes != m_savedSummary.notes ? "notes" : "edit";
    change.reason = m_changeReason;
    change.who.user = CChangeReasons(false).GetUser();
    std::string problem;
    // After a success the summary just written becomes the base for the next change. After a
    // failure the action and reason stay, so that a further attempt on the same file still carries
    // them.
    if (QuelSaveAnalysisWithHistory(m_analysis, m_currentFile, m_savedSummary, change, &problem)) {
        m_savedSummary = now;
        m_changeAction.clear();
        m_changeReason.clear();
    } else {
        UiServices().ShowDetail(QuelFormat("Could not save file: %s!", m_currentFile.c_str()), problem, CString(),
            IUiServices::Exclamation);
    }
    if (watching)
        OpenWatch();
}

// Gathers what is done between two saves into one record. "edit" gives way to a more specific
// action, a different one is appended, as in "notes+reintegrate", and one already contained in the
// text is not repeated. Reasons are all kept, joined by "; ".
void CLogView::NoteChange(const char* action, const CString& reason)
{
    if (m_changeAction.empty() || m_changeAction == "edit")
        m_changeAction = action;
    else if (m_changeAction.find(action) == std::string::npos)
        m_changeAction += std::string("+") + action;
    if (!reason.IsEmpty())
        m_changeReason = m_changeReason.empty() ? std::string(reason) : m_changeReason + "; " + reason;
}

// withList is false when a single row cannot be shown: the list must stay usable so that the user
// can move on to another row.
void CLogView::EnableControls(bool enable, bool withList)
{
    for (QRadioButton* button : m_paneButtons)
        button->setEnabled(enable);
    m_pane->setEnabled(enable);
    m_graphFrame->setEnabled(enable);
    if (withList)
        m_list->setEnabled(enable);
}

void CLogView::RefreshListing()
{
    // Pending events are handled while the directory is read: a tick or a
    // directory choice then must not start a second refresh.
    if (m_busy)
        return;
    m_busy = true;
    // Notes and changes are taken and saved while m_currentFile and m_analysis still belong
    // together; further down both are replaced.
    TakeControlValues();
    SaveIfModified();

    m_currentDirectory = ReviewDirectory::Current();
    m_directory->Fill(m_currentDirectory);

    {
        // The list is emptied before the listing, and silently: a selection signal in between
        // would run SelectRow on entries about to vanish.
        const QSignalBlocker block(m_list);
        m_list->DeleteAllItems();
    }
    m_listing.RemoveAll();
    int pumped = 0;
    // Events are handled at every sixteenth call, which keeps the window alive while a large
    // directory is read. Returning true lets the reading go on.
    m_listing.Fill(m_currentDirectory, m_displayMode, [&pumped](int, int) {
        if (++pumped % 16 == 0)
            CQuelFormView::PumpMessage();
        return true;
    });
    // Rows start in the order of the listing, row i showing entry i, until a sort rearranges them.
    std::vector<int> order(static_cast<size_t>(m_listing.GetCount()));
    for (int i = 0; i < m_listing.GetCount(); ++i)
        order[static_cast<size_t>(i)] = i;
    {
        const QSignalBlocker block(m_list);
        m_list->SetAllItemData(std::move(order));
    }
    m_busy = false;
    // Must follow the release of m_busy, since SortBy returns without sorting while it is set.
    if (m_sortColumn >= 0)
        SortBy(m_sortColumn);

    // Forgetting the file makes SelectRow(0) load it afresh. If the first row still had the same
    // path, SelectRow would otherwise return early and show the old contents.
    m_currentFile.clear();
    if (m_list->GetItemCount() == 0) {
        EnableControls(false, true);
        m_analysis.RemoveAll();
        m_loaded = 0;
        m_pane->clear();
        if (m_graph)
            m_graph->Update();
    } else {
        EnableControls(true, true);
        {
            // Selected silently and then shown by the direct call below, so the analysis is not
            // loaded through the signal as well.
            const QSignalBlocker block(m_list);
            m_list->SelectRow(0);
        }
        m_list->setFocus();
        SelectRow(0);
    }
    UpdateOverlay();
    UpdateDocumentTitle();
}

void CLogView::ChooseDisplay(const CString& mode)
{
    m_displayMode = mode;
    ReviewDirectory::SetCurrent(m_currentDirectory);
    RefreshListing();
}

void CLogView::SelectRow(int row)
{
    const int entry = m_list->GetItemData(row);
    if (entry < 0 || entry >= m_listing.GetCount())
        return;
    const CString path = m_listing.At(entry).path;
    // Choosing the current row again keeps the analysis in memory, including changes not saved
    // yet.
    if (path == m_currentFile)
        return;
    // Both calls need the old m_currentFile: saving after the new path is set would write the old
    // analysis into the new file.
    TakeControlValues();
    SaveIfModified();
    m_currentFile = path;
    // A .VOC file is listed but not loaded here. Its path stays in m_currentFile, so DeleteCurrent
    // can still act on it.
    if (ReviewHasExtension(path, ".VOC")) {
        m_analysis.RemoveAll();
        m_loaded = 0;
        EnableControls(false, false);
    } else {
        EnableControls(true, false);
        m_loaded = m_analysis.Load(path, 1);
        // The state as loaded is the base that the next save is compared with; actions and reasons
        // noted for the previous file must not carry over.
        m_savedSummary = CAnalysisSummary::Of(m_analysis);
        m_changeAction.clear();
        m_changeReason.clear();
        if (m_loaded != 1) {
            // With the name cleared, selecting the row again makes a new attempt to load, and
            // neither saving nor deleting can act on the unread file.
            m_currentFile.clear();
            // The graph must not go on showing the analysis chosen before.
            m_analysis.RemoveAll();
            m_analysis.SetModified(0);
        }
    }
    if (m_graph) {
        // The view is fitted only when the data end before its right edge: an analysis of 300 in a
        // window reaching to 600 is fitted, while one running past the edge keeps the window it
        // has.
        if (m_analysis.GetMaxTime() < m_analysis.GetWindow().right) {
            const int modified = m_analysis.HasBeenModified();
            m_graph->AutoRange();
            // Fitting a new analysis to the window is not an edit of it.
            m_analysis.SetModified(modified);
        }
        m_graph->Update();
    }
    ShowControlValues();
    UpdateDocumentTitle();
}

CString CLogView::PaneReport(CChromatogram& analysis, int sections)
{
    // The text printer lays the tabs out in character columns; for the peak
    // table one stop after each field's width, so that every value sits
    // under its heading in the least room. The common margin of the lines
    // is left out: the pane has its own.
    CPrinterString printer;
    if (sections == kPeaksSections)
        for (int column : kPeaksColumns)
            printer.AddTab(column);
    analysis.Print(&printer, sections);
    const CString text = StripCommonIndent(printer.GetPrintString());
    // Only the peak table has its rules fitted; the results keep the printer's full lines.
    return sections == kPeaksSections ? FitRulesToText(text) : text;
}

int CLogView::PeaksPaneWidth()
{
    // The table's heading line as the pane shows it, up to its last word,
    // plus the text margins, the frame and a vertical scroll bar.
    if (m_peaksPaneWidth > 0)
        return m_peaksPaneWidth;
    // One default peak gives the report a table whose heading can be measured, whatever analysis
    // is loaded. The result is kept, so this is done once.
    CChromatogram sample;
    sample.AddPeak(CPeak());
    QString header;
    for (const QString& line : QString::fromStdString(PaneReport(sample, kPeaksSections)).split(QLatin1Char('\n'))) {
        // The heading is recognised by this word. Were it renamed in the report, header would stay
        // empty and the width would cover only margins, frame and scroll bar.
        if (line.contains(QStringLiteral("Status"))) {
            header = line; // its indent counts, its trailing blanks do not
            break;
        }
    }
    while (header.endsWith(QLatin1Char(' ')) || header.endsWith(QLatin1Char('\r')))
        header.chop(1);
    // Rounding up keeps a fraction of a pixel from cutting the last word. A heading of 400.3 with
    // a margin of 4 gives 409; a frame of 1, a scroll bar of 16 and the spare 4 bring it to 431.
    m_peaksPaneWidth = static_cast<int>(std::ceil(QFontMetricsF(m_pane->font()).horizontalAdvance(header)
                           + 2 * m_pane->document()->documentMargin()))
        + 2 * m_pane->frameWidth() + m_pane->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    return m_peaksPaneWidth;
}

void CLogView::SetTabStops()
{
    const int* stops = m_paneMode == PanePeaks ? kPeaksTabs : kResultsTabs;
    // Dialog units: a quarter of the average character width.
    const double unit = m_pane->fontMetrics().averageCharWidth() / 4.0;
    // This is a copy of the document's option, so the tabs take effect only once it is set back
    // below.
    QTextOption option = m_pane->document()->defaultTextOption();
    QList<QTextOption::Tab> tabs;
    for (int i = 0; i < 9; ++i)
        tabs.append(QTextOption::Tab(stops[i] * unit, QTextOption::LeftTab));
    option.setTabs(tabs);
    m_pane->document()->setDefaultTextOption(option);
}

// The text must be taken while m_paneMode still names the old pane. Changed first, leaving Notes
// would lose the typing, and entering Notes would store the report as notes.
void CLogView::ChoosePane(int mode)
{
    TakeControlValues();
    m_paneMode = mode;
    SetTabStops();
    ShowControlValues();
}

// Brings typed notes into m_analysis; ShowControlValues goes the other way. Outside the Notes pane
// the text is a report and must not be taken. Unchanged notes are not set, so merely looking at
// them is no edit.
void CLogView::TakeControlValues()
{
    if (m_paneMode != PaneNotes || !m_loaded)
        return;
    const CString text = m_pane->toPlainText().toStdString();
    if (text != m_analysis.GetNotes())
        m_analysis.SetNotes(text);
}

void CLogView::ShowHistoryPane(bool on)
{
    TakeControlValues();
    // When the call comes from the check box, the state is already equal and no further signal
    // follows. From elsewhere this emits toggled, which runs the method once more with the same
    // value and ends there.
    m_historyButton->setChecked(on);
    m_pane->setVisible(!on);
    m_historyPane->setVisible(on);
    if (on)
        m_historyPane->ShowHistory(m_currentFile);
}

void CLogView::RestoreVersion(int version)
{
    if (m_currentFile.empty())
        return;
    // Pending changes are written before the restore, so they enter the file's history instead of
    // vanishing with the reload.
    TakeControlValues();
    SaveIfModified();
    CString reason;
    CChangeReasons reasons(m_writeSettings);
    if (!reasons.Ask(
            QuelFormat("Restoring version %d of %s.", version, ReviewFileName(m_currentFile).c_str()), true, reason))
        return;
    CHistoryChange change;
    change.action = "restore";
    change.reason = reason;
    change.who.user = reasons.GetUser();
    std::string problem;
    const bool watching = m_watch.IsOpen();
    CloseWatch();
    // A copy is needed, because m_currentFile is cleared before the rows are searched for this
    // path.
    const CString path = m_currentFile;
    if (!CAnalysisHistory(path).Restore(version, change, &problem)) {
        UiServices().ShowDetail(
            QuelFormat("Could not restore file: %s!", path.c_str()), problem, CString(), IUiServices::Exclamation);
    } else {
        // Shown again as the file now holds it.
        m_analysis.SetModified(0);
        m_currentFile.clear();
        // The row is found by joining the directory with the text of column 0, which therefore has
        // to be the file's name.
        for (int row = 0; row < m_list->GetItemCount(); ++row)
            if (LogListing::JoinPath(m_currentDirectory, m_list->GetItemText(row, 0)) == path)
                SelectRow(row);
    }
    if (watching)
        OpenWatch();
    if (m_historyPane->isVisible())
        m_historyPane->ShowHistory(m_currentFile);
}

void CLogView::ShowControlValues()
{
    if (m_historyPane->isVisible())
        m_historyPane->ShowHistory(m_currentFile);
    // A mode that is not among the combo's texts gives -1 and leaves the combo as it is.
    const int index = m_display->findText(QString::fromStdString(m_displayMode));
    if (index >= 0)
        m_display->setCurrentIndex(index);
    for (size_t i = 0; i < 3; ++i) {
        const int modes[] = { PaneResults, PaneNotes, PanePeaks };
        m_paneButtons[i]->setChecked(modes[i] == m_paneMode);
    }
    // Without a loaded analysis the text stays empty, which clears the pane of the analysis shown
    // before.
    CString text;
    if (m_loaded) {
        if (m_paneMode == PaneNotes) {
            text = m_analysis.GetNotes();
        } else {
            text = PaneReport(m_analysis, m_paneMode == PaneResults ? kResultsSections : kPeaksSections);
            // A file cut short says so first.
            if (m_analysis.IsTruncated())
                text = m_analysis.GetTruncationText() + "\n" + text;
        }
    }
    if (text.size() > kMaxPaneText)
        text.resize(kMaxPaneText);
    // Only notes can be typed; the reports are made anew from the analysis each time.
    m_pane->setReadOnly(m_paneMode != PaneNotes);
    m_pane->setPlainText(QString::fromStdString(text));
}

void CLogView::SortBy(int column)
{
    if (column < 0 || column >= LogListEntry::kColumnCount)
        return;
    // Remembered before the test for m_busy: a heading clicked while the directory is being read
    // is not lost, as RefreshListing sorts by this column when it has finished.
    m_sortColumn = column;
    std::vector<int> order = m_list->GetAllItemData();
    // The selection is remembered as an entry because rows move. If entries 0, 1, 2 become 2, 0,
    // 1, the selected entry 0 goes from row 0 to row 1.
    const int selectedEntry = m_list->GetItemData(m_list->GetSelectedRow());
    if (m_busy)
        return;
    bool sorted;
    {
        // The listing must not be rebuilt under the sort while the progress
        // dialog handles events.
        m_busy = true;
        BusyScope busy;
        FileProgress progress(this, QStringLiteral("Reading the analyses..."));
        sorted = m_listing.Sort(order, column, [&progress](int done, int total) { return progress.Step(done, total); });
        m_busy = false;
    }
    // After a cancelled sort the rows keep their order, but the texts are fetched again, since
    // some analyses may have been read by then.
    if (!sorted) {
        m_list->RefreshTexts();
        return;
    }
    {
        // The same analysis stays current, so selecting its new row must not raise RowSelected.
        const QSignalBlocker block(m_list);
        m_list->SetAllItemData(order);
        for (int row = 0; row < static_cast<int>(order.size()); ++row)
            if (order[static_cast<size_t>(row)] == selectedEntry)
                m_list->SelectRow(row);
    }
    UpdateOverlay();
}

void CLogView::DeleteCurrent()
{
    if (m_currentFile.empty())
        return;
    if (UiServices().Ask("Are you sure?", "DELETE!", IUiServices::YesNo, IUiServices::Exclamation)
        != IUiServices::IdYes)
        return;
    const bool watching = m_watch.IsOpen();
    CloseWatch();
    // Entry and row differ once the list is sorted: the entry is removed from m_listing, the row
    // from m_list, and both must be found first.
    const int entry = m_listing.Find(m_currentFile);
    int row = -1;
    for (int r = 0; r < m_list->GetItemCount(); ++r)
        if (m_list->GetItemData(r) == entry)
            row = r;
    if (entry >= 0 && row >= 0) {
        // The file goes first: a file that cannot be deleted keeps its row.
        // The file moves into its history folder rather than being unlinked.
        CString reason;
        CChangeReasons reasons(m_writeSettings);
        CHistoryChange change;
        change.action = "delete";
        change.who.user = reasons.GetUser();
        std::string problem;
        bool deleted = false;
        // Cancelling the reason leaves deleted false, so the file and its row stay and no error is
        // shown.
        if (reasons.Ask(QuelFormat("Deleting %s.", ReviewFileName(m_currentFile).c_str()), true, reason)) {
            change.reason = reason;
            deleted = CAnalysisHistory(m_currentFile).Delete(change, &problem) == 1;
            if (!deleted) {
                qCWarning(lcReview, "cannot delete %s: %s", m_currentFile.c_str(), problem.c_str());
                UiServices().ShowDetail(QuelFormat("Could not delete file: %s!", m_currentFile.c_str()), problem,
                    CString(), IUiServices::Exclamation);
            }
        }
        if (deleted) {
            // No other row becomes the current one.
            const QSignalBlocker block(m_list);
            m_list->SelectRow(-1);
            // Removing an entry moves the later ones down by one, so the rows must follow: with
            // entry 2 of 0 to 4 deleted, rows holding 3 and 4 now hold 2 and 3. Otherwise they
            // would show the wrong files.
            for (int r = 0; r < m_list->GetItemCount(); ++r)
                if (m_list->GetItemData(r) > entry)
                    m_list->SetItemData(r, m_list->GetItemData(r) - 1);
            m_list->DeleteItem(row);
            // Repeated because removing a row can make the list pick a neighbour.
            m_list->SelectRow(-1);
            m_listing.RemoveAt(entry);
            // With no current file and nothing loaded, SaveIfModified has nothing to write, so the
            // deleted file is not created again.
            m_currentFile.clear();
            m_loaded = 0;
        }
    }
    if (watching && m_autoUpdate)
        OpenWatch();
    if (m_historyPane->isVisible())
        m_historyPane->ShowHistory(m_currentFile);
    UpdateOverlay();
    UpdateDocumentTitle();
}

void CLogView::SaveLog(bool)
{
    if (m_listing.IsEmpty())
        return;
    SaveAsLogFile([this](const CString& path) {
        int saved;
        {
            // The scope ends before the texts are refreshed, so the busy state covers only the
            // writing.
            BusyScope busy;
            saved = LogListing::SaveLogFile(path, m_listing.Entries());
        }
        // Saving reads the analyses not read yet.
        m_list->RefreshTexts();
        return saved;
    });
}

void CLogView::PrintAnalysisReport()
{
    if (!m_loaded || ReviewHasExtension(m_currentFile, ".VOC"))
        return;
    // Notes still being typed are taken first, so the printed report contains them.
    TakeControlValues();
    m_printJobs->PrintAnalysis(m_analysis, m_overlay.GetCount() > 0 ? &m_overlay : nullptr);
}

void CLogView::PrintLogReport()
{
    m_printJobs->PrintLog(m_listing.Entries());
}

void CLogView::Reintegrate()
{
    TakeControlValues();
    CGravikDoc* doc = Document();
    if (!doc || !m_loaded)
        return;
    // The document's detector and column are borrowed for the check and the identification.
    // RestoreSelection puts the user's own choice back whether or not the analysis was accepted.
    const CGravikDoc::Selection previous = doc->GetSelection();
    doc->SetDetector(m_analysis.IsPID() ? CGravikDoc::kDetectorPID : CGravikDoc::kDetectorECD);
    doc->SetColumn(m_analysis.GetColumn());
    // The check may tie the analysis to the assay; a re-integration whose
    // reason is then cancelled leaves the analysis as it was.
    const CChromatogram unchanged = m_analysis;
    CString reason;
    bool accepted = doc->CheckAnalysis(m_analysis, 0) == 1;
    // The reason is asked for only after the check has passed, so a refused analysis raises no
    // needless question.
    if (accepted
        && !CChangeReasons(m_writeSettings)
                .Ask("Re-integrating " + ReviewFileName(m_currentFile) + ".", true, reason)) {
        // Assay name, ID and modified flag are put back explicitly as well as by the assignment.
        // The flag comes last, so that the setters before it cannot leave the analysis marked as
        // changed.
        m_analysis = unchanged;
        CString assayName = unchanged.GetAssayName();
        m_analysis.SetAssayName(assayName);
        m_analysis.SetAssayID(unchanged.GetAssayID());
        m_analysis.SetModified(unchanged.HasBeenModified());
        accepted = false;
    }
    if (accepted) {
        NoteChange("reintegrate", reason);
        BusyScope busy;
        // Integration comes before identification, which works on the peaks just found. Marking
        // the analysis modified afterwards makes the next SaveIfModified write it, with the action
        // noted above.
        Integrate(m_analysis);
        doc->Identify(m_analysis);
        m_analysis.SetModified(1);
    }
    doc->RestoreSelection(previous);
    if (m_graph)
        m_graph->Update();
    ShowControlValues();
}

void CLogView::EditIntegrationMethod()
{
    if (!m_loaded || !m_intMethodEditor)
        return;
    // The dialog edits a copy, so leaving it with any result but 1 does not touch the analysis.
    CIntMethod method;
    m_analysis.GetIntMethod(&method);
    if (m_intMethodEditor(method, this) != 1)
        return;
    m_analysis.SetIntMethod(method);
    Reintegrate();
}

void CLogView::UpdateOverlay()
{
    std::vector<CString> selected;
    // Without a loaded analysis there is nothing to draw over; the empty selection then clears the
    // earlier traces.
    if (m_loaded == 1) {
        for (int row : m_list->GetSelectedRows()) {
            const int entry = m_list->GetItemData(row);
            if (entry >= 0 && entry < m_listing.GetCount())
                selected.push_back(m_listing.At(entry).path);
        }
    }
    // The graph must not draw the traces while they are replaced (a message
    // about a file that cannot be read lets it repaint).
    m_graphOverlay.RemoveAll();
    // A single selected row is the current analysis itself, so an overlay needs at least two.
    if (selected.size() > 1) {
        BusyScope busy;
        m_overlay.Select(selected, m_currentFile);
    } else {
        m_overlay.Select({}, m_currentFile);
    }
    m_overlay.Fill(m_graphOverlay, m_analysis, m_currentFile);
    if (m_overlay.GetCount() == 0)
        m_graphOverlay.RemoveAll();
    if (m_graph)
        m_graph->Update();
}

void CLogView::SetOverlayOffset(bool on)
{
    m_overlay.SetOffset(on);
    // The traces are rebuilt with the new offset before the view is fitted, as AutoRange has to
    // see them where they will be drawn.
    UpdateOverlay();
    if (m_graph && m_overlay.GetCount() > 0) {
        // Fitting the view to the shifted traces is not an edit of the analysis.
        const int modified = m_analysis.HasBeenModified();
        m_graph->AutoRange();
        m_analysis.SetModified(modified);
        m_graph->Update();
    }
}

void CLogView::SetLabelMode(int mode)
{
    m_analysis.SetPeakLabelMode(mode);
    if (m_graph)
        m_graph->Update();
}

void CLogView::AddCommands(ICommandMenus& menus)
{
    using namespace ReviewCommand;
    AddSaveCommands(menus);
    menus.AddCommand(ShellMenu::File, PrintAnalysis, "&Print...", "Prints the report of the active page");
    // The qualifier is needed: inside the class the plain name means the member function, which
    // hides the command id. The same holds for Reintegrate.
    menus.AddCommand(ShellMenu::File, ReviewCommand::PrintLogReport, "Print &Log Report...", "Prints the listing");
    AddListingCommands(menus);
    menus.AddSeparator(ReviewMenu::Review);
    menus.AddCommand(ReviewMenu::Review, ReviewCommand::Reintegrate, "&Reintegrate", "Integrates the analysis again");
    menus.AddCommand(ReviewMenu::Review, IntegrationMethod, "&Integration Method...");
    menus.AddSeparator(ReviewMenu::Review);
    // The ids are LabelNone + i, so the labels must stand in the order of the mode numbers 0 to 3
    // that SetLabelMode receives.
    const char* labels[4] = { "N&one", "N&umbers", "Na&mes", "Num&bers and Names" };
    for (int i = 0; i < 4; ++i)
        menus.AddCommand(ReviewMenu::Review, LabelNone + i, labels[i])->setCheckable(true);
    menus.AddSeparator(ReviewMenu::Review);
    menus.AddCommand(ReviewMenu::Review, OverlayOffset, "Overlay &Offset",
        "Shifts the overlaid analyses apart (select several with Ctrl or Shift)");
}

// Commands common to the review pages are tried first, then this page's own, and what is left goes
// to the form view. 1 means handled.
int CLogView::OnCommand(int id)
{
    using namespace ReviewCommand;
    if (OnReviewCommand(id))
        return 1;
    switch (id) {
    case PrintAnalysis:
        PrintAnalysisReport();
        return 1;
    case ReviewCommand::PrintLogReport:
        PrintLogReport();
        return 1;
    case ReviewCommand::Reintegrate:
        this->Reintegrate();
        return 1;
    case IntegrationMethod:
        EditIntegrationMethod();
        return 1;
    case LabelNone:
    case LabelNumbers:
    case LabelNames:
    case LabelNumbersAndNames:
        SetLabelMode(id - LabelNone);
        return 1;
    case OverlayOffset:
        SetOverlayOffset(!m_overlay.IsOffset());
        return 1;
    }
    return CQuelFormView::OnCommand(id);
}

// Each case repeats the conditions under which its command would act, so the two must be changed
// together. checked is written only for the commands that were made checkable.
int CLogView::GetCommandState(int id, int* enabled, int* checked) const
{
    using namespace ReviewCommand;
    if (ReviewCommandState(id, enabled, checked))
        return 1;
    switch (id) {
    case PrintAnalysis:
        *enabled = m_loaded && !ReviewHasExtension(m_currentFile, ".VOC");
        return 1;
    case ReviewCommand::PrintLogReport:
        *enabled = 1;
        return 1;
    case ReviewCommand::Reintegrate:
        *enabled = m_loaded && Document() != nullptr;
        return 1;
    case IntegrationMethod:
        *enabled = m_loaded && Document() != nullptr && m_intMethodEditor != nullptr;
        return 1;
    case LabelNone:
    case LabelNumbers:
    case LabelNames:
    case LabelNumbersAndNames:
        *enabled = m_loaded;
        *checked = m_analysis.GetPeakLabelMode() == id - LabelNone;
        return 1;
    case OverlayOffset:
        *enabled = m_loaded;
        *checked = m_overlay.IsOffset();
        return 1;
    }
    return CQuelFormView::GetCommandState(id, enabled, checked);
}

void CLogView::FitLowerPanes()
{
    // The pane takes two fifths, or what the peak table needs, up to two thirds;
    // the graph the rest. Once the user moves the divider it stays theirs.
    if (m_lowerMovedByUser)
        return;
    // The floor of 400 gives usable sizes even while the splitter is still narrow or not laid out.
    const int width = std::max(400, m_lower->width());
    // At a width of 900 the limits are 360 and 600: a table needing 431 gets 431 and the graph
    // 469, while one needing 700 is held at 600.
    const int pane = std::clamp(PeaksPaneWidth(), width * 2 / 5, width * 2 / 3);
    m_lower->setSizes({ pane, width - pane });
}
