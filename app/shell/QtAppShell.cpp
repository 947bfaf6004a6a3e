/*
 * Connects the application object to its Qt windows. CreateMainWindow makes the document, hands it
 * to the application, builds the frame on it and adds the commands that call back into the
 * application; DestroyMainWindow undoes this in reverse. The dialogs take the frame as parent,
 * which is null while there is no main window.
 */
#include "shell/QtAppShell.h"

#include "link/startup/GravikApp.h"
#include "services/FrameDocument.h"
#include "shell/AboutDlg.h"
#include "shell/ComSetupDlg.h"
#include "shell/MainFrame.h"
#include "shell/ShellCommands.h"
#include "shell/SplashWnd.h"

CQtAppShell::CQtAppShell(CGravikApp& app, DocumentFactory documents, CGravikView::PageFactory pages)
    : m_app(app)
    , m_documents(std::move(documents))
    , m_pages(std::move(pages))
{ }

CQtAppShell::~CQtAppShell()
{
    DestroyMainWindow();
    // The pointer is null by itself if the splash was already deleted, and deleting null does
    // nothing.
    delete m_splash.data();
}

void CQtAppShell::ShowSplash()
{
    m_splash = CSplashWnd::ShowSplashScreen();
}

IFrameDocument* CQtAppShell::CreateMainWindow()
{
    // Null tells the caller that no document could be made; no frame exists then.
    if (!m_documents)
        return nullptr;
    m_document = m_documents();
    if (!m_document)
        return nullptr;
    m_app.SetDocument(m_document.get());
    m_frame = std::make_unique<CMainFrame>(m_document.get());
    if (m_pages)
        m_frame->GetView()->SetPageFactory(m_pages);
    m_frame->SetOpenFileHandler([this](const CString& path) { return m_app.OpenDocumentFile(path); });

    using namespace ShellCommand;
    CMainFrame& frame = *m_frame;
    frame.AddCommand(ShellMenu::Communications, ComSetup, "&Setup...", "Chooses the serial port of the instrument",
        QKeySequence(), [this]() { m_app.OnComSetup(); });
    frame.AddCommand(ShellMenu::Communications, DialOut, "&Dial Out...", "Dials the instrument's modem", QKeySequence(),
        [this]() { m_app.OnDialOut(); });
    frame.AddCommand(ShellMenu::Communications, HangUp, "&Hang Up", "Hangs up the modem", QKeySequence(),
        [this]() { m_app.OnHangUp(); });
    frame.AddCommand(ShellMenu::Help, AppAbout, "&About Orvane...", "Shows the program's version", QKeySequence(),
        [this]() { m_app.OnAppAbout(); });

    // Comes last because the pages are made here: the page factory must already be set.
    frame.InitialUpdateFrame(m_showFrame);
    return m_document.get();
}

int CQtAppShell::RunComSetup(const std::vector<CString>& entries, int selection, CString& port)
{
    CComSetupDlg dialog(m_frame.get());
    dialog.SetEntries(entries, selection);
    // On Cancel port keeps the caller's value.
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    port = dialog.GetPort();
    return 1;
}

void CQtAppShell::ShowLinkStatus(const CString& text)
{
    // A status that arrives before the frame is made or after it is gone is dropped.
    if (m_frame)
        m_frame->SetIdleMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

int CQtAppShell::RunDialOut(CString& number)
{
    // Without a runner the answer is 0, as for a cancelled dialog, and number is untouched.
    return m_dialOut ? m_dialOut(m_frame.get(), number) : 0;
}

void CQtAppShell::ShowAbout()
{
    CAboutDlg dialog(m_frame.get());
    dialog.exec();
}

void CQtAppShell::DestroyMainWindow()
{
    // The frame and its pages hold plain pointers to the document, so they must go while it still
    // exists.
    m_frame.reset();
    // The application may have been given another document since; only a pointer to this one is
    // cleared, before it dangles.
    if (m_document && m_app.GetDocument() == m_document.get())
        m_app.SetDocument(nullptr);
    m_document.reset();
}
