// orvtool export-geo DIR [--out OUTDIR]: every analysis below DIR as a point
// on a map, written as OUTDIR/analyses.geojson and OUTDIR/analyses.kml
// (OUTDIR defaults to DIR). The location of each analysis comes from its
// sidecar file (NAME.PID.location); one without a sidecar or without a fix
// has no position: a null geometry in GeoJSON, no placemark in KML.

#include "data/Chromatogram.h"
#include "data/Peak.h"
#include "link/location/LocationSidecar.h"
#include "orvtool/AnalysisFile.h"
#include "orvtool/BatchFiles.h"
#include "orvtool/GeoExport.h"
#include "orvtool/OrvTool.h"
#include "quelio/AtomicFile.h"
#include "quelio/FileOps.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage = "usage: orvtool export-geo DIR [--out OUTDIR]";

// Collects what both map formats need from one loaded analysis and its sidecar. Nothing here fails
// the export: a missing sidecar or a path that cannot be made relative still gives a point.
COrvGeoPoint PointOf(const CChromatogram& analysis, const std::string& file, const std::string& dir)
{
    COrvGeoPoint point;
    std::error_code ec;
    const fs::path relative = fs::relative(file, dir, ec);
    // Falls back to the full path when no relative one can be formed. The generic form uses
    // forward slashes on every platform.
    point.file = ec || relative.empty() ? file : relative.generic_string();
    point.instrument = analysis.GetInstrument();
    point.tag = analysis.GetTag();
    const CQuelTime& t = analysis.GetTime();
    char time[40];
    std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02d", t.GetYear(), t.GetMonth(), t.GetDay(),
        t.GetHour(), t.GetMinute(), t.GetSecond());
    point.time = time;
    point.detector = analysis.GetDetector() == 1 ? "PID" : "ECD";
    // Columns 0 and 1 become A and B; 2 and anything higher become C.
    point.column = static_cast<char>('A' + std::min<int>(analysis.GetColumn(), 2));
    // A sidecar may be present without a usable fix, so this flag and fix.valid are kept apart;
    // OrvGeoJson reports "not recorded", "fix" and "no fix" from the pair.
    point.locationRecorded = LocationSidecar::Read(file, point.fix) == 1;
    for (int i = 0; i < analysis.GetPeakCount(); ++i) {
        CPeak peak;
        analysis.GetPeak(i, &peak);
        const std::string name = peak.GetName();
        // Unidentified peaks are left out completely, so their alarm bits do not count towards the
        // point's alarm level either.
        if (name.empty() || name == "Unknown")
            continue;
        // The second alarm is tested first, so a peak with both bits set gets level 2.
        const int level = (peak.GetStatus() & CPeak::kAlarm2) ? 2 : (peak.GetStatus() & CPeak::kAlarm) ? 1 : 0;
        auto it = std::find_if(
            point.compounds.begin(), point.compounds.end(), [&](const COrvGeoCompound& c) { return c.name == name; });
        // Peaks of one compound are merged: 0.5 ppm without alarm and 0.25 ppm at level 1 give one
        // entry of 0.75 ppm at level 1. Entries stay in order of first appearance.
        if (it == point.compounds.end()) {
            point.compounds.push_back({ name, peak.GetConcentration(), level });
        } else {
            it->concentration += peak.GetConcentration();
            it->alarmLevel = std::max(it->alarmLevel, level);
        }
    }
    return point;
}

bool WriteText(const fs::path& path, const std::string& text)
{
    int error = 0;
    if (CAtomicFile::WriteWhole(path.string().c_str(), text.data(), text.size(), &error))
        return true;
    OrvError("%s: %s", OrvPrintable(path.string()).c_str(), QuelFileErrorText(error).c_str());
    return false;
}

} // namespace

int OrvExportGeo(const std::vector<std::string>& args)
{
    std::string dir, out;
    for (size_t i = 0; i < args.size(); ++i) {
        // A trailing "--out" without a value fails this test and the next one, and so ends as an
        // unexpected argument, as does a second directory.
        if (args[i] == "--out" && i + 1 < args.size()) {
            out = args[++i];
        } else if (dir.empty() && args[i].rfind("--", 0) != 0) {
            dir = args[i];
        } else {
            OrvError("export-geo: unexpected argument %s (%s)", OrvPrintable(args[i]).c_str(), kUsage);
            return OrvUsage;
        }
    }
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) {
        OrvError("export-geo: give a data directory (%s)", kUsage);
        return OrvUsage;
    }
    if (out.empty())
        out = dir;
    // The directory test comes first because create_directories returns false for a directory that
    // already exists, which would otherwise look like a failure.
    if (!fs::is_directory(out, ec) && !fs::create_directories(out, ec)) {
        OrvError("export-geo: cannot create %s", OrvPrintable(out).c_str());
        return OrvFailed;
    }
    int failed = 0;
    const std::vector<std::string> files = OrvCollectAnalyses({ dir }, failed);
    COrvProgress progress(files.size());
    std::vector<COrvGeoPoint> points;
    for (const std::string& file : files) {
        progress.Step(file);
        CChromatogram analysis;
        if (OrvLoadAnalysis(CString(file), analysis) != OrvOk) {
            ++failed;
            continue;
        }
        points.push_back(PointOf(analysis, file, dir));
    }
    size_t located = 0;
    for (const COrvGeoPoint& p : points)
        located += p.fix.valid ? 1 : 0;
    // When the GeoJSON file cannot be written, the KML file is not attempted.
    const bool written = WriteText(fs::path(out) / "analyses.geojson", OrvGeoJson(points))
        && WriteText(fs::path(out) / "analyses.kml", OrvGeoKml(points));
    std::printf("%zu analyses written (%zu with a location), %d could not be read\n", points.size(), located, failed);
    return !written ? OrvFailed : failed ? OrvFailed : OrvOk;
}
