// The pages of the tabbed view. Until a page's own class is part of the
// program its tab holds a plain page with the page's template and title.

#include "CreatePages.h"

#include "link/instrument/RealTimeView.h"
#include "shell/QuelFormView.h"
#include "shell/ShellCommands.h"

CQuelFormView* CreatePage(int tab)
{
    if (tab < 0 || tab >= static_cast<int>(kPages.size()))
        return nullptr;
    const PageInfo& info = kPages[static_cast<size_t>(tab)];
    if (info.kind == PageKindInstrument)
        return new CRealTimeView;
    auto* page = new CQuelFormView(info.templateId);
    page->SetPageTitle(info.caption);
    return page;
}
