#pragma once
// orvtool: command-line access to stored records, one subcommand per task.
// Adding a command: write its function in its own file, declare it below and
// add one row to the command table in OrvTool.cpp.

#include "quelio/CString.h"

#include <string>
#include <vector>

// Exit codes of every command.
enum OrvExit : int {
    OrvOk = 0, // everything done
    OrvFailed = 1, // a file or record could not be handled; the rest was done
    OrvUsage = 2, // wrong command line; nothing done
};

struct OrvCommand
{
    const char* name;
    const char* arguments; // synopsis after the name, such as "FILE..."
    const char* summary; // one line for --help
    // Gets the arguments after the command name; returns an OrvExit code.
    int (*run)(const std::vector<std::string>& args);
    // More lines for "orvtool COMMAND --help" (what it reads, what it writes);
    // may be null.
    const char* details = nullptr;
};

// The table of commands, in the order --help lists them.
const std::vector<OrvCommand>& OrvCommands();
// Runs the program on its command line; returns the exit code.
int OrvToolMain(int argc, char** argv);

// "orvtool: " and the text on standard error.
void OrvError(const char* format, ...) QUEL_PRINTF(1, 2);
// Text from a record made safe for a terminal: control bytes are written as
// escapes (\r, \n, \t, \xNN); everything else, backslashes included, as it is.
std::string OrvPrintable(const std::string& text);
// A CSV cell (RFC 4180): quoted when it holds a comma, quote or line break;
// the bytes are kept as they are.
std::string OrvCsvCell(const std::string& text);
// A float in its shortest form that reads back to the same value.
std::string OrvFloat(float value);

// Commands.
int OrvReport(const std::vector<std::string>& args);
int OrvIntegrate(const std::vector<std::string>& args);
// The synopsis and --help lines of integrate, from the parameter table.
std::string OrvIntegrateSynopsis();
std::string OrvIntegrateDetails();
int OrvConvert(const std::vector<std::string>& args);
// convert's help: the formats of the format table.
std::string OrvConvertDetails();
int OrvSamples(const std::vector<std::string>& args);
int OrvAssay(const std::vector<std::string>& args);
int OrvIdentify(const std::vector<std::string>& args);
int OrvSendAssay(const std::vector<std::string>& args);
int OrvExportAndi(const std::vector<std::string>& args);
int OrvPeaks(const std::vector<std::string>& args);
int OrvExportGeo(const std::vector<std::string>& args);
// The results store (IndexCommand.cpp, QueryCommand.cpp, ExportEddCommand.cpp).
int OrvIndex(const std::vector<std::string>& args);
int OrvQuery(const std::vector<std::string>& args);
int OrvExportEdd(const std::vector<std::string>& args);
int OrvQc(const std::vector<std::string>& args);
const char* OrvQcDetails(); // the --help lines of qc
int OrvHistory(const std::vector<std::string>& args);
int OrvRestore(const std::vector<std::string>& args);
int OrvVerify(const std::vector<std::string>& args);
// Saves an analysis over path; an existing file is kept as a version first
// and the change recorded in its audit trail (before: the summary of the
// file's content, null to read it). 1 when saved; a failure is reported.
class CChromatogram;
struct CAnalysisSummary;
int OrvSaveAnalysisRecorded(CChromatogram& analysis, const std::string& path, const CAnalysisSummary* before,
    const char* action, const std::string& reason, const std::string& user);
// Takes "--reason TEXT" and "--user NAME" out of args; "" or what is wrong.
std::string OrvTakeWhoAndWhy(std::vector<std::string>& args, std::string& reason, std::string& user);
