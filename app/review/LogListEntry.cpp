/*
 * Reads a stored analysis or TVOC reading once and turns its summary into the cell texts of a
 * review list. GetColumnText calls Read first, and Read does its work only while the status is
 * still unread. The status byte therefore serves two purposes: it records whether and how reading
 * ended, and for a good file it selects the text of the status column. The free functions hold the
 * file name, extension, date and time rules that the cells use.
 */
#include "review/LogListEntry.h"

#include "data/Chromatogram.h"
#include "data/VOCAnalysis.h"
#include "quelio/ArchiveFile.h"
#include "services/UiServices.h"

#include <ctime>

namespace {

// The order must match the cases in GetColumnText, which use the same column numbers.
constexpr const char* kHeaders[LogListEntry::kColumnCount] = {
    "Filename                  ",
    "Date              ",
    "Time     ",
    "TAG                   ",
    "Instrument     ",
    "Column",
    "Detector",
    "Assay                ",
    "Peaks",
    "Status   ",
};

// Indexed by the status byte: channels 0 to 2, then kStatusAlarm.
constexpr const char* kStatusNames[4] = { "Sample", " Cal", "Syringe", "ALARM" };

CQuelTime FromTimeT(std::time_t t)
{
    // tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes January
    // 2024. A time that cannot be converted gives a default CQuelTime.
    std::tm parts {};
    if (!localtime_r(&t, &parts))
        return CQuelTime();
    return CQuelTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

} // namespace

CString ReviewFileName(const CString& path)
{
    // Both separators count, so "C:\data/run.PID" gives "run.PID". A path without one is returned
    // whole, and a path ending in one gives an empty name.
    size_t cut = path.find_last_of("\\/");
    return cut == CString::npos ? path : CString(path.substr(cut + 1));
}

bool ReviewHasExtension(const CString& path, const char* ext)
{
    CString tail = path.Right(static_cast<int>(std::char_traits<char>::length(ext)));
    return tail.GetLength() == static_cast<int>(std::char_traits<char>::length(ext)) && tail.CompareNoCase(ext) == 0;
}

CString ReviewDateText(const CQuelTime& time)
{
    return QuelFormat("%10s", time.Format("%b %d, %y").c_str());
}

CString ReviewTimeText(const CQuelTime& time)
{
    return QuelFormat("%5s", time.Format("%H:%M").c_str());
}

LogListEntry::LogListEntry()
    : time(CQuelTime::GetCurrentTime())
{ }

LogListEntry::LogListEntry(const CString& filePath)
    : path(filePath)
    , time(CQuelTime::GetCurrentTime())
{ }

LogListEntry::LogListEntry(const CString& filePath, const CQuelTime& now)
    : path(filePath)
    , time(now)
{ }

bool LogListEntry::IsVOC() const
{
    return ReviewHasExtension(path, ".VOC");
}

const char* LogListEntry::HeaderText(int column)
{
    return column >= 0 && column < kColumnCount ? kHeaders[column] : "";
}

void LogListEntry::Read(bool report)
{
    // A failure also sets the status, so a bad file is opened, and reported, at most once per
    // entry.
    if (status != kStatusUnread)
        return;
    CArchiveFile file;
    if (!file.Open(path.c_str(), CArchiveFile::modeRead)) {
        status = kStatusUnreadable;
        if (report)
            UiServices().Show(QuelFormat("Could not open file: %s!", path.c_str()), CString(), IUiServices::NoIcon);
        return;
    }
    if (IsVOC()) {
        CVOCAnalysis voc;
        if (!voc.ArchiveIn(file)) {
            status = kStatusNotAnalysis;
            return;
        }
        assay = "TVOC";
        time = FromTimeT(voc.GetTime());
        // A TVOC reading gets fixed values here: column 3 is shown as "TVOC" and detector 1 as
        // "PID".
        column = 3;
        detector = 1;
        peaks = 0;
        tag = voc.GetConc() + " PPM";
        readingTag = voc.GetTag();
        instrument = voc.GetInstrument();
        status = voc.GetStatus() != 0 ? kStatusAlarm : kStatusSample;
        return;
    }
    CChromatogram analysis;
    if (!analysis.LoadHeader(file)) {
        status = kStatusNotAnalysis;
        return;
    }
    // Channels 0 to 2 keep their names; any other value must not be taken
    // for one of the reading states.
    status = analysis.GetChannel() <= 2 ? analysis.GetChannel() : kStatusOther;
    time = analysis.GetTime();
    peaks = static_cast<unsigned char>(analysis.GetPeakCount() & 0xFF);
    column = analysis.GetColumn();
    detector = analysis.GetDetector();
    tag = analysis.GetTag();
    assay = analysis.GetAssayName();
    instrument = analysis.GetInstrument();
    // The loop ends when GetPeak finds no peak at i. Stopping at the first alarmed peak keeps that
    // one in alarmPeak; ALARM then replaces the channel as the status.
    for (int i = 0; analysis.GetPeak(i, &alarmPeak); ++i) {
        if (alarmPeak.GetStatus() & (CPeak::kAlarm | CPeak::kAlarm2)) {
            status = kStatusAlarm;
            break;
        }
    }
}

CString LogListEntry::GetColumnText(int col, bool report)
{
    Read(report);
    if (IsBad()) {
        // The name stays readable so the user can tell which file is bad.
        if (col == 0)
            return ReviewFileName(path);
        if (col == 9 && status == kStatusNotAnalysis)
            return "Bad file";
        return "?";
    }
    switch (col) {
    case 0:
        return ReviewFileName(path);
    case 1:
        return ReviewDateText(time);
    case 2:
        return ReviewTimeText(time);
    case 3:
        return QuelFormat("%10s", tag.c_str());
    case 4:
        return QuelFormat("%10s", instrument.c_str());
    case 5:
        // Columns count from 'A', so 1 shows as " B "; 3 is tested first because it marks a TVOC
        // reading.
        return column == 3 ? CString("TVOC") : QuelFormat(" %c ", 'A' + column);
    case 6:
        return detector == 1 ? "PID" : "ECD";
    case 7:
        return QuelFormat("%15s", assay.c_str());
    case 8:
        return QuelFormat(" %3i ", static_cast<int>(peaks));
    case 9:
        return status <= 3 ? QuelFormat("%8s", kStatusNames[status]) : CString("???");
    }
    // A column outside 0 to 9 gives an empty text.
    return CString();
}
