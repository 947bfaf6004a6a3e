#pragma once
// The program as Orvsys puts it together (application object, Qt shell,
// document with its inter-application server, the four pages, the Convert
// commands and the Qt UI services), on the test's X display, connected to
// the instrument simulator on a pseudo-terminal, with the help window. Settings, data directory
// and runtime directory are private to the test. Questions are answered
// through the ModalAnswerer by key presses and clicks on the real boxes.

#include "ModalAnswerer.h"
#include "TempDir.h"

#include "document/FileConverter.h"
#include "document/GravikDoc.h"
#include "document/server/InterAppExchangeClient.h"
#include "help/HelpService.h"
#include "help/HelpViewer.h"
#include "link/startup/GravikApp.h"
#include "peregrix-sim/PeregrixSim.h"
#include "shell/MainFrame.h"
#include "shell/QtAppShell.h"
#include "shell/QtUiServices.h"

#include <QAbstractItemView>
#include <QAction>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class CRealTimeController;

struct ProgramOptions
{
    bool simulator = true; // false: the port named below, which does not exist
    CSimOptions sim = FastSim();
    std::vector<std::string> arguments; // more of the command line
    static CSimOptions FastSim()
    {
        CSimOptions o;
        o.speed = 20;
        o.statusIntervalMs = 200;
        o.verbose = true;
        return o;
    }
};

class ProgramOnDisplay : public ::testing::Test
{
public:
    ProgramOnDisplay();
    ~ProgramOnDisplay() override;
    void TearDown() override;

    // Starts the program; with the simulator, waits until the instrument page
    // is connected.
    void Start(const ProgramOptions& options = {});
    // The normal end: the main window goes, the settings are written.
    void End();

    CMainFrame* Frame() const { return shell->GetMainFrame(); }
    CGravikDoc& Doc() const;
    CRealTimeController& Instrument() const;
    // Makes tab current by a click on its tab, as a user does.
    void ShowTab(int tab);
    template<class T> T* Child(const char* name) const
    {
        T* child = Frame()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // A menu command, as the menu item or its shortcut gives it.
    void Command(int id);
    // A mouse click on the push button of that object name.
    void Click(const char* button);
    // A mouse click on the item of a tree or a row of a list.
    void ClickTreeItem(const char* tree, const QString& text);
    void ClickListRow(QAbstractItemView* list, int row);
    // The commands the simulated instrument received, as "command 0x.. control 0x.. value n".
    std::vector<std::string> SimCommands() const;
    bool SimReceived(const std::string& command) const;
    // Runs the event loop for ms.
    static void Run(int ms);
    static bool WaitUntil(const std::function<bool()>& done, int ms = 30000);

    // A copy of the example assay that names itself by its path, as an
    // assay saved on this machine does (saving goes to the stored name).
    std::string AssayCopy(const char* name);
    // The example assay, opened as a user opens a file (assayPath).
    void OpenAssay();
    // The same, changed in a way that shows in its file once saved.
    void OpenModifiedAssay();
    bool SavedModified() const;
    bool FileHolds(const std::string& path, const std::string& text) const;
    // A copy of an example file in the test's folder.
    std::string Example(const std::string& name, const std::string& as = std::string()) const;

    TempDir home;
    std::string dataDir;
    std::string reviewDir; // the directory the review pages list
    std::string assayPath;
    ModalAnswerer answer;
    std::unique_ptr<CPeregrixSim> sim;
    std::vector<std::string> simEvents;
    std::unique_ptr<CGravikApp> app;
    std::unique_ptr<CQtAppShell> shell;

private:
    QtUiServices m_ui;
    IUiServices* m_previousUi = nullptr;
    CInterAppExchangeClient m_linkway;
    CFileConverter m_converter { &m_linkway };
    CHelpService m_help;
    bool m_started = false;
};
