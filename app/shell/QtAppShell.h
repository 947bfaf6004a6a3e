#pragma once
// CQtAppShell: the application object's windows drawn with Qt: the splash,
// the document with its main frame and tabbed view, the Com Setup dialog, the
// Dial Out dialog (through its runner) and the About box. Owns the document and the frame; the frame goes first (its
// pages write their settings as they are destroyed), then the document.

#include "link/startup/AppShell.h"
#include "shell/GravikView.h"
#include "shell/SplashWnd.h"

#include <QPointer>

#include <functional>
#include <memory>

class CGravikApp;
class CMainFrame;
class QWidget;

class CQtAppShell : public IAppShell
{
public:
    using DocumentFactory = std::function<std::unique_ptr<IFrameDocument>()>;

    CQtAppShell(CGravikApp& app, DocumentFactory documents, CGravikView::PageFactory pages = {});
    ~CQtAppShell() override;

    void ShowSplash() override;
    IFrameDocument* CreateMainWindow() override;
    int RunComSetup(const std::vector<CString>& entries, int selection, CString& port) override;
    void ShowAbout() override;
    int RunDialOut(CString& number) override;
    void ShowLinkStatus(const CString& text) override;

    CMainFrame* GetMainFrame() const { return m_frame.get(); }
    IFrameDocument* GetDocument() const { return m_document.get(); }
    CSplashWnd* GetSplash() const { return m_splash; }
    // The frame, then the document.
    void DestroyMainWindow();
    // Whether CreateMainWindow shows the frame (off for pictures and tests).
    void SetShowFrame(bool show) { m_showFrame = show; }
    // Draws the "Dial Out" dialog (it lives with the instrument link); 1 when
    // left with "Close", number then holding the one typed.
    using DialOutRunner = std::function<int(QWidget* parent, CString& number)>;
    void SetDialOutRunner(DialOutRunner runner) { m_dialOut = std::move(runner); }

private:
    CGravikApp& m_app;
    DocumentFactory m_documents;
    CGravikView::PageFactory m_pages;
    std::unique_ptr<IFrameDocument> m_document;
    std::unique_ptr<CMainFrame> m_frame;
    QPointer<CSplashWnd> m_splash;
    bool m_showFrame = true;
    DialOutRunner m_dialOut;
};
