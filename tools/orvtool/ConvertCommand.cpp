// orvtool convert SRC DST: converts one analysis between the own analysis
// files and the foreign formats of the format table (data/ChromatogramFormats.h),
// choosing each file's format by the table's one rule for names:
// - a SRC in a foreign format is read and saved as an own analysis file under
//   DST exactly as given;
// - otherwise SRC is an own analysis file, written to DST in DST's format;
//   a DST that names no format is refused (the program's dialogs offer only
//   the table's formats).
// A name ending in its format's extension (ANDI ".cdf") is decided first: a
// SRC of that kind is read, a DST of that kind written, before the formats a
// name only contains. Formats without a file reader (Lindquay raw, read by
// the program through Linkway) cannot be a source here.

#include "data/Chromatogram.h"
#include "data/ChromatogramFormats.h"
#include "data/QuelMessage.h"
#include "orvtool/AnalysisFile.h"
#include "orvtool/OrvTool.h"
#include "quelio/FileOps.h"

namespace {

// A reader or writer failed: the data library's message form, or the
// format's own "PATH: reason".
int Failed(const CChromatogramFormat& format, bool reading, const CString& path, const std::string& reason)
{
    if (format.libraryMessages)
        QuelShowMessage(ChromatogramFormatFailureText(format.name, reading, path), reason);
    else
        OrvError("%s: %s", OrvPrintable(path).c_str(), OrvPrintable(reason).c_str());
    return OrvFailed;
}

// "a Tern200 (.GC), Lindquay (.RAW) or ANDI (.cdf) file": the formats written.
std::string WrittenFormats()
{
    std::vector<std::string> names;
    for (const CChromatogramFormat& format : ChromatogramFormats())
        if (format.write)
            names.push_back(std::string(format.name) + " (" + format.extension + ")");
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

bool DecidedByEnding(const CChromatogramFormat* format)
{
    return format && format->match == CChromatogramFormat::EndsInAnyCase;
}

} // namespace

std::string OrvConvertDetails()
{
    std::string text = "SRC in a foreign format is read and its analysis saved under DST exactly as\n"
                       "given; otherwise SRC is an analysis file (.PID, .ECD), written to DST in the\n"
                       "format DST names. A name ending in a format's extension in any case names\n"
                       "it first; otherwise a name containing an extension in upper or lower case.\n"
                       "Formats:\n";
    for (const CChromatogramFormat& format : ChromatogramFormats()) {
        const char* how = format.read ? (format.write ? "read and written" : "read")
            : format.throughLinkway   ? "written (the program reads it through Linkway)"
                                      : "written";
        text += QuelFormat("  %-5s %s, %s;\n        keeps %s.\n", format.extension, format.noun, how, format.keeps);
    }
    text += "An analysis file written over an existing one keeps the old bytes as a\n"
            "version (orvtool history); --reason and --user go into its audit trail.\n";
    return text;
}

int OrvConvert(const std::vector<std::string>& given)
{
    // An analysis written over another keeps the old one as a version.
    std::vector<std::string> args = given;
    std::string why, user;
    if (std::string problem = OrvTakeWhoAndWhy(args, why, user); !problem.empty()) {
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

    const CChromatogramFormat* from = ChromatogramFormatOfName(source);
    const CChromatogramFormat* to = ChromatogramFormatOfName(destination);
    if (from && (DecidedByEnding(from) || !DecidedByEnding(to))) {
        if (!from->read) {
            OrvError(from->throughLinkway ? "%s: %ss are read through Linkway, which orvtool does not use"
                                          : "%s: %ss cannot be read",
                OrvPrintable(source).c_str(), from->noun);
            return OrvUsage;
        }
        CChromatogram analysis;
        std::string reason;
        if (!from->read(analysis, source, CChromatogram::DetectorOfFileName(destination), &reason))
            return Failed(*from, true, source, reason);
        return OrvSaveAnalysisRecorded(analysis, destination, nullptr, "convert", why, user) ? OrvOk : OrvFailed;
    }
    if (!to || !to->write) {
        OrvError("%s: the destination must be a %s file", OrvPrintable(destination).c_str(), WrittenFormats().c_str());
        return OrvUsage;
    }
    CChromatogram analysis;
    if (OrvLoadAnalysis(source, analysis) != OrvOk)
        return OrvFailed;
    std::string reason;
    if (!to->write(analysis, destination, &reason))
        return Failed(*to, false, destination, reason);
    return OrvOk;
}
