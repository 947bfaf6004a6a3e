#pragma once
// ICommandMenus: how a page puts its commands into the main window's menus.
// The menus are built once, when the view creates its pages; every command
// chosen (from a menu or by its shortcut) is offered to the active page first
// (CQuelFormView::OnCommand), so a page's command is available only while
// that page is active, and a command no one handles is shown disabled.

#include "quelio/CString.h"

#include <QKeySequence>

#include <functional>

class QAction;

class ICommandMenus
{
public:
    virtual ~ICommandMenus() = default;

    // Adds command id with its menu text to the menu titled menu (a new menu
    // is put before "&Communications"; File menu commands go before the
    // recent files). prompt is shown in the status bar while the item is
    // highlighted. An id added before keeps its first item, which is returned.
    virtual QAction* AddCommand(const CString& menu, int id, const CString& text, const CString& prompt = CString(),
        const QKeySequence& shortcut = QKeySequence())
        = 0;
    // A command available whichever page is active: the active page may
    // handle it, else handler carries it out.
    virtual QAction* AddFrameCommand(
        const CString& menu, int id, const CString& text, const CString& prompt, std::function<void()> handler)
        = 0;
    virtual void AddSeparator(const CString& menu) = 0;
};
