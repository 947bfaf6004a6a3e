// The pages of the tabbed view. Until a page's own class is part of the
// program its tab holds a plain page with the page's template and title.

#include "CreatePages.h"

#include "review/CompoundView.h"
#include "review/LogView.h"

#include "link/instrument/RealTimeView.h"
#include "link/startup/GravikApp.h"
#include "quelio/AfxInstrumentLink.h"
#include "shell/QuelFormView.h"
#include "shell/ShellCommands.h"

// Assay page.
#include "document/editor/AssayView.h"
#include "quelio/Link.h"
#include "quelio/QuelIOSerial.h"

CQuelFormView* CreatePage(int tab)
{
    if (tab < 0 || tab >= static_cast<int>(kPages.size()))
        return nullptr;
    const PageInfo& info = kPages[static_cast<size_t>(tab)];
    // Assay page: its transfer popup watches the serial link's queue.
    if (info.kind == PageKindAssay) {
        auto* assay = new CAssayView;
        assay->SetTransferLink(
            [] { return AfxGetSendStatus(); }, [] { AfxAbortCommunications(); }, [] { return AfxGetLink().IsOpen(); });
        return assay;
    }

    // The review pages.
    if (info.kind == PageKindLog)
        return new CLogView(info.templateId);
    if (info.kind == PageKindCompound)
        return new CCompoundView(info.templateId);

    // The Instrument page: over the serial link, with the program's settings
    // and data directory.
    if (info.kind == PageKindInstrument) {
        CGravikApp* app = CGravikApp::GetApp();
        auto* page
            = new CRealTimeView(std::make_unique<CAfxInstrumentLink>(), app ? &app->GetSettingsStore() : nullptr);
        if (app)
            page->SetDataDirectory(app->GetDataDirectory());
        return page;
    }
    auto* page = new CQuelFormView(info.templateId);
    page->SetPageTitle(info.caption);
    return page;
}
