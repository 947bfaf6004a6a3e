/*
 * Turns an analysis or TVOC archive into rows for the results store. Both public readers go
 * through ReadStoredFile, which digests the file, opens it as an archive and calls a lambda that
 * loads the record and converts it with StoreAnalysisOf or StoreTvocOf. The caller's object is
 * assigned after a successful load, so it is unchanged when a reader returns false.
 * StoreKindOfPath judges by the extension alone; whether the content fits shows when the record is
 * loaded.
 */
#include "store/StoreFileReader.h"

#include "data/Chromatogram.h"
#include "data/VOCAnalysis.h"
#include "quelio/ArchiveFile.h"
#include "quelio/FileOps.h"
#include "store/FileDigest.h"
#include "store/StoreTime.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>

namespace {

std::string Upper(std::string text)
{
    // The cast to unsigned char matters for bytes above 0x7F: where char is signed they are
    // negative, and std::toupper is undefined for those.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A peak that names a compound: not empty and not the integrator's "Unknown".
bool Identified(const std::string& name)
{
    return !name.empty() && Upper(name) != "UNKNOWN";
}

// Fills in what the file system and the digest tell about a file. The serial is not among it; that
// comes from the record inside.
bool FileFacts(const std::string& path, StoredFile& file, std::string& message)
{
    StoreFileFacts facts;
    if (!StoreDigestFile(path, file.sha256, facts, message))
        return false;
    file.path = path;
    file.fileName = StoreFileNameOf(path);
    file.size = facts.size;
    file.mtime = facts.mtime;
    file.state = StoreFileState::Current;
    return true;
}

} // namespace

StoreFileKind StoreKindOfPath(const std::string& path)
{
    // The folder part is cut off first, so a dot in a folder's name does not count:
    // "/runs.pid/notes" gives "notes" and Other. The last dot decides, so "run.2.pid" gives ".PID"
    // and Analysis.
    const std::string name = StoreFileNameOf(path);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return StoreFileKind::Other;
    const std::string ext = Upper(name.substr(dot));
    if (ext == ".PID" || ext == ".ECD")
        return StoreFileKind::Analysis;
    if (ext == ".VOC")
        return StoreFileKind::Tvoc;
    return StoreFileKind::Other;
}

std::string StoreFileNameOf(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

StoredAnalysis StoreAnalysisOf(const CChromatogram& c)
{
    StoredAnalysis a;
    a.file.serial = c.GetInstrument();
    const CQuelTime& t = c.GetTime();
    a.runAt = StoreCivilSeconds(t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond());
    a.tag = c.GetTag();
    a.column = c.GetColumn();
    a.detector = c.GetDetector();
    a.assayName = c.GetAssayName();
    a.assayId = c.GetAssayID();
    a.analysisTime = c.GetAnalysisTime();
    a.resultNumber = c.GetResultNumber();
    // As the log listing: the channel's name, unless a peak raised an alarm.
    a.status = c.GetChannel() <= 2 ? c.GetChannel() : static_cast<int>(StoreAnalysisStatus::Other);
    // Sums the peaks by compound: two peaks with the same name at 1.5 and 2.0 give one compound of
    // 3.5 with 2 peaks. Names must match exactly, including case. The map also makes the compounds
    // come out sorted by name.
    std::map<std::string, StoredCompound> compounds;
    for (int i = 0; i < c.GetPeakCount(); ++i) {
        const CPeak* p = c.PeakAt(i);
        StoredPeak peak;
        // PeakAt counts from 0, the stored peak number from 1.
        peak.number = i + 1;
        peak.name = p->GetName();
        peak.retentionTime = p->GetRetentionTime();
        peak.area = p->GetArea();
        peak.height = p->GetHeight();
        peak.concentration = p->GetConcentration();
        peak.status = p->GetStatus();
        // One alarmed peak is enough, and no later peak takes the status back. The test comes
        // before the name is looked at, so an unidentified peak counts too.
        if (peak.status & (CPeak::kAlarm | CPeak::kAlarm2))
            a.status = static_cast<int>(StoreAnalysisStatus::Alarm);
        if (Identified(peak.name)) {
            StoredCompound& compound = compounds[peak.name];
            compound.name = peak.name;
            compound.concentration += peak.concentration;
            compound.peaks += 1;
            // The flags are joined, so a compound carries each flag that at least one of its peaks
            // had.
            compound.status |= peak.status;
        }
        a.peaks.push_back(std::move(peak));
    }
    for (auto& [name, compound] : compounds)
        a.compounds.push_back(std::move(compound));
    return a;
}

StoredTvoc StoreTvocOf(const CVOCAnalysis& v)
{
    StoredTvoc t;
    t.file.serial = v.GetInstrument();
    const std::time_t when = v.GetTime();
    std::tm parts {};
    // The TVOC time is a time_t, so it is split into local date and clock parts for the same
    // StoreCivilSeconds that analyses use. tm_year counts from 1900 and tm_mon from 0: 124 and 0
    // become 2024 and 1. If the split fails, runAt keeps its initial value.
    if (localtime_r(&when, &parts))
        t.runAt = StoreCivilSeconds(
            parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    t.tag = v.GetTag();
    t.concentration = v.GetConcentration();
    t.area = v.GetArea();
    t.temperature1 = v.GetTemperature1();
    t.temperature2 = v.GetTemperature2();
    t.resultNumber = v.GetAnalysisNumber();
    t.status = v.GetStatus();
    return t;
}

namespace {

// The facts of the file at path and what load reads from its archive into
// stored; the file's own facts replace what load left, its serial kept.
template<typename Stored, typename Load>
bool ReadStoredFile(const std::string& path, Stored& stored, std::string& message, Load load)
{
    StoredFile file;
    if (!FileFacts(path, file, message))
        return false;
    CArchiveFile archive;
    if (!archive.Open(path.c_str(), CArchiveFile::modeRead)) {
        message = QuelFileErrorText(archive.GetError());
        return false;
    }
    if (!load(archive))
        return false;
    // load has just replaced the whole of stored, and the serial it read is missing from file. It
    // must be carried over before the next line overwrites stored.file.
    file.serial = stored.file.serial;
    stored.file = std::move(file);
    return true;
}

} // namespace

bool StoreReadAnalysisFile(const std::string& path, StoredAnalysis& analysis, std::string& message)
{
    return ReadStoredFile(path, analysis, message, [&](CArchiveFile& archive) {
        CChromatogram c;
        // Load is tried once the archive is known to hold an analysis record. It fills a local
        // object, so a record that breaks off halfway does not reach analysis.
        if (!CChromatogram::HasAnalysisRecord(archive) || !c.Load(archive, 0)) {
            message = "not an analysis file";
            return false;
        }
        analysis = StoreAnalysisOf(c);
        return true;
    });
}

bool StoreReadTvocFile(const std::string& path, StoredTvoc& reading, std::string& message)
{
    return ReadStoredFile(path, reading, message, [&](CArchiveFile& archive) {
        CVOCAnalysis v;
        if (!v.ArchiveIn(archive)) {
            message = "not a TVOC file";
            return false;
        }
        reading = StoreTvocOf(v);
        return true;
    });
}
