#pragma once
// IAppShell: the windows the application object opens at start-up and for
// its commands. The program's implementation draws them with Qt widgets;
// tests script them. The application object itself holds no widget.

#include "data/CString.h"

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
    // selected on opening. Returns 1 on OK with selection set to the chosen
    // entry (-1 when none is selected), 0 on Cancel.
    virtual int RunComSetup(const std::vector<CString>& entries, int& selection) = 0;
    // The modal About box.
    virtual void ShowAbout() = 0;
};
