// The program's document. Until the assay document is part of the program a
// plain stand-in keeps the main window working: it follows the active page,
// takes its title from it, keeps the recent-file list, and offers no file
// command.

#include "CreateDocument.h"

#include "GravikApp.h"

namespace {

class CPlainDocument : public IFrameDocument
{
public:
    explicit CPlainDocument(CRecentFileList& recent)
        : m_recent(recent)
    { }

    void SetActivePage(IDocumentPage* page) override
    {
        m_page = page;
        m_title = page ? page->GetPageTitle() : CString();
    }
    IDocumentPage* GetActivePage() const override { return m_page; }
    CString GetTitle() const override { return m_title; }

    int OpenDocumentFile(const CString& path) override
    {
        m_recent.Add(path);
        if (m_page) {
            m_page->CommitPage();
            m_title = m_page->GetPageTitle();
            m_page->RefreshPage();
        }
        return 0;
    }
    void OnFileNew() override { }
    void OnFileOpen() override { }
    void OnFileSave() override { }
    void OnFileSaveAs() override { }
    bool IsCommandEnabled(Command) const override { return false; }
    std::vector<CString> GetRecentFiles() const override { return m_recent.GetFiles(); }
    bool CanCloseFrame() override { return true; }

private:
    CRecentFileList& m_recent;
    IDocumentPage* m_page = nullptr;
    CString m_title;
};

} // namespace

std::unique_ptr<IFrameDocument> CreateDocument(CGravikApp& app)
{
    return std::make_unique<CPlainDocument>(app.GetRecentFileList());
}
