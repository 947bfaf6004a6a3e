#pragma once
// IDocumentPage: what the document needs of a page of the main window. The
// shell's form pages implement it; the document acts on its active page by
// kind for its file commands and takes its title from the page.

#include "quelio/CString.h"

enum PageKind : int { PageKindAssay = 0, PageKindLog = 1, PageKindInstrument = 2, PageKindCompound = 3 };

class IDocumentPage
{
public:
    virtual ~IDocumentPage() = default;

    virtual int GetPageKind() const = 0;
    // The file the document's Save and Save As act on for this page.
    virtual CString GetPagePath() = 0;
    virtual void SetPagePath(const CString& path) = 0;
    // File-dialog filter, "Name (*.ext)|*.ext||" form.
    virtual CString GetPageFilter() const = 0;
    // The document's title while this page is active.
    virtual CString GetPageTitle() = 0;
    // Accepts pending edits before the page is left or its file saved; 0 refuses.
    virtual int CommitPage() = 0;
    // Shows the document's current state again after a file command.
    virtual void RefreshPage() = 0;
};
