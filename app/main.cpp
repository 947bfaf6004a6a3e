// Orvsys: the Orvane program.

#include "ConvertCommands.h"
#include "CreateDocument.h"
#include "CreatePages.h"
#include "LogRouting.h"
#include "ProgramNotifications.h"
#include "data/QuelMessage.h"
#include "document/FileConverter.h"
#include "document/server/InterAppExchangeClient.h"
#include "help/HelpGuide.h"
#include "help/HelpService.h"
#include "help/HelpViewer.h"
#include "link/instrument/AfxModemControl.h"
#include "link/instrument/DialOutDlg.h"
#include "link/startup/AppCommandLine.h"
#include "link/startup/GravikApp.h"
#include "pictures/Screenshots.h"
#include "quelio/Link.h"
#include "quelio/QuelIOSerial.h"
#include "shell/MainFrame.h"
#include "shell/ProgramEnd.h"
#include "shell/QtAppShell.h"
#include "shell/QtUiServices.h"

#include "link/startup/SettingsStore.h"

#include <QApplication>
#include <QStatusBar>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Messages while pictures are taken go to standard error instead of a box
// that nobody can answer.
class CStderrUiServices : public QtUiServices
{
public:
    int Ask(const CString& text, const CString&, int buttons, int) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        return buttons == YesNo || buttons == YesNoCancel ? IdNo : IdCancel;
    }
    void Show(const CString& text, const CString&, int) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void ShowDetail(const CString& text, const CString& detail, const CString& caption, int icon) override
    {
        if (detail.IsEmpty())
            Show(text, caption, icon);
        else
            std::fprintf(stderr, "%s (%s)\n", text.c_str(), detail.c_str());
    }
    CString ChooseOpenFile(const CString&, const CString&, const CString&) override { return CString(); }
    CString ChooseSaveFile(const CString&, const CString&, const CString&) override { return CString(); }
};

std::vector<std::string> Arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

} // namespace

int main(int argc, char** argv)
{
    // --help needs no display; pictures are drawn off screen.
    const CAppCommandLine early = CAppCommandLine::Parse(Arguments(argc, argv));
    const CString program = argc > 0 ? argv[0] : "Orvsys";
    if (early.m_help) {
        std::fputs(CAppCommandLine::Usage(program).c_str(), stdout);
        return 0;
    }
    if (!early.m_screenshotDir.IsEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    const CLogRouting logRouting;
    // Formats such as "%6.1f" must never print decimal commas.
    std::setlocale(LC_NUMERIC, "C");

    // Qt has taken its own options (-platform ...) out of argv.
    const CAppCommandLine commandLine = CAppCommandLine::Parse(Arguments(argc, argv));
    if (!commandLine.m_error.IsEmpty()) {
        std::fprintf(stderr, "%s: %s\n\n%s", program.c_str(), commandLine.m_error.c_str(),
            CAppCommandLine::Usage(program).c_str());
        return 2;
    }
    if (commandLine.m_guide) {
        // The guide alone, as the desktop's "Orvane Help" entry opens it.
        CHelpViewer viewer;
        const QString topic = QString::fromLocal8Bit(commandLine.m_guideTopic.c_str());
        if (!topic.isEmpty() && !HelpGuide::FindTopic(topic))
            std::fprintf(stderr, "%s: no help topic \"%s\"; showing the contents\n", program.c_str(),
                commandLine.m_guideTopic.c_str());
        viewer.show();
        viewer.OpenTopic(topic.isEmpty() || !HelpGuide::FindTopic(topic) ? QStringLiteral("Contents") : topic);
        return application.exec();
    }
    const bool pictures = !commandLine.m_screenshotDir.IsEmpty();
    if (!commandLine.m_traceFile.IsEmpty()) {
        CString error;
        if (!AfxGetLink().SetTraceFile(QString::fromLocal8Bit(commandLine.m_traceFile.c_str()), error)) {
            std::fprintf(stderr, "%s: cannot write the link trace %s: %s\n", program.c_str(),
                commandLine.m_traceFile.c_str(), error.c_str());
            return 2;
        }
    }

    // Pictures are taken with the default settings in a store of their own,
    // so that they come out the same on every machine and the user's settings
    // stay as they were, whatever the pages would write.
    QTemporaryDir pictureSettings;
    if (pictures && pictureSettings.isValid())
        CSettingsStore::SetConfigRoots(
            (pictureSettings.path() + "/user").toStdString(), (pictureSettings.path() + "/system").toStdString());

    QtUiServices screenServices;
    CStderrUiServices pictureServices;
    SetUiServices(pictures ? &pictureServices : &screenServices);
    QuelSetMessageHook([](const CString& text) {
        UiServices().ShowDetail(text, QuelMessageDetail(), CString(), IUiServices::NoIcon);
    });

    int result = 0;
    {
        // Convert From reads Lindquay raw files through Linkway.
        CInterAppExchangeClient linkway;
        CFileConverter converter(&linkway);
        CHelpService help;
        CGravikApp app;
        app.SetOpenLinkAtStart(!pictures);
        CQtAppShell shell(
            app, [&app, pictures]() { return CreateDocument(app, !pictures); }, CreatePage);
        shell.SetDialOutRunner([](QWidget* parent, CString& number) {
            CAfxModemControl modem;
            return CDialOutDlg::Run(modem, number, parent);
        });
        // A logout or a service stop ends the program without questions, also
        // while a start-up message box is open.
        if (!pictures)
            ProgramEnd::RequestOnSignals();
        if (!app.InitInstance(commandLine, shell)) {
            // As after a normal run, the settings are written back.
            if (!pictures)
                app.ExitInstance();
            result = 1;
        } else if (pictures) {
            AddConvertCommands(*shell.GetMainFrame(), converter);
            // Nothing is written: the settings stay as they were.
            result = SaveScreenshots(shell, commandLine.m_screenshotDir);
            shell.DestroyMainWindow();
        } else {
            AddConvertCommands(*shell.GetMainFrame(), converter);
            CProgramNotifications notifications(app.GetSettingsStore());
            notifications.Attach(*shell.GetMainFrame());
            // Closing the main window ends the program, whatever other windows are open.
            QApplication::setQuitOnLastWindowClosed(false);
            QObject::connect(
                shell.GetMainFrame(), &CMainFrame::Closed, &application, [] { QCoreApplication::exit(0); });
            CString reason;
            if (!app.GetSettingsStore().CanWrite(&reason))
                shell.GetMainFrame()->statusBar()->showMessage(
                    QString::fromUtf8("Settings cannot be saved: ") + QString::fromUtf8(reason.c_str()));
            // An end requested during start-up ends the program here.
            if (!ProgramEnd::IsRequested())
                result = application.exec();
            shell.DestroyMainWindow();
            app.ExitInstance();
        }
    }
    // A settings write that failed is not silent.
    if (const CString failure = CSettingsStore::GetWriteFailure(); !failure.IsEmpty()) {
        std::fprintf(stderr, "%s: settings were not saved: %s\n", program.c_str(), failure.c_str());
        if (result == 0)
            result = 1;
    }
    QuelSetMessageHook({});
    SetUiServices(nullptr);
    return result;
}
