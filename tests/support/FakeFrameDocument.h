#pragma once
// A document for tests of the main window and the application object: keeps
// the active page and its title, records the files opened and the file
// commands, and answers the availability and close questions from fields.

#include "services/FrameDocument.h"

#include <functional>

#include <string>
#include <vector>

class FakeFrameDocument : public IFrameDocument
{
public:
    void SetActivePage(IDocumentPage* page) override
    {
        activePage = page;
        title = page ? page->GetPageTitle() : CString();
        ++activations;
    }
    IDocumentPage* GetActivePage() const override { return activePage; }
    CString GetTitle() const override { return title; }
    void SetTitleListener(std::function<void(const CString&)> listener) override
    {
        titleListener = std::move(listener);
    }
    int OpenDocumentFile(const CString& path) override
    {
        opened.push_back(path);
        return 1;
    }
    void OnFileNew() override { commands.push_back("New"); }
    void OnFileOpen() override { commands.push_back("Open"); }
    void OnFileSave() override { commands.push_back("Save"); }
    void OnFileSaveAs() override { commands.push_back("SaveAs"); }
    bool IsCommandEnabled(Command command) const override
    {
        // As the document does: New and Open on the assay page, Save anywhere but the log page.
        const int kind = activePage ? activePage->GetPageKind() : -1;
        switch (command) {
        case CmdFileNew:
        case CmdFileOpen:
            return kind == PageKindAssay;
        default:
            return kind != PageKindLog;
        }
    }
    std::vector<CString> GetRecentFiles() const override { return recent; }
    bool CanCloseFrame() override
    {
        ++closeQuestions;
        return canClose;
    }

    IDocumentPage* activePage = nullptr;
    CString title;
    int activations = 0;
    std::vector<CString> opened;
    std::vector<std::string> commands;
    std::vector<CString> recent;
    bool canClose = true;
    int closeQuestions = 0;
    std::function<void(const CString&)> titleListener;
};
