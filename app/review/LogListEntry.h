#pragma once
// LogListEntry: the one-line summary of a stored analysis (".PID", ".ECD") or
// TVOC reading (".VOC") in a review listing. The file is read the first time a
// cell text is asked for; until then only the path is known.

#include "data/Peak.h"
#include "data/QuelTime.h"
#include "quelio/CString.h"

struct LogListEntry
{
    // Status values besides the channel names 0 to 3.
    static constexpr unsigned char kStatusSample = 0;
    static constexpr unsigned char kStatusAlarm = 3;
    static constexpr unsigned char kStatusOther = 4; // a channel with no name, shown "???"
    static constexpr unsigned char kStatusNotAnalysis = 0xFD; // opened, but not an analysis or TVOC record
    static constexpr unsigned char kStatusUnreadable = 0xFE; // could not be opened
    static constexpr unsigned char kStatusUnread = 0xFF;

    static constexpr int kColumnCount = 10;
    static constexpr int kListBufferSize = 256; // longer cell texts are not handed to the list

    LogListEntry();
    explicit LogListEntry(const CString& filePath);
    // An unread entry whose time is now (a listing asks the clock once).
    LogListEntry(const CString& filePath, const CQuelTime& now);

    // Reads the file when it has not been read yet. A file that cannot be
    // opened is reported ("Could not open file: %s!") when report is true; a
    // file that is not a complete record of its kind is marked as such.
    void Read(bool report = true);
    bool IsRead() const { return status != kStatusUnread; }
    bool IsBad() const { return status == kStatusUnreadable || status == kStatusNotAnalysis; }
    bool IsVOC() const;

    // The text of list column 0 to 9, reading the file first if needed.
    CString GetColumnText(int column, bool report = true);
    // The header texts as stored (trailing blanks kept).
    static const char* HeaderText(int column);

    CString path;
    CString assay; // "TVOC" for a TVOC reading
    CString instrument;
    CString tag; // TVOC: concentration text and " PPM"
    CString readingTag; // TVOC: the reading's own tag (the log report shows it)
    CQuelTime time; // acquisition time, local
    unsigned char column = 0; // 0-2 = A-C, 3 = TVOC
    unsigned char detector = 1; // 1 PID, anything else ECD
    unsigned char peaks = 0; // peak count, kept in one byte
    unsigned char status = kStatusUnread;
    CPeak alarmPeak; // the peak that raised the ALARM status
    int selected = 0; // mirrors the compound page's file selection
};

// The part of a path after its last "\" or "/".
CString ReviewFileName(const CString& path);
// True when path ends in ext (".VOC" ...) without regard to case.
bool ReviewHasExtension(const CString& path, const char* ext);
// The cell text rules shared by the review lists.
CString ReviewDateText(const CQuelTime& time); // "%b %d, %y" by "%10s"
CString ReviewTimeText(const CQuelTime& time); // "%H:%M" by "%5s"
