#pragma once
// CSetupInstaller: carries out an installation in stages (data directory,
// program files, settings, file types and menu entries). A failing stage
// stops the installation there and says which stage failed and why (the
// system's reason: "Read-only file system", "Permission denied"); what this
// run created (directories, new files) is removed again, files it replaced
// stay replaced. Installing over an earlier installation keeps its
// data directory and the values its settings file holds, unless the choices
// say otherwise explicitly.

#include "SetupChoices.h"
#include "SetupFiles.h"

#include <string>
#include <vector>

class CSetupInstaller
{
public:
    enum Stage { StageNone, StageDataDirectory, StageFiles, StageSettings, StageEntries };
    static constexpr int kErrorFailed = 1024; // a stage failed

    explicit CSetupInstaller(CSetupChoices choices);

    // Reads the values an earlier installation stored in the system settings
    // file into the choices that were not given explicitly. Returns 1 when
    // such a file was found.
    int AdoptExistingSettings();

    // Returns 1 when every stage succeeded.
    int Install();

    const CSetupChoices& GetChoices() const { return m_choices; }
    Stage GetFailedStage() const { return m_failedStage; }
    int GetErrorCode() const { return m_failedStage == StageNone ? 0 : kErrorFailed; }
    const std::string& GetError() const { return m_error; }
    // One line per thing done, for the summary.
    const std::vector<std::string>& GetLog() const { return m_log; }
    std::string GetSettingsFile() const;

    static const char* StageName(Stage stage);

private:
    int CreateDataDirectory();
    int CopyProgramFiles();
    int WriteSettings();
    int CreateEntries();
    int Fail(Stage stage, const std::string& error);

    CSetupChoices m_choices;
    SetupCreated m_created; // removed again when a stage fails
    Stage m_failedStage = StageNone;
    std::string m_error;
    std::vector<std::string> m_log;
};

// path as one argument of a desktop entry's Exec key: quoted and escaped as
// the desktop entry format requires (blanks, quotes, $, % and backslashes).
std::string DesktopExecArgument(const std::string& path);
