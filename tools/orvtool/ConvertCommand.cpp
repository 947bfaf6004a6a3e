// orvtool convert SRC DST: converts one analysis between the own analysis
// files and the foreign formats, choosing the direction by the names as the
// program's Convert From and Convert To commands do:
// - SRC containing ".GC" or ".gc": a Tern200 file, read and saved as an own
//   analysis file under DST exactly as given;
// - otherwise SRC is an own analysis file, written as a Tern200 file when DST
//   contains ".GC" or ".gc", as a Lindquay raw file when it contains ".RAW" or
//   ".raw". Any other DST is refused (the program's dialog offers only these).
// - SRC or DST ending in ".cdf" (any case): an ANDI/AIA chromatography file,
//   read into or written from an own analysis file.
// Lindquay raw files are read through the Lindquay system's Linkway program,
// which orvtool does not drive, so they cannot be a source here.

#include "data/AndiFormat.h"
#include "data/Chromatogram.h"
#include "orvtool/AnalysisFile.h"
#include "orvtool/OrvTool.h"
#include "quelio/FileOps.h"

#include <cctype>

namespace {

bool Contains(const std::string& path, const char* upper, const char* lower)
{
    return path.find(upper) != std::string::npos || path.find(lower) != std::string::npos;
}

bool NamesTern(const std::string& path)
{
    return Contains(path, ".GC", ".gc");
}

bool NamesLindquay(const std::string& path)
{
    return Contains(path, ".RAW", ".raw");
}

bool NamesAndi(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".cdf";
}

} // namespace

int OrvConvert(const std::vector<std::string>& given)
{
    // An analysis written over another keeps the old one as a version.
    std::vector<std::string> args = given;
    std::string reason, user;
    if (std::string problem = OrvTakeWhoAndWhy(args, reason, user); !problem.empty()) {
        OrvError("convert: %s", problem.c_str());
        return OrvUsage;
    }
    if (args.size() != 2) {
        OrvError("convert: give a source and a destination (usage: orvtool convert SRC DST)");
        return OrvUsage;
    }
    const CString source(args[0]);
    const CString destination(args[1]);
    // Writing one over the other would destroy the source (also through links).
    if (source == destination || QuelSameFile(source.c_str(), destination.c_str())) {
        OrvError("%s: %s", OrvPrintable(destination).c_str(), QuelFileErrorText(QuelErrSameFile).c_str());
        return OrvFailed;
    }

    if (NamesAndi(source)) {
        CChromatogram analysis;
        std::string error;
        if (!Andi::LoadAndiFile(analysis, source, &error)) {
            OrvError("%s: %s", OrvPrintable(source).c_str(), OrvPrintable(error).c_str());
            return OrvFailed;
        }
        return OrvSaveAnalysisRecorded(analysis, destination, nullptr, "convert", reason, user) ? OrvOk : OrvFailed;
    }
    if (NamesAndi(destination)) {
        CChromatogram analysis;
        if (OrvLoadAnalysis(source, analysis) != OrvOk)
            return OrvFailed;
        std::string error;
        if (!Andi::SaveAndiFile(analysis, destination, &error)) {
            OrvError("%s: %s", OrvPrintable(destination).c_str(), OrvPrintable(error).c_str());
            return OrvFailed;
        }
        return OrvOk;
    }
    if (NamesTern(source)) {
        CChromatogram analysis;
        if (!analysis.ImportTernFormatFile(source.c_str(), CChromatogram::DetectorOfFileName(destination)))
            return OrvFailed;
        return OrvSaveAnalysisRecorded(analysis, destination, nullptr, "convert", reason, user) ? OrvOk : OrvFailed;
    }
    if (NamesLindquay(source)) {
        OrvError("%s: Lindquay raw files are read through Linkway, which orvtool does not use",
            OrvPrintable(source).c_str());
        return OrvUsage;
    }
    const bool tern = NamesTern(destination);
    if (!tern && !NamesLindquay(destination)) {
        OrvError("%s: the destination must be a Tern200 (.GC), Lindquay (.RAW) or ANDI (.cdf) file",
            OrvPrintable(destination).c_str());
        return OrvUsage;
    }
    CChromatogram analysis;
    if (OrvLoadAnalysis(source, analysis) != OrvOk)
        return OrvFailed;
    int written
        = tern ? analysis.SaveTernFormatFile(destination.c_str()) : analysis.SaveLQ41FormatFile(destination.c_str());
    return written ? OrvOk : OrvFailed;
}
