#pragma once
// CMainFrame: the main window. Menus (File, View, the pages' menus,
// Communications, Help), a status bar with the message pane and the caps-,
// num- and scroll-lock indicators, no tool bar; the tabbed view fills it.
// Files dropped on it are opened through the document.
//
// Command routing: every command (menu item or shortcut) goes to the active
// page first (which offers it to its graph), then to the handler the command
// was added with; its availability is asked the same way whenever a menu is
// shown and again when the command arrives. A command no one handles is
// disabled.

#include "shell/CommandMenus.h"
#include "shell/GravikView.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <vector>

class QLabel;
class QMenu;
class QTimer;
class CQuelFormView;
class IFrameDocument;

class CMainFrame : public QMainWindow, public ICommandMenus
{
    Q_OBJECT
public:
    static constexpr const char* kAppTitle = "Orvane";
    static constexpr const char* kIdleMessage = "Ready";

    explicit CMainFrame(IFrameDocument* document, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CGravikView* GetView() const { return m_view; }
    IFrameDocument* GetDocument() const { return m_document; }
    // The page the commands go to (the view's current page).
    CQuelFormView* GetActivePage() const { return m_activePage; }

    // The view's initial update (pages, document's active page, frame fitted
    // to the screen), then the frame is shown unless show is false.
    void InitialUpdateFrame(bool show = true);

    // Routes command id; 1 when it was carried out.
    int OnCommand(int id);
    // 1 when someone handles id; enabled and checked are set.
    int GetCommandState(int id, int* enabled, int* checked) const;
    using CommandHandler = std::function<void()>;
    using CommandState = std::function<void(int* enabled, int* checked)>;
    // A command carried out by the frame (or the application) when the
    // active page does not take it; without state it is always enabled.
    QAction* AddCommand(const CString& menu, int id, const CString& text, const CString& prompt,
        const QKeySequence& shortcut, CommandHandler handler, CommandState state = CommandState());
    QAction* AddFrameCommand(
        const CString& menu, int id, const CString& text, const CString& prompt, CommandHandler handler) override;
    QAction* AddCommand(const CString& menu, int id, const CString& text, const CString& prompt = CString(),
        const QKeySequence& shortcut = QKeySequence()) override;
    void AddSeparator(const CString& menu) override;
    // The menu of that title, made when missing.
    QMenu* GetMenu(const CString& title);
    QAction* FindCommand(int id) const;
    // Sets the enabled and checked states of menu's items (and the graph
    // items' visibility in the View menu) as the menu is about to show.
    void UpdateMenu(QMenu* menu);

    // How a recent file or a dropped file is opened; default: the document's OpenDocumentFile.
    void SetOpenFileHandler(std::function<int(const CString&)> open) { m_openFile = std::move(open); }
    int OpenFile(const CString& path);

    // The caption: the document's title and the program's, "Title - Orvane".
    void UpdateFrameTitle();
    // The four panes' texts: message, "CAP", "NUM", "SCRL" (empty while off).
    QString GetPaneText(int pane) const;
    // The message pane's text while no command prompt shows (the state of the
    // link); empty gives "Ready".
    void SetIdleMessage(const QString& text);
    void UpdateIndicators();

signals:
    // The frame accepted a close: the program ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Command
    {
        CommandHandler handler;
        CommandState state;
    };

    void BuildMenus();
    void BuildStatusBar();
    QAction* NewAction(
        QMenu* menu, QAction* before, int id, const CString& text, const CString& prompt, const QKeySequence& shortcut);
    void UpdateRecentFiles();
    void UpdateActions(QMenu* menu);
    void EnableAll(QMenu* menu);

    IFrameDocument* m_document; // not owned
    CGravikView* m_view;
    CQuelFormView* m_activePage = nullptr;
    std::map<int, Command> m_commands;
    std::map<int, QAction*> m_actions;
    std::vector<std::pair<CString, QMenu*>> m_menus;
    QAction* m_fileCommandsEnd = nullptr; // page File commands go before it
    std::vector<QAction*> m_recentActions;
    std::vector<QAction*> m_graphActions; // shown while the active page has a graph
    QLabel* m_messagePane = nullptr;
    QLabel* m_indicators[3] = {};
    QTimer* m_titleTimer = nullptr;
    std::function<int(const CString&)> m_openFile;
    bool m_fitAfterShow = true;
};
