#pragma once
// IFrameDocument: what the main window and its tabbed view need of the one
// document: the active page, the title, the file commands with their
// availability, the recent-file list and the close question.

#include "services/DocumentPage.h"

#include <functional>
#include <vector>

class IFrameDocument
{
public:
    enum Command { CmdFileNew, CmdFileOpen, CmdFileSave, CmdFileSaveAs };

    virtual ~IFrameDocument() = default;

    // The user changed pages: the document remembers the page and takes its title.
    virtual void SetActivePage(IDocumentPage* page) = 0;
    virtual IDocumentPage* GetActivePage() const = 0;
    virtual CString GetTitle() const = 0;
    // Called with the new title whenever the document takes a title.
    virtual void SetTitleListener(std::function<void(const CString& title)> listener) = 0;

    // Opens a file from the Open dialog, the recent-file list, a drop or the
    // command line, according to the active page. 1 when something was opened.
    virtual int OpenDocumentFile(const CString& path) = 0;
    virtual void OnFileNew() = 0;
    virtual void OnFileOpen() = 0;
    virtual void OnFileSave() = 0;
    virtual void OnFileSaveAs() = 0;
    virtual bool IsCommandEnabled(Command command) const = 0;

    // Most recent first, at most four entries.
    virtual std::vector<CString> GetRecentFiles() const = 0;

    // Asked before the main window closes (the unsaved-assay question);
    // false keeps the window open.
    virtual bool CanCloseFrame() = 0;
};
