#pragma once
// IAppShell: the windows the application object opens at start-up and for
// its commands. The program's implementation draws them with Qt widgets;
// tests script them. The application object itself holds no widget.

#include "quelio/CString.h"

#include <vector>

class IFrameDocument;

class IAppShell
{
public:
    virtual ~IAppShell() = default;

    // The splash window; it closes itself after two seconds.
    virtual void ShowSplash() = 0;
    // Creates the document, the main frame and its tabbed view and shows the
    // frame. Returns the document (owned by the shell), or null when the
    // window cannot be created.
    virtual IFrameDocument* CreateMainWindow() = 0;
    // The modal "Com Setup" dialog over entries, with selection (-1 for none)
    // selected on opening; the user may also type a port name or device path.
    // Returns 1 on OK with port set to the entry chosen or the name typed
    // (empty when there is none), 0 on Cancel.
    virtual int RunComSetup(const std::vector<CString>& entries, int selection, CString& port) = 0;
    // The modal About box.
    virtual void ShowAbout() = 0;
    // The modal "Dial Out" dialog, opened with number. Returns 1 when it was
    // left with "Close", number then holding the one typed; 0 otherwise.
    virtual int RunDialOut(CString& number)
    {
        (void)number;
        return 0;
    }
    // The state of the link in the main window's status bar; empty for none.
    virtual void ShowLinkStatus(const CString& text) { (void)text; }
};
