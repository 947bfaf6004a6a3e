#pragma once
// Command ids of the main window's own menus, and the table of the four pages
// of the tabbed view (captions, page kinds, dialog template ids, child ids
// and file filters).

#include "services/DocumentPage.h"

#include <array>

namespace ShellCommand {
// The framework's standard command ids.
constexpr int FileNew = 0xE100;
constexpr int FileOpen = 0xE101;
constexpr int FileSave = 0xE103;
constexpr int FileSaveAs = 0xE104;
// One "&Print..." in the File menu for every page; the active page prints.
constexpr int FilePrint = 0xE107;
constexpr int FileMru1 = 0xE110; // to FileMru1 + kRecentFileCount - 1
constexpr int AppAbout = 0xE140;
constexpr int HelpContents = 0xE143; // the user guide at the active page's topic
constexpr int AppExit = 0xE141;
constexpr int ViewStatusBar = 0xE801;
// The Communications menu.
constexpr int ComSetup = 32771;
constexpr int HangUp = 32772;
constexpr int DialOut = 32773;
} // namespace ShellCommand

// Titles of the main menu's menus. Pages add commands to these by title; a
// menu of another title is put before "&Communications".
namespace ShellMenu {
constexpr const char* File = "&File";
constexpr const char* View = "&View";
constexpr const char* Communications = "&Communications";
constexpr const char* Help = "&Help";
} // namespace ShellMenu

constexpr int kRecentFileCount = 4; // entries of the File menu's recent-file list
constexpr int kTabControlId = 100;
constexpr int kFirstPageChildId = 333; // + tab index

struct PageInfo
{
    unsigned captionId; // string resource of the tab caption
    const char* caption;
    int kind; // PageKind
    int templateId; // dialog template the page is built from
    unsigned filterId; // string resource of the file filter
    const char* filter;
};

inline constexpr std::array<PageInfo, 4> kPages { {
    { 32970, "Assay", PageKindAssay, 130, 32966,
        "Assay  (*.APP,*.APM)|*.app;*.apm|ECD Samples (*.ECD)|*.ecd|PID Samples(*.PID)|*.pid|All Samples "
        "(*.PID,*.ECD)|*.pid;*.ecd||" },
    { 32971, "Instrument", PageKindInstrument, 132, 32967, "Analysis (*.pid,*.ecd)|*.ecd;*.pid||" },
    { 32972, "Log Review", PageKindLog, 131, 32968, "Log Review (*.log)|*.log||" },
    { 32973, "Compound Review", PageKindCompound, 133, 32969, "Compound Review (*.cmp)|*.cmp||" },
} };
