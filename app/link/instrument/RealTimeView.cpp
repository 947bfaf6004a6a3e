/*
 * Puts the instrument page in front of a CRealTimeController, which holds the run's state while
 * the page owns the widgets. The constructor reads the settings, Create makes the controller and
 * the widgets, and InitializePage starts the controller and lays out the page, in that order.
 * Clicks and menu commands go to the controller, whose signals make the page read the new state
 * back through getters. The graphs draw the document's own chromatograms, so reintegration changes
 * those in place and then repaints. The destructor saves the settings while controller and results
 * list still exist.
 */
#include "link/instrument/RealTimeView.h"

#include "dialogs/IntMethodDlg.h"
#include "document/GravikDoc.h"
#include "graph/GraphWindow.h"
#include "help/HelpTopicCommand.h"
#include "integrator/Integrate.h"
#include "link/instrument/AlarmDialDlg.h"
#include "link/instrument/AnalysisPrinter.h"
#include "link/instrument/InstrumentCommands.h"
#include "link/instrument/PopupWindow.h"
#include "link/instrument/RealTimeController.h"
#include "link/instrument/RemotePanelDlg.h"
#include "link/instrument/SetupDlg.h"
#include "link/instrument/StatusPanel.h"
#include "link/instrument/TvocWindow.h"
#include "link/startup/SettingsStore.h"
#include "services/UiServices.h"
#include "shell/CommandMenus.h"
#include "shell/ShellCommands.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace {

constexpr int kMargin = 4;
constexpr int kTopBar = 34;

// Latin-1 maps each byte to one character, so no text can fail to decode on its way to a widget.
QString Q(const CString& text)
{
    return QString::fromLatin1(text.c_str());
}

// The results list's image strip: 0 bit 2, 1 calibration peak, 2 alarm.
QIcon ResultIcon(int image)
{
    // The transparent fill comes first because a new QPixmap holds undefined pixels, which would
    // show around the dot.
    QPixmap pixmap(10, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[3] = { QColor(0x80, 0x80, 0x80), QColor(0x1F, 0x5F, 0xB0), QColor(0xD0, 0x20, 0x20) };
    p.setPen(Qt::NoPen);
    // The image number indexes the array directly, so it has to be 0 to 2; FillResults filters out
    // the negative "no icon" value before it calls.
    p.setBrush(colours[image]);
    p.drawEllipse(QRect(0, 2, 10, 10));
    // Painting has to end before the pixmap is handed to the icon.
    p.end();
    return QIcon(pixmap);
}

// ShowPictureMenu picks an entry by position: 1 for the PID, 2 for the ECD, 3 for the column.
// Entry 0 serves the What's This command, so the order matters.
const char* const kHelpTopics[4]
    = { "Instrument Graph Help", "Instrument PID Help", "Instrument ECD Help", "Instrument Column Help" };

} // namespace

// The link must not be null, since it is dereferenced for the delegated constructor before
// ownership is taken.
CRealTimeView::CRealTimeView(std::unique_ptr<IInstrumentLink> link, CSettingsStore* store, QWidget* parent)
    : CRealTimeView(*link, store, parent)
{
    // Moving the unique_ptr leaves the link object at the same address, so the m_link pointer set
    // by the delegated constructor stays valid.
    m_ownedLink = std::move(link);
}

// Settings are read here, ahead of the widgets and the controller: BuildControls needs the column
// widths and InitializePage needs the stored graph view.
CRealTimeView::CRealTimeView(IInstrumentLink& link, CSettingsStore* store, QWidget* parent)
    : CQuelFormView(kTemplateId, parent)
    , m_link(&link)
    , m_store(store)
    , m_printer(std::make_unique<CAnalysisPrinter>())
{
    SetPageKind(PageKindInstrument);
    SetDesignSize(QSize(900, 640));
    m_printer->SetFailureHandler([this](const CString& message) { ShowStatusMessage(message); });
    ReadSettings();
}

CRealTimeView::~CRealTimeView()
{
    // Saving comes first because it asks the controller for the graph view and the results list
    // for its column widths.
    WriteSettings();
    // The popups are windows of their own; the controller goes before the
    // graphs that show its document's chromatograms.
    delete m_faultPopup;
    // Both popups and the remote panel have no Qt parent, so nothing else deletes them. The
    // pointers are null if the windows were not made, and deleting null does nothing.
    delete m_transferPopup;
    // The panel's model works on the link. An owned link is a member and is destroyed after this
    // body has run, so it outlives both the panel and the controller.
    delete m_remotePanel;
    m_printer.reset();
    m_controller.reset();
}

void CRealTimeView::ReadSettings()
{
    if (!m_store)
        return;
    CString shown;
    // The first letter decides: "TRUE" shows the panel and "FALSE" hides it. When the read fails,
    // the default of shown stays.
    if (m_store->ReadString(kSettingsKey, "InstrumentStatusBlock", shown))
        m_statusShown = !shown.empty() && shown[0] == 'T';
    m_store->ReadString(kSettingsKey, "GraphView", m_storedGraphView);
    for (const char* header : CResultsList::Headers()) {
        // -1 stands for "no width stored". One entry is pushed per header, so a position in
        // m_columnWidths is also a column number.
        int width = -1;
        m_store->ReadNumber(kSettingsKey, CString("ColumWidth-") + header, width);
        m_columnWidths.push_back(width);
    }
}

void CRealTimeView::WriteSettings()
{
    if (!m_store)
        return;
    m_store->WriteString(kSettingsKey, "InstrumentStatusBlock", m_statusShown ? "TRUE" : "FALSE");
    // Without a controller, the view name read at the start is written back, so a page that was
    // never created does not lose the setting.
    m_store->WriteString(kSettingsKey, "GraphView", m_controller ? m_controller->GetGraphView() : m_storedGraphView);
    // The list is missing when Create did not get as far as BuildControls; the stored widths are
    // then left alone.
    if (!m_results)
        return;
    for (int i = 0; i < CResultsList::kColumnCount; ++i)
        m_store->WriteNumber(kSettingsKey, CString("ColumWidth-") + CResultsList::Headers()[static_cast<size_t>(i)],
            m_results->columnWidth(i));
}

// Returns 1 on success and 0 if the document is not a CGravikDoc. In the second case the
// controller stays null, which is why the other methods test for it.
int CRealTimeView::Create(QWidget* parent, const QRect& rect, int childId, IFrameDocument* document)
{
    CQuelFormView::Create(parent, rect, childId, document);
    m_doc = dynamic_cast<CGravikDoc*>(document);
    if (!m_doc)
        return 0;
    m_controller = std::make_unique<CRealTimeController>(*m_doc, *m_link);
    m_controller->SetDataDirectory(m_dataDirectory);
    m_controller->SetSpoolDirectory(CLogSpool::DefaultDirectory());
    // The controller asks for setup values through this callback, so the dialog and its parent
    // window remain the page's business.
    m_controller->SetSetupEditor([this](CSetupValues& values) { return CSetupDlg::Edit(values, this); });
    // Has to follow the controller's creation: the status panel takes a reference to it and the
    // signals are connected to it.
    BuildControls();
    return 1;
}

// Makes the child widgets and both popups, then connects them. Positions are left to LayoutPage;
// the rectangles given to the graphs are just starting sizes.
void CRealTimeView::BuildControls()
{
    m_graphViewLabel = new QLabel(QStringLiteral("Graph View:"), this);
    m_graphView = new QComboBox(this);
    m_graphView->setObjectName(QStringLiteral("GraphView"));
    m_startStop = new QPushButton(QStringLiteral("Start"), this);
    m_startStop->setObjectName(QStringLiteral("StartStop"));
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_timeLabel = new QLabel(this);
    m_timeLabel->setObjectName(QStringLiteral("TimeLabel"));
    m_panel = new StatusPanel(*m_controller, this);

    m_pidGraph = new GraphWindow;
    m_pidGraph->Create("PIDAnalysisGraph", this, QRect(0, 0, 400, 300), 1);
    // The graph gets a pointer to the document's own analysis. New samples therefore need no
    // handing over, just a call to Update or FollowData.
    m_pidGraph->SetData(&m_doc->GetPIDAnalysis());
    AttachGraph(m_pidGraph);
    m_ecdGraph = new GraphWindow;
    m_ecdGraph->Create("ECDAnalysisGraph", this, QRect(0, 0, 400, 300), 2);
    m_ecdGraph->SetData(&m_doc->GetECDAnalysis());
    AttachGraph(m_ecdGraph);
    m_tvoc = new TvocWindow(this);
    m_tvoc->SetText(QStringLiteral("99.9 "));

    m_results = new QTreeWidget(this);
    m_results->setObjectName(QStringLiteral("Results"));
    m_results->setRootIsDecorated(false);
    m_results->setColumnCount(CResultsList::kColumnCount);
    QStringList headers;
    for (const char* h : CResultsList::Headers())
        headers << QString::fromLatin1(h);
    m_results->setHeaderLabels(headers);
    m_results->header()->setSectionsClickable(true);
    m_results->header()->setStretchLastSection(false);
    for (int i = 0; i < CResultsList::kColumnCount; ++i) {
        // A stored width counts if it is above zero. With 200 and -1 stored, column 0 becomes 200
        // wide and column 1 falls back to 90; with nothing stored, column 0 gets 170.
        const int width = i < static_cast<int>(m_columnWidths.size()) ? m_columnWidths[static_cast<size_t>(i)] : -1;
        m_results->setColumnWidth(i, width > 0 ? width : (i == 0 ? 170 : 90));
    }

    m_faultPopup = new PopupWindow(QStringLiteral("Instrument Fault!"), false, nullptr);
    m_faultPopup->setObjectName(QStringLiteral("FaultPopup"));
    m_transferPopup = new PopupWindow(QStringLiteral("Orvane"), true, nullptr);
    m_transferPopup->setObjectName(QStringLiteral("TransferPopup"));

    CRealTimeController* c = m_controller.get();
    // The activated signal is sent for a choice by the user and not for changes made in code, so
    // refilling the box does not send a selection back to the controller.
    connect(m_graphView, &QComboBox::activated, this,
        [this](int index) { m_controller->SelectGraphView(m_graphView->itemText(index).toStdString()); });
    connect(m_startStop, &QPushButton::clicked, c, &CRealTimeController::OnStartStopButton);
    // The widget's own sorting is not switched on. A header click passes the column number to the
    // controller, and FillResults lists the entries in the controller's order.
    connect(m_results->header(), &QHeaderView::sectionClicked, c, &CRealTimeController::SortResults);
    connect(m_panel, &StatusPanel::PictureMenuRequested, this, &CRealTimeView::ShowPictureMenu);
    // Closing a popup by hand is reported to the controller, because the update methods follow its
    // open flag and not the window.
    connect(m_faultPopup, &PopupWindow::ClosedByUser, c, &CRealTimeController::CloseFaultPopup);
    connect(m_transferPopup, &PopupWindow::ClosedByUser, c, &CRealTimeController::CloseTransferPopup);
    connect(c, &CRealTimeController::StatusChanged, this, &CRealTimeView::UpdateStatus);
    // The layout is redone along with the box, since the current view decides which graphs are
    // visible.
    connect(c, &CRealTimeController::GraphViewsChanged, this, [this] {
        FillGraphViewBox();
        LayoutPage();
    });
    connect(c, &CRealTimeController::ResultsChanged, this, &CRealTimeView::FillResults);
    // A new run and the finished run are shown whole; the growing trace is
    // fitted anew only while the user keeps Auto Range (a zoom stays).
    auto fit = [this](bool ecd) {
        GraphWindow* graph = ecd ? m_ecdGraph : m_pidGraph;
        graph->Update();
        graph->AutoRange();
    };
    connect(c, &CRealTimeController::RunStarted, this, fit);
    connect(c, &CRealTimeController::AnalysisReceived, this, fit);
    connect(c, &CRealTimeController::LiveSamples, this,
        [this](bool ecd) { (ecd ? m_ecdGraph : m_pidGraph)->FollowData(); });
    connect(c, &CRealTimeController::TvocChanged, this,
        [this] { m_tvoc->SetText(Q(m_controller->GetLiveVoc().GetConc())); });
    connect(c, &CRealTimeController::ProgressChanged, this, [this] {
        m_progress->setValue(m_controller->GetProgress());
        m_timeLabel->setText(Q(m_controller->GetTimeLabel()));
    });
    connect(c, &CRealTimeController::FaultPopupChanged, this, &CRealTimeView::UpdateFaultPopup);
    connect(c, &CRealTimeController::TransferPopupChanged, this, &CRealTimeView::UpdateTransferPopup);
    connect(c, &CRealTimeController::PagePathCleared, this, [this] {
        // Skips the title update when there is no path to clear.
        if (!GetPagePath().empty()) {
            SetPagePath(CString());
            UpdateDocumentTitle();
        }
    });
}

void CRealTimeView::OnInitialUpdate()
{
    InitializePage(true);
}

// Starts the controller once. A call before Create returns without setting the flag, so a later
// call can still do the work.
void CRealTimeView::InitializePage(bool startTimer)
{
    if (m_initialised || !m_controller)
        return;
    // Set ahead of Initialize, so a nested call made while it runs returns at once.
    m_initialised = true;
    m_controller->Initialize(m_storedGraphView, startTimer);
    UpdateStatus();
    LayoutPage();
}

CString CRealTimeView::GetPageTitle()
{
    return "(" + GetPagePath() + ")";
}

void CRealTimeView::RedrawPage()
{
    // The result entries are rebuilt before the base class redraws, so the redraw does not start
    // from old ones.
    if (m_controller)
        m_controller->RebuildResults();
    CQuelFormView::RedrawPage();
}

// Empties and refills the box. If the controller's view is not among the items, setCurrentText
// changes nothing and the first item stays selected.
void CRealTimeView::FillGraphViewBox()
{
    m_graphView->clear();
    for (const CString& view : m_controller->GetGraphViews())
        m_graphView->addItem(Q(view));
    m_graphView->setCurrentText(Q(m_controller->GetGraphView()));
}

// Rebuilds the whole list, so the old items are deleted and a selection is lost. The new items are
// collected first and inserted in one call; the tree then owns them.
void CRealTimeView::FillResults()
{
    if (!m_results)
        return;
    m_results->clear();
    QList<QTreeWidgetItem*> items;
    for (const CResultEntry& e : m_controller->GetResults().Entries()) {
        auto* item = new QTreeWidgetItem;
        for (int column = 0; column < CResultsList::kColumnCount; ++column) {
            item->setText(column, Q(CResultsList::CellText(e, column)));
            const int align = CResultsList::ColumnAlign(column);
            item->setTextAlignment(column,
                (align == CResultsList::AlignRight           ? Qt::AlignRight
                        : align == CResultsList::AlignCentre ? Qt::AlignHCenter
                                                             : Qt::AlignLeft)
                    | Qt::AlignVCenter);
        }
        // A negative number means the entry has no icon.
        if (const int icon = CResultsList::IconOf(e); icon >= 0)
            item->setIcon(0, ResultIcon(icon));
        items.push_back(item);
    }
    m_results->addTopLevelItems(items);
}

// The button takes its text from the controller, so it follows the run's state and not the last
// click.
void CRealTimeView::UpdateStatus()
{
    if (!m_controller || !m_startStop)
        return;
    m_startStop->setText(Q(m_controller->GetStartStopText()));
    if (m_statusShown)
        m_panel->update();
}

// Brings the window in line with the controller's open flag. The text is refreshed while the popup
// is open, but size and visibility are touched just when it appears, so an open window is not
// resized under the user.
void CRealTimeView::UpdateFaultPopup()
{
    if (m_controller->IsFaultPopupOpen()) {
        m_faultPopup->SetText(Q(m_controller->GetFaultPopupText()));
        if (!m_faultPopup->isVisible()) {
            m_faultPopup->adjustSize();
            m_faultPopup->show();
        }
    } else if (m_faultPopup->isVisible()) {
        m_faultPopup->Dismiss();
    }
}

void CRealTimeView::UpdateTransferPopup()
{
    if (m_controller->IsTransferPopupOpen()) {
        m_transferPopup->SetText(Q(m_controller->GetTransferPopupText()));
        const int failed = m_controller->GetLogFailedCount();
        // With 12 entries stored and none failed the line reads "12 stored"; with 2 failed it
        // reads "12 stored, 2 not stored".
        m_transferPopup->SetDetail(failed
                ? QStringLiteral("%1 stored, %2 not stored").arg(m_controller->GetLogStoredCount()).arg(failed)
                : QStringLiteral("%1 stored").arg(m_controller->GetLogStoredCount()));
        if (!m_transferPopup->isVisible()) {
            m_transferPopup->adjustSize();
            m_transferPopup->show();
        }
    } else if (m_transferPopup->isVisible()) {
        m_transferPopup->Dismiss();
    }
}

void CRealTimeView::ShowStatusPanel(bool show)
{
    // The flag is what WriteSettings saves; LayoutPage does the actual showing or hiding and gives
    // the freed width to the graphs.
    m_statusShown = show;
    LayoutPage();
}

void CRealTimeView::resizeEvent(QResizeEvent* event)
{
    CQuelFormView::resizeEvent(event);
    // Earlier resizes can be ignored because InitializePage does a layout itself.
    if (m_initialised)
        LayoutPage();
}

// Places the widgets from the page size, the graph view and the status flag. It has to run again
// after a change to one of them.
void CRealTimeView::LayoutPage()
{
    if (!m_controller || !m_graphView)
        return;
    const int w = width();
    const int h = height();
    m_graphViewLabel->setGeometry(kMargin, kMargin + 4, 74, 22);
    m_graphView->setGeometry(kMargin + 76, kMargin + 2, 130, 24);
    m_startStop->setGeometry(kMargin + 216, kMargin + 1, 80, 26);
    m_progress->setGeometry(kMargin + 306, kMargin + 4, std::max(60, w / 4), 12);
    m_timeLabel->setGeometry(kMargin + 306, kMargin + 16, std::max(60, w / 4), 16);

    const CString& view = m_controller->GetGraphView();
    const bool tvoc = view == "TVOC";
    // The list takes a quarter of the height but at least 110 pixels, and nothing in the TVOC
    // view. A height of 640 gives 160; a height of 300 would give 75 and is raised to 110.
    const int listHeight = tvoc ? 0 : std::max(110, h / 4);
    const int top = kTopBar + kMargin;
    // Leaves a margin above and below the list. At height 640 this is 640 - 4 - 164 = 472, and the
    // list starts at 476.
    const int bottom = h - kMargin - (listHeight ? listHeight + kMargin : 0);
    int left = kMargin;
    if (m_statusShown) {
        // The large picture is considered for at most half the page width, which keeps the other
        // half for the graphs.
        const QSize panel = InstrumentPicture::UseLarge(QSize(w / 2, bottom - top)) ? InstrumentPicture::LargeSize()
                                                                                    : InstrumentPicture::SmallSize();
        m_panel->setGeometry(kMargin, top, panel.width() + 8, std::max(panel.height() + 8, bottom - top));
        m_panel->show();
        // QRect::right() is the last column inside the rectangle, so a panel at 4 that is 208 wide
        // ends at 211 and the graphs start at 215.
        left = m_panel->geometry().right() + kMargin;
    } else {
        m_panel->hide();
    }
    // The minimum of 50 keeps the area's size positive on a very small page. At 900 by 640 with
    // the panel hidden it is 892 wide and 434 high.
    const QRect area(left, top, std::max(50, w - left - kMargin), std::max(50, bottom - top));

    m_tvoc->setVisible(tvoc);
    m_pidGraph->setVisible(view == "PID" || view == "ECD and PID");
    m_ecdGraph->setVisible(view == "ECD" || view == "ECD and PID");
    m_results->setVisible(!tvoc);
    if (tvoc) {
        m_tvoc->setGeometry(area);
    } else if (view == "ECD and PID") {
        // The lower graph takes the rest, so an odd height loses no pixel: 433 splits into 216 and
        // 217.
        const int half = area.height() / 2;
        m_pidGraph->setGeometry(area.x(), area.y(), area.width(), half);
        m_ecdGraph->setGeometry(area.x(), area.y() + half, area.width(), area.height() - half);
        // Titles tell the stacked graphs apart; a graph shown alone has its title reset below.
        m_pidGraph->SetTitle("PID");
        m_ecdGraph->SetTitle("ECD");
    } else {
        GraphWindow* shown = view == "ECD" ? m_ecdGraph : m_pidGraph;
        shown->setGeometry(area);
        shown->SetTitle(CString());
    }
    if (listHeight)
        m_results->setGeometry(kMargin, h - kMargin - listHeight, w - 2 * kMargin, listHeight);
    m_pidGraph->Update();
    m_ecdGraph->Update();
}

// Lists the PID graph before the ECD graph. Callers rely on this order, because the last one wins
// when both are shown.
std::vector<GraphWindow*> CRealTimeView::ShownGraphs() const
{
    std::vector<GraphWindow*> graphs;
    if (!m_controller)
        return graphs;
    if (m_controller->ShowsPid())
        graphs.push_back(m_pidGraph);
    if (m_controller->ShowsEcd())
        graphs.push_back(m_ecdGraph);
    return graphs;
}

GraphWindow* CRealTimeView::GetActiveGraph() const
{
    const std::vector<GraphWindow*> graphs = ShownGraphs();
    // With both graphs shown this is the ECD graph; with none shown it is null.
    return graphs.empty() ? nullptr : graphs.back();
}

void CRealTimeView::AddCommands(ICommandMenus& menus)
{
    using namespace InstrumentCommand;
    const char* analyzer = InstrumentMenu::Analyzer;
    menus.AddCommand(analyzer, Setup, "&Setup...", "Shows and changes the instrument's setup");
    menus.AddSeparator(analyzer);
    const char* columns[4] = { "Column &A", "Column &B", "Column &C", "&TVOC" };
    // The identifiers are formed by adding to ColumnA, so the four column commands must stay
    // consecutive and in this order. GetCommandState and OnCommand subtract ColumnA to get the
    // number back.
    for (int i = 0; i < 4; ++i)
        menus.AddCommand(analyzer, ColumnA + i, columns[i], "Chooses the column of the next analysis")
            ->setCheckable(true);
    menus.AddSeparator(analyzer);
    menus.AddCommand(
        analyzer, Start, "S&tart\tCtrl+Shift+S", "Starts an analysis", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // Ctrl+Shift+S is Start's; Stop takes the key its menu text names.
    menus.AddCommand(
        analyzer, Stop, "St&op\tCtrl+Shift+T", "Stops the analysis", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    menus.AddCommand(analyzer, Calibrate, "Cal&ibrate", "Calibrates the detectors shown from the last analysis");
    menus.AddSeparator(analyzer);
    menus.AddCommand(analyzer, PidOn, "PID On", "Switches the PID on or off")->setCheckable(true);
    menus.AddCommand(analyzer, EcdOn, "ECD On", "Switches the ECD on or off")->setCheckable(true);
    menus.AddSeparator(analyzer);
    menus.AddCommand(analyzer, Reintegrate, "&Reintegrate", "Integrates the analyses shown again");
    menus.AddCommand(analyzer, IntegrationMethod, "&Integration Method...",
        "Changes the integration method of the analysis shown and integrates it again");
    menus.AddSeparator(analyzer);
    if (QAction* help = menus.AddCommand(analyzer, WhatsThis, "&What's This?", "Explains the instrument graphs"))
        HelpTopicCommand::SetTopic(help, QString::fromLatin1(kHelpTopics[0]));
    menus.AddCommand("&View", InstrumentStatus, "Instr&ument Status", "Shows or hides the instrument status")
        ->setCheckable(true);
    const char* labels[4] = { "N&one", "N&umbers", "Na&mes", "Num&bers and Names" };
    // The label commands rest on the same rule: consecutive from LabelNone, in the order of the
    // label modes.
    for (int i = 0; i < 4; ++i)
        menus.AddCommand("&View", LabelNone + i, labels[i], "Labels the peaks")->setCheckable(true);
    menus.AddCommand(ShellMenu::File, Print, "&Print...", "Prints the report of the active page");
    menus.AddCommand(ShellMenu::Communications, AlarmDial, "&Alarm Dial...",
        "Sets the number and the conditions of automatic dials");
    // An application command: available whichever page is active.
    menus.AddFrameCommand(ShellMenu::Communications, Service, "Se&rvice...",
        "Shows the instrument's display and keypad", [page = QPointer<CRealTimeView>(this)] {
            // The frame's command can outlive the page. QPointer becomes null when the page is
            // destroyed, and the command then does nothing.
            if (page)
                page->ShowRemotePanel();
        });
}

// Returns 1 if the command is known and fills in both states, or 0 if it is not. The graphs are
// asked before the page's own commands.
int CRealTimeView::GetCommandState(int id, int* enabled, int* checked) const
{
    using namespace InstrumentCommand;
    // The graphs shown first; with both shown the last one asked decides.
    int known = 0;
    // The call stands left of the "or" so that each shown graph is asked; the other way round, the
    // first one to know the command would end the asking.
    for (GraphWindow* graph : ShownGraphs())
        known = graph->GetCommandState(id, enabled, checked) || known;
    if (known)
        return 1;
    if (!m_controller)
        return 0;
    const CRealTimeController& c = *m_controller;
    *checked = 0;
    *enabled = 1;
    // The states are preset to enabled and unchecked, so a case sets just what differs.
    switch (id) {
    case Setup:
        *enabled = c.CanSetup();
        return 1;
    // The offset from ColumnA is the column number, 0 for A up to 3 for TVOC.
    case ColumnA:
    case ColumnB:
    case ColumnC:
    case ColumnTvoc:
        *checked = c.IsColumnChecked(id - ColumnA);
        return 1;
    case Start:
        *enabled = c.CanStart();
        return 1;
    case Stop:
        *enabled = c.CanStop();
        return 1;
    case Calibrate:
        *enabled = c.CanCalibrate();
        return 1;
    case PidOn:
        *checked = c.IsPidOn();
        return 1;
    case EcdOn:
        *enabled = c.IsEcdPresent();
        *checked = c.IsEcdOn();
        return 1;
    case InstrumentStatus:
        *checked = m_statusShown;
        return 1;
    case Reintegrate:
        *enabled = c.GetGraphView() != "TVOC";
        return 1;
    case IntegrationMethod:
        *enabled = c.CanEditIntMethod();
        return 1;
    case AlarmDial:
    case WhatsThis:
        return 1;
    case Print:
        *enabled = c.GetGraphView() != "TVOC";
        return 1;
    case LabelNone:
    case LabelNumbers:
    case LabelNames:
    case LabelNumbersAndNames: {
        // The last chromatogram decides the check mark. The emptiness test has to come first,
        // since back() on an empty vector is undefined.
        const std::vector<CChromatogram*> shown = m_controller->ShownChromatograms();
        *enabled = !shown.empty();
        *checked = !shown.empty() && shown.back()->GetPeakLabelMode() == id - LabelNone;
        return 1;
    }
    default:
        return 0;
    }
}

// Offers the command to the shown graphs and then to the page's own list. Returns 0 for an unknown
// command.
int CRealTimeView::OnCommand(int id)
{
    using namespace InstrumentCommand;
    // Every graph shown takes the graph's own commands.
    int handled = 0;
    for (GraphWindow* graph : ShownGraphs())
        handled = graph->OnCommand(id);
    if (handled)
        return 1;
    if (!m_controller)
        return 0;
    CRealTimeController& c = *m_controller;
    switch (id) {
    case Setup:
        c.OnSetup();
        return 1;
    case ColumnA:
    case ColumnB:
    case ColumnC:
    case ColumnTvoc:
        c.OnColumn(id - ColumnA);
        return 1;
    case Start:
        c.OnStart();
        return 1;
    case Stop:
        c.OnStop();
        return 1;
    case Calibrate:
        c.OnCalibrate();
        return 1;
    case PidOn:
        c.OnTogglePid();
        return 1;
    case EcdOn:
        c.OnToggleEcd();
        return 1;
    case InstrumentStatus:
        ShowStatusPanel(!m_statusShown);
        return 1;
    case Reintegrate:
        ReintegrateShown();
        return 1;
    case IntegrationMethod:
        EditIntMethod();
        return 1;
    case AlarmDial:
        CAlarmDialDlg::Edit(*m_doc, this);
        return 1;
    case WhatsThis:
        HelpTopicCommand::ShowHelpTopic(QString::fromLatin1(kHelpTopics[0]));
        return 1;
    case Print: {
        const std::vector<CChromatogram*> shown = m_controller->ShownChromatograms();
        // The copy is needed because a vector of pointers does not convert to a vector of pointers
        // to const.
        m_printer->Print(std::vector<const CChromatogram*>(shown.begin(), shown.end()));
        return 1;
    }
    case LabelNone:
    case LabelNumbers:
    case LabelNames:
    case LabelNumbersAndNames:
        SetLabelMode(id - LabelNone);
        return 1;
    default:
        return 0;
    }
}

// Applies the mode to each chromatogram shown; the mode is the command's offset from LabelNone.
void CRealTimeView::SetLabelMode(int mode)
{
    for (CChromatogram* chrom : m_controller->ShownChromatograms())
        chrom->SetPeakLabelMode(static_cast<LABELMODE>(mode));
    m_pidGraph->Update();
    m_ecdGraph->Update();
}

// Works through the shown analyses under one busy scope, then repaints and rebuilds the results
// once, after the last one has its new peaks.
void CRealTimeView::ReintegrateShown()
{
    BusyScope busy;
    for (CChromatogram* chrom : m_controller->ShownChromatograms())
        ReintegrateOne(*chrom);
    m_pidGraph->Update();
    m_ecdGraph->Update();
    m_controller->RebuildResults();
}

// Integrates and identifies one analysis in place. If CheckAnalysis refuses it, the analysis keeps
// its old peaks. Repainting and rebuilding the results are left to the caller.
void CRealTimeView::ReintegrateOne(CChromatogram& chrom)
{
    if (!m_doc->CheckAnalysis(chrom, 0))
        return;
    Integrate(chrom);
    // Identified with the library of the analysis's own detector and column.
    const CGravikDoc::Selection selection = m_doc->GetSelection();
    // Identify takes no detector or column here, so the document's selection is switched for the
    // call. Detector 1 is the PID and other values count as the ECD.
    m_doc->SetDetector(chrom.GetDetector() == 1 ? CGravikDoc::kDetectorPID : CGravikDoc::kDetectorECD);
    m_doc->SetColumn(chrom.GetColumn());
    m_doc->Identify(chrom);
    // Puts back the selection saved above, so reintegrating an analysis from another column does
    // not change the one currently chosen.
    m_doc->RestoreSelection(selection);
}

void CRealTimeView::EditIntMethod()
{
    const std::vector<CChromatogram*> shown = m_controller->ShownChromatograms();
    // The method belongs to a single analysis, so the command does nothing unless exactly one is
    // shown; front() below depends on that too.
    if (!m_controller->CanEditIntMethod() || shown.size() != 1)
        return;
    CChromatogram& chrom = *shown.front();
    CIntMethod method;
    chrom.GetIntMethod(&method);
    // The dialog edits a copy, so cancelling leaves the chromatogram's method and peaks as they
    // were.
    if (!CIntMethodDlg::Edit(m_controller->GetIntMethodName(), method, this))
        return;
    chrom.SetIntMethod(method);
    {
        // The busy scope opens after the dialog has closed, so it covers the integration and not
        // the user's typing.
        BusyScope busy;
        ReintegrateOne(chrom);
    }
    m_pidGraph->Update();
    m_ecdGraph->Update();
    m_controller->RebuildResults();
}

// Closing the panel merely hides it, so the same window is reused. Showing it again reopens its
// model through showEvent.
CRemotePanelDlg* CRealTimeView::ShowRemotePanel()
{
    if (!m_remotePanel)
        m_remotePanel = new CRemotePanelDlg(*m_link, nullptr);
    m_remotePanel->show();
    m_remotePanel->raise();
    return m_remotePanel;
}

void CRealTimeView::ShowPictureMenu(int region, const QPoint& globalPos)
{
    using namespace InstrumentCommand;
    QMenu menu(this);
    // Takes the state from GetCommandState and acts through OnCommand, so these entries behave
    // like those of the Analyzer menu.
    auto add = [&](const char* text, int id) {
        QAction* action = menu.addAction(QString::fromLatin1(text));
        int enabled = 1;
        int checked = 0;
        GetCommandState(id, &enabled, &checked);
        action->setCheckable(true);
        action->setChecked(checked != 0);
        action->setEnabled(enabled != 0);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    int topic = 0;
    if (region == InstrumentPicture::PidRegion) {
        add("PID On", PidOn);
        topic = 1;
    } else if (region == InstrumentPicture::EcdRegion && m_controller->IsEcdPresent()) {
        // Without an ECD this region falls through to the last branch, and no menu appears.
        add("ECD On", EcdOn);
        topic = 2;
    } else if (region == InstrumentPicture::ColumnRegion) {
        add("Column &A", ColumnA);
        add("Column &B", ColumnB);
        add("Column &C", ColumnC);
        add("&TVOC", ColumnTvoc);
        topic = 3;
    } else {
        return;
    }
    HelpTopicCommand::AddTopicAction(&menu,
        region == InstrumentPicture::ColumnRegion ? QStringLiteral("&What's this?") : QStringLiteral("&What's This?"),
        QString::fromLatin1(kHelpTopics[topic]));
    // Blocks until the menu closes, so the menu can live on the stack.
    menu.exec(globalPos);
}
