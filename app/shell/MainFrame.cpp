/*
 * Runs the main window around one CGravikView: menus, status bar, title, dropped files and
 * closing. Menu items and shortcuts carry a command id to OnCommand, which offers it to the active
 * page and then to the handlers in m_commands. GetCommandState follows the same order, so what a
 * menu shows agrees with what a command does. The view must be given the frame as its
 * ICommandMenus before InitialUpdateFrame, because the pages add their commands while they are
 * created.
 */
#include "shell/MainFrame.h"

#include "graph/GraphWindow.h"
#include "help/HelpGuide.h"
#include "help/HelpTopicCommand.h"
#include "qttext/QtText.h"
#include "services/FrameDocument.h"
#include "shell/LockKeys.h"
#include "shell/QuelFormView.h"
#include "shell/ShellCommands.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

using QtText::ToCString;
using QtText::ToQString;

namespace {

// The order is shared with the on array in UpdateIndicators and with m_indicators; change them
// together. The texts also serve as the panes' object names.
constexpr const char* kIndicatorTexts[3] = { "CAP", "NUM", "SCRL" };
constexpr int kTitlePollMs = 500; // the document may change its title outside a command

// Returns 0 for separators and items without a number as data, which UpdateActions and EnableAll
// then leave alone. A real command therefore cannot have the id 0.
int CommandId(const QAction* action)
{
    bool ok = false;
    const int id = action->data().toInt(&ok);
    return ok ? id : 0;
}

} // namespace

CMainFrame::CMainFrame(IFrameDocument* document, QWidget* parent)
    : QMainWindow(parent)
    , m_document(document)
{
    setObjectName(QStringLiteral("MainFrame"));
    setAcceptDrops(true);
    m_openFile = [this](const CString& path) { return m_document ? m_document->OpenDocumentFile(path) : 0; };

    BuildMenus();
    BuildStatusBar();

    m_view = new CGravikView(document, this);
    m_view->SetCommandMenus(this);
    setCentralWidget(m_view);
    // Connected before InitialUpdateFrame runs, so the signal for the first page is received too
    // and m_activePage is set from the start.
    connect(m_view, &CGravikView::ActivePageChanged, this, [this](CQuelFormView* page) {
        m_activePage = page;
        UpdateFrameTitle();
    });

    m_titleTimer = new QTimer(this);
    connect(m_titleTimer, &QTimer::timeout, this, &CMainFrame::UpdateFrameTitle);
    m_titleTimer->start(kTitlePollMs);

    // The filter sits on the application so that keys pressed in any of its windows are seen. It
    // comes after BuildStatusBar because eventFilter writes to the indicator labels.
    qApp->installEventFilter(this);
    UpdateFrameTitle();
    UpdateIndicators();
}

CMainFrame::~CMainFrame()
{
    qApp->removeEventFilter(this);
}

// The pages are created and the frame is sized before it is first shown; showEvent relies on this
// order for its second fit.
void CMainFrame::InitialUpdateFrame(bool show)
{
    m_view->OnInitialUpdate();
    if (show)
        this->show();
}

void CMainFrame::BuildMenus()
{
    using namespace ShellCommand;
    // The order of these calls sets the order in the menu bar. A page's new menu later lands
    // between View and Communications, see GetMenu.
    GetMenu(ShellMenu::File);
    GetMenu(ShellMenu::View);
    GetMenu(ShellMenu::Communications);
    GetMenu(ShellMenu::Help);

    // Makes the handler and state function of a command that the document carries out. Without a
    // document the handler does nothing and the state is disabled. The state function leaves its
    // second argument alone, as these commands have no check mark.
    auto documentCommand = [this](IFrameDocument::Command command, void (IFrameDocument::*run)()) {
        return std::make_pair(
            [this, run]() {
                if (m_document)
                    (m_document->*run)();
            },
            [this, command](int* enabled, int*) { *enabled = m_document && m_document->IsCommandEnabled(command); });
    };
    auto [newRun, newState] = documentCommand(IFrameDocument::CmdFileNew, &IFrameDocument::OnFileNew);
    AddCommand(ShellMenu::File, FileNew, "&New\tCtrl+N", "Starts a new assay", QKeySequence::New, newRun, newState);
    auto [openRun, openState] = documentCommand(IFrameDocument::CmdFileOpen, &IFrameDocument::OnFileOpen);
    AddCommand(ShellMenu::File, FileOpen, "&Open...\tCtrl+O", "Opens a file for the active page", QKeySequence::Open,
        openRun, openState);
    auto [saveRun, saveState] = documentCommand(IFrameDocument::CmdFileSave, &IFrameDocument::OnFileSave);
    AddCommand(ShellMenu::File, FileSave, "&Save\tCtrl+S", "Saves the active page's file", QKeySequence::Save, saveRun,
        saveState);
    auto [saveAsRun, saveAsState] = documentCommand(IFrameDocument::CmdFileSaveAs, &IFrameDocument::OnFileSaveAs);
    AddCommand(ShellMenu::File, FileSaveAs, "Save &As...", "Saves the active page's file under a new name",
        QKeySequence(), saveAsRun, saveAsState);

    QMenu* file = GetMenu(ShellMenu::File);
    // Marks where the document and page commands of the File menu end: from here on, AddCommand
    // and AddSeparator insert in front of this separator.
    m_fileCommandsEnd = file->addSeparator();
    for (int i = 0; i < kRecentFileCount; ++i) {
        const int id = FileMru1 + i;
        QAction* action = AddCommand(
            ShellMenu::File, id, QuelFormat("&%i", i + 1), "Opens this file", QKeySequence(),
            [this, i]() {
                const std::vector<CString> files = m_document ? m_document->GetRecentFiles() : std::vector<CString>();
                if (i < static_cast<int>(files.size()))
                    OpenFile(files[static_cast<size_t>(i)]);
            },
            [this, i](int* enabled, int*) {
                *enabled = m_document && i < static_cast<int>(m_document->GetRecentFiles().size());
            });
        // After the separator, not before it as page commands are.
        file->removeAction(action);
        // removeAction only takes the item out of the menu without deleting it, so the same action
        // can be appended again.
        file->addAction(action);
        m_recentActions.push_back(action);
    }
    file->addSeparator();
    // Made with NewAction because AddCommand would put it above the recent files. Both maps must
    // then be filled by hand: m_commands for the handler, m_actions so that FindCommand knows the
    // id. close() ends in closeEvent, where the document can still refuse.
    QAction* exit = NewAction(file, nullptr, AppExit, "E&xit", "Quits the program; asks to save the assay", {});
    m_commands[AppExit] = { [this]() { close(); }, {} };
    m_actions[AppExit] = exit;

    QMenu* view = GetMenu(ShellMenu::View);
    // isVisibleTo(this) tells whether the bar would be seen with the frame shown, so the answer is
    // also right while the frame itself is hidden.
    QAction* statusBarItem = AddCommand(
        ShellMenu::View, ViewStatusBar, "&Status Bar", "Shows or hides the status bar", QKeySequence(),
        [this]() { statusBar()->setVisible(!statusBar()->isVisibleTo(this)); },
        [this](int* enabled, int* checked) {
            *enabled = 1;
            *checked = statusBar()->isVisibleTo(this) ? 1 : 0;
        });
    // UpdateActions sets a check mark only on checkable items.
    statusBarItem->setCheckable(true);
    // The graph commands, shown while the active page has a graph.
    QAction* graphSeparator = view->addSeparator();
    // Counted after the separator went in, so the items from this index on are those FillMenu
    // appended. Here the status bar item and the separator make 2, and the graph items start at
    // all[2].
    const int before = static_cast<int>(view->actions().size());
    GraphWindow::FillMenu(view, [this](int id) { OnCommand(id); });
    const QList<QAction*> all = view->actions();
    m_graphActions.push_back(graphSeparator);
    for (int i = before; i < all.size(); ++i)
        m_graphActions.push_back(all[i]);
    for (QAction* action : m_graphActions)
        action->setVisible(false);

    // The user guide, opened at the active page's topic.
    AddCommand(ShellMenu::Help, HelpContents, "&Contents\tF1", "Opens the user guide at the help of this page",
        QKeySequence(Qt::Key_F1), [this]() {
            // With no active page the kind passed is -1.
            HelpTopicCommand::ShowHelpTopic(HelpGuide::PageTopic(m_activePage ? m_activePage->GetPageKind() : -1));
        });
    AddSeparator(ShellMenu::Help);
}

// The message pane takes all the spare width. The indicators are permanent widgets, which
// QStatusBar does not cover while it shows a temporary message such as a menu prompt.
void CMainFrame::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    m_messagePane = new QLabel(QString::fromLatin1(kIdleMessage), bar);
    m_messagePane->setObjectName(QStringLiteral("messagePane"));
    bar->addWidget(m_messagePane, 1);
    const QFontMetrics metrics(bar->font());
    for (int i = 0; i < 3; ++i) {
        QLabel* pane = new QLabel(bar);
        pane->setObjectName(QString::fromLatin1(kIndicatorTexts[i]));
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        pane->setAlignment(Qt::AlignCenter);
        // Fixed to the width of the full text, so the pane keeps its size when its lock is off and
        // its text empty.
        pane->setFixedWidth(metrics.horizontalAdvance(QString::fromLatin1(kIndicatorTexts[i])) + 12);
        bar->addPermanentWidget(pane);
        m_indicators[i] = pane;
    }
}

// Finds a menu by its exact title, "&" included, or creates it. A caller thus never gets null, and
// asking for an unknown title adds a menu to the bar.
QMenu* CMainFrame::GetMenu(const CString& title)
{
    for (const auto& [name, menu] : m_menus)
        if (name == title)
            return menu;
    QMenu* menu = new QMenu(ToQString(title), this);
    // Communications and Help stay last: a new menu goes before the first of
    // them that exists, Help at the end.
    auto find = [this](const char* name) -> QAction* {
        for (const auto& [existingName, existing] : m_menus)
            if (existingName == name)
                return existing->menuAction();
        return nullptr;
    };
    // A null before means the end of the bar. With File, View, Communications and Help present, a
    // new title goes before Communications; if that were absent, before Help.
    QAction* before = nullptr;
    if (title != ShellMenu::Help) {
        before = title == ShellMenu::Communications ? nullptr : find(ShellMenu::Communications);
        if (!before)
            before = find(ShellMenu::Help);
    }
    menuBar()->insertMenu(before, menu);
    // States are worked out only as the menu opens. On closing, all its commands are enabled
    // again, since Qt does not fire the shortcut of a disabled action.
    connect(menu, &QMenu::aboutToShow, this, [this, menu]() { UpdateMenu(menu); });
    connect(menu, &QMenu::aboutToHide, this, [this, menu]() { EnableAll(menu); });
    m_menus.emplace_back(title, menu);
    return menu;
}

// Creates the item without recording it in m_actions; that is left to the caller. A null before
// appends it. "&New\tCtrl+N" becomes the label "&New", and Qt draws the shortcut from the key
// sequence.
QAction* CMainFrame::NewAction(
    QMenu* menu, QAction* before, int id, const CString& text, const CString& prompt, const QKeySequence& shortcut)
{
    QString label = ToQString(text);
    // "\t" separates the shortcut's text in a menu text; the shortcut itself is set below.
    if (const qsizetype tab = label.indexOf(QLatin1Char('\t')); tab >= 0)
        label.truncate(tab);
    QAction* action = new QAction(label, menu);
    action->setData(id);
    if (!prompt.IsEmpty())
        action->setStatusTip(ToQString(prompt));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    menu->insertAction(before, action);
    connect(action, &QAction::triggered, this, [this, id]() { OnCommand(id); });
    return action;
}

// Registers an item without a handler, so it works only while the active page answers for its id.
// For an id already present, the menu, text and shortcut passed are ignored.
QAction* CMainFrame::AddCommand(
    const CString& menu, int id, const CString& text, const CString& prompt, const QKeySequence& shortcut)
{
    if (QAction* existing = FindCommand(id))
        return existing;
    QMenu* target = GetMenu(menu);
    QAction* before = menu == ShellMenu::File ? m_fileCommandsEnd : nullptr;
    QAction* action = NewAction(target, before, id, text, prompt, shortcut);
    m_actions[id] = action;
    return action;
}

// For an id already present the old item stays, but its handler and state function are replaced by
// the new ones.
QAction* CMainFrame::AddCommand(const CString& menu, int id, const CString& text, const CString& prompt,
    const QKeySequence& shortcut, CommandHandler handler, CommandState state)
{
    QAction* action = AddCommand(menu, id, text, prompt, shortcut);
    m_commands[id] = { std::move(handler), std::move(state) };
    return action;
}

QAction* CMainFrame::AddFrameCommand(
    const CString& menu, int id, const CString& text, const CString& prompt, CommandHandler handler)
{
    return AddCommand(menu, id, text, prompt, QKeySequence(), std::move(handler));
}

void CMainFrame::AddSeparator(const CString& menu)
{
    QMenu* target = GetMenu(menu);
    if (menu == ShellMenu::File)
        target->insertSeparator(m_fileCommandsEnd);
    else
        target->addSeparator();
}

QAction* CMainFrame::FindCommand(int id) const
{
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

// Returns 1 when the page or the frame knows the command, else 0 with both values cleared. A page
// that answers has the last word: if it says disabled, the frame's own handler is not considered.
int CMainFrame::GetCommandState(int id, int* enabled, int* checked) const
{
    int pageEnabled = 1;
    int pageChecked = 0;
    if (m_activePage && m_activePage->GetCommandState(id, &pageEnabled, &pageChecked)) {
        *enabled = pageEnabled;
        *checked = pageChecked;
        return 1;
    }
    auto it = m_commands.find(id);
    if (it == m_commands.end()) {
        *enabled = 0;
        *checked = 0;
        return 0;
    }
    *enabled = 1;
    *checked = 0;
    // The defaults are set first because a state function may be absent or may write only one of
    // the two values.
    if (it->second.state)
        it->second.state(enabled, checked);
    return 1;
}

// Returns 1 when the page or a handler carried the command out. The state is checked here again
// because with the menus closed every command is enabled, so a shortcut can arrive for one that is
// unavailable at the moment.
int CMainFrame::OnCommand(int id)
{
    if (CQuelFormView::IsDroppingCommands())
        return 0;
    int enabled = 0;
    int checked = 0;
    if (!GetCommandState(id, &enabled, &checked) || !enabled)
        return 0;
    int done = 0;
    if (m_activePage && m_activePage->OnCommand(id)) {
        done = 1;
    } else if (auto it = m_commands.find(id); it != m_commands.end() && it->second.handler) {
        // A copy: the handler may close the frame.
        CommandHandler handler = it->second.handler;
        handler();
        done = 1;
    }
    // A command may have changed the document's title; this shows it without waiting for the
    // timer.
    UpdateFrameTitle();
    return done;
}

// Visibility is settled before UpdateActions sets the enabled states and check marks.
void CMainFrame::UpdateMenu(QMenu* menu)
{
    if (menu == GetMenu(ShellMenu::View)) {
        const bool graph = m_activePage && m_activePage->GetActiveGraph();
        for (QAction* action : m_graphActions)
            action->setVisible(graph);
    }
    if (menu == GetMenu(ShellMenu::File))
        UpdateRecentFiles();
    UpdateActions(menu);
}

void CMainFrame::UpdateActions(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            UpdateActions(action->menu());
            continue;
        }
        const int id = CommandId(action);
        if (!id)
            continue;
        int enabled = 0;
        int checked = 0;
        // Leaves both values 0 for an unknown id, so a page's command is greyed while another page
        // that does not know it is active. setChecked does not emit triggered, so refreshing the
        // mark runs no command.
        GetCommandState(id, &enabled, &checked);
        action->setEnabled(enabled != 0);
        if (action->isCheckable())
            action->setChecked(checked != 0);
    }
}

void CMainFrame::EnableAll(QMenu* menu)
{
    // Shortcuts must reach OnCommand, which asks for the state itself.
    for (QAction* action : menu->actions()) {
        if (action->menu())
            EnableAll(action->menu());
        else if (CommandId(action))
            action->setEnabled(true);
    }
}

// Item i shows file i, the same index its handler uses when chosen. With no files, the first item
// stays visible as "Recent File" and its state function disables it; the others are hidden.
void CMainFrame::UpdateRecentFiles()
{
    const std::vector<CString> files = m_document ? m_document->GetRecentFiles() : std::vector<CString>();
    for (size_t i = 0; i < m_recentActions.size(); ++i) {
        QAction* action = m_recentActions[i];
        if (i < files.size()) {
            QString path = ToQString(files[i]);
            // A single "&" would mark a shortcut letter: the first file "/data/A&B" becomes "&1
            // /data/A&&B" and shows its name in full. The path is filled in last, so a "%1" within
            // it is not replaced.
            path.replace(QLatin1Char('&'), QStringLiteral("&&"));
            action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(path));
            action->setVisible(true);
        } else if (i == 0) {
            action->setText(QStringLiteral("Recent File"));
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
}

// Shared by the recent files and dropped files. Returns 0 when m_openFile is not set.
int CMainFrame::OpenFile(const CString& path)
{
    const int opened = m_openFile ? m_openFile(path) : 0;
    UpdateFrameTitle();
    return opened;
}

// Called by the timer, after commands and on page changes, so it writes the title only if it
// differs. With an empty document title or no document, the caption is kAppTitle alone.
void CMainFrame::UpdateFrameTitle()
{
    const CString title = m_document ? m_document->GetTitle() : CString();
    const QString caption = title.IsEmpty() ? QString::fromLatin1(kAppTitle)
                                            : ToQString(title) + QStringLiteral(" - ") + QString::fromLatin1(kAppTitle);
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

// Pane 0 is the message area, where a temporary message takes precedence over the idle text. Panes
// 1 to 3 are the indicators, so 2 reads m_indicators[1], "NUM" or empty. Any other number gives an
// empty string.
QString CMainFrame::GetPaneText(int pane) const
{
    if (pane == 0)
        return statusBar()->currentMessage().isEmpty() ? m_messagePane->text() : statusBar()->currentMessage();
    return pane >= 1 && pane <= 3 ? m_indicators[pane - 1]->text() : QString();
}

// An empty text brings back kIdleMessage. A temporary message being shown is not disturbed.
void CMainFrame::SetIdleMessage(const QString& text)
{
    m_messagePane->setText(text.isEmpty() ? QString::fromLatin1(kIdleMessage) : text);
}

void CMainFrame::UpdateIndicators()
{
    const LockKeyState state = CLockKeys::Query();
    const bool on[3] = { state.capsLock, state.numLock, state.scrollLock };
    for (int i = 0; i < 3; ++i) {
        const QString text = on[i] ? QString::fromLatin1(kIndicatorTexts[i]) : QString();
        if (m_indicators[i]->text() != text)
            m_indicators[i]->setText(text);
    }
}

// Only watches: the result comes from the base class, so no event is held back here. The key is
// noted before the indicators are refreshed, so they show the new state.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        CLockKeys::NoteKeyPress(static_cast<QKeyEvent*>(event)->key());
        UpdateIndicators();
        break;
    case QEvent::KeyRelease:
    case QEvent::ApplicationActivate:
    // The locks may have been switched while another program had the keyboard, so they are read
    // again on return.
    case QEvent::WindowActivate:
        UpdateIndicators();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Reached from the Exit command as well as from the window's close button. Ignoring the event
// keeps the window open, and Closed is emitted only once the document has agreed.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (m_document && !m_document->CanCloseFrame()) {
        event->ignore();
        return;
    }
    event->accept();
    emit Closed();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) {
        // One local file among the URLs is enough to accept the drag; dropEvent sorts out the
        // rest.
        for (const QUrl& url : event->mimeData()->urls()) {
            if (url.isLocalFile()) {
                event->acceptProposedAction();
                return;
            }
        }
    }
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    activateWindow();
    // Files are opened one after another in the order given, whatever OpenFile returns for each;
    // URLs that are not local are skipped.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            OpenFile(ToCString(QFileInfo(url.toLocalFile()).absoluteFilePath()));
    }
    event->acceptProposedAction();
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Done once, and only after the pages exist. If the frame is shown before that, the flag stays
    // set for a later show.
    if (m_fitAfterShow && m_view->IsInitialised()) {
        // Once the window manager has put its decorations around the frame,
        // fit again so that the whole frame stays within the screen.
        m_fitAfterShow = false;
        // A zero timer runs the fit after the current event has been handled. With the frame as
        // its context, the call is dropped if the frame is destroyed first.
        QTimer::singleShot(0, this, [this]() {
            if (QScreen* s = screen())
                m_view->FitFrame(s->availableGeometry().size());
        });
    }
}
