// orvtool integrate: re-integrates stored analyses with their own integration
// methods (options override them), identifies the new peaks with an assay
// (--assay FILE, else the assay the analysis names when it lies beside it),
// prints each peak report and, with --write, saves each file. Without an
// assay the peaks could only be "Unknown": --write then refuses the file,
// unless --keep-names carries the stored identification over to the new
// peaks. Directories stand for the analyses below them; a file that cannot
// be read or written is named and the others are done.

#include "orvtool/OrvTool.h"

#include "orvtool/AnalysisFile.h"
#include "orvtool/AssayFile.h"
#include "orvtool/BatchFiles.h"

#include "data/Chromatogram.h"
#include "data/IntMethodParameters.h"
#include "document/Assay.h"
#include "document/PeakIdentifier.h"
#include "history/AnalysisSave.h"
#include "integrator/Integrate.h"
#include "print/PrinterString.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

namespace {

bool ParseNumberArg(const std::string& text, double& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last;
}

struct IntegrateOptions
{
    std::vector<std::string> files; // files and directories, as given
    std::optional<int> mode; // 1 automatic, 0 manual
    // By IntMethodParameterId, as given (the filter level 1 to 4).
    std::optional<double> values[kIntMethodParameterCount];
    bool write = false;
    std::string reason; // --reason, for the audit trail of a --write
    std::string user; // --user
    std::string assay; // --assay FILE; empty: the assay beside each analysis
    bool keepNames = false;
    bool writeTruncated = false; // --write-truncated: a file cut short is written too
};

const IntMethodParameter* FindParameter(const std::string& option)
{
    for (const IntMethodParameter& p : kIntMethodParameters)
        if (option == p.option)
            return &p;
    return nullptr;
}

std::string Number(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

// "0.001 to 100000 mV/s"; the note where there is one.
std::string RangeText(const IntMethodParameter& p)
{
    if (*p.note && !*p.unit)
        return p.note;
    std::string text = Number(p.minimum) + " to " + Number(p.maximum);
    if (*p.unit)
        text += std::string(" ") + p.unit;
    if (*p.note)
        text += std::string(", ") + p.note;
    return text;
}

// Returns an empty string when the arguments are good, else what is wrong.
std::string ParseOptions(const std::vector<std::string>& args, IntegrateOptions& o)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--auto") {
            o.mode = 1;
        } else if (a == "--manual") {
            o.mode = 0;
        } else if (a == "--write") {
            o.write = true;
        } else if (a == "--write-truncated") {
            o.write = true;
            o.writeTruncated = true;
        } else if (a == "--keep-names") {
            o.keepNames = true;
        } else if (a == "--assay") {
            if (i + 1 >= args.size() || args[i + 1].empty())
                return "--assay needs an assay file";
            o.assay = args[++i];
        } else if (const IntMethodParameter* p = FindParameter(a)) {
            double value = 0;
            if (i + 1 >= args.size() || !ParseNumberArg(args[i + 1], value) || !IsValidIntMethodValue(*p, value))
                return a + " takes " + (p->whole ? "a whole number, " : "a number, ") + RangeText(*p)
                    + (i + 1 < args.size() ? " (not " + OrvPrintable(args[i + 1]) + ")" : "");
            o.values[p - kIntMethodParameters] = value;
            ++i;
        } else if (!a.empty() && a[0] == '-') {
            return "unknown option " + OrvPrintable(a);
        } else if (std::find(o.files.begin(), o.files.end(), a) != o.files.end()) {
            // Twice through one file would print and write it twice.
            return OrvPrintable(a) + " is named twice";
        } else {
            o.files.push_back(a);
        }
    }
    if (o.files.empty())
        return "integrate needs a file";
    return std::string();
}

void ApplyIntegrationOptions(CChromatogram& c, const IntegrateOptions& o)
{
    // The mode first: the thresholds go into the values of the mode in force.
    if (o.mode)
        c.SetMode(static_cast<unsigned char>(*o.mode));
    const auto& v = o.values;
    if (v[kParamFilter])
        c.SetFilterLevel(static_cast<unsigned char>(*v[kParamFilter] - 1));
    if (v[kParamSlopeUp])
        c.SetSlopeUp(static_cast<float>(*v[kParamSlopeUp]));
    if (v[kParamSlopeDown])
        c.SetSlopeDown(static_cast<float>(*v[kParamSlopeDown]));
    if (v[kParamMinHeight])
        c.SetMinHeight(static_cast<float>(*v[kParamMinHeight]));
    if (v[kParamMinArea])
        c.SetMinArea(static_cast<float>(*v[kParamMinArea]));
    if (v[kParamDelay])
        c.SetIntDelay(static_cast<int>(*v[kParamDelay]));
}

// The assays read so far, by path (a directory of analyses names one assay
// many times); a null entry for a file that could not be read.
class AssayCache
{
public:
    const CAssay* Get(const std::string& path)
    {
        auto found = m_assays.find(path);
        if (found != m_assays.end())
            return found->second.get();
        auto assay = std::make_unique<CAssay>();
        if (OrvReadAssayFile(*assay, path) != OrvOk)
            assay.reset();
        return m_assays.emplace(path, std::move(assay)).first->second.get();
    }

private:
    std::map<std::string, std::unique_ptr<CAssay>> m_assays;
};

// Names, quantifies and flags the peaks with the assay's library of the
// analysis's detector and column, as orvtool identify does: a question the
// program would ask is printed as a warning and answered yes.
void IdentifyWithAssay(CChromatogram& c, const CAssay& assay, const std::string& file)
{
    const int detector = c.GetDetector() == 1 ? CAssay::kDetectorPID : CAssay::kDetectorECD;
    const CAssay::Library& library = assay.GetLibrary(detector, c.GetColumn());
    CString question = assay.GetInstrumentQuestion(c);
    if (!question.empty())
        OrvError("warning: %s: %s", OrvPrintable(file).c_str(), OrvPrintable(question).c_str());
    question = assay.GetAssayQuestion(c);
    if (!question.empty()) {
        OrvError("warning: %s: %s", OrvPrintable(file).c_str(), OrvPrintable(question).c_str());
        assay.TieAnalysis(c, static_cast<int>(library.size()));
    }
    CPeakIdentifier(library).Identify(c);
}

// Gives each new peak the name, concentration and flags of the stored peak
// whose retention time lies within it (the nearest, when several do); a
// stored peak names one new peak at most.
void KeepStoredNames(CChromatogram& c, const std::vector<CPeak>& stored)
{
    std::vector<bool> used(stored.size(), false);
    for (int i = 0; i < c.GetPeakCount(); ++i) {
        CPeak peak;
        if (!c.GetPeak(i, &peak))
            continue;
        int best = -1;
        for (size_t j = 0; j < stored.size(); ++j) {
            const float rt = stored[j].GetRetentionTime();
            if (used[j] || rt < peak.GetStartTime() || rt > peak.GetEndTime())
                continue;
            if (best < 0
                || std::fabs(rt - peak.GetRetentionTime())
                    < std::fabs(stored[static_cast<size_t>(best)].GetRetentionTime() - peak.GetRetentionTime()))
                best = static_cast<int>(j);
        }
        if (best < 0)
            continue;
        const CPeak& old = stored[static_cast<size_t>(best)];
        used[static_cast<size_t>(best)] = true;
        peak.SetName(old.GetName());
        peak.SetConcentration(old.GetConcentration());
        peak.SetStatus(old.GetStatus());
        c.SetPeak(i, peak);
    }
}

bool HasIdentifiedPeak(const CChromatogram& c)
{
    for (int i = 0; i < c.GetPeakCount(); ++i)
        if (c.PeakAt(i) && c.PeakAt(i)->GetName() != "Unknown")
            return true;
    return false;
}

// One analysis: its peak report (and, with --write, the file saved). heading
// is printed before the report when the analysis could be read; reported
// counts the reports printed.
int IntegrateOne(const std::string& file, const IntegrateOptions& options, AssayCache& assays,
    const std::string& heading, int& reported)
{
    CChromatogram c;
    CString path(file);
    if (OrvLoadAnalysis(path, c) != OrvOk)
        return OrvFailed;
    const CAnalysisSummary before = CAnalysisSummary::Of(c);
    std::vector<CPeak> stored;
    for (int i = 0; i < c.GetPeakCount(); ++i)
        stored.push_back(*c.PeakAt(i));
    const bool storedNames = HasIdentifiedPeak(c);

    const std::string assayPath = !options.assay.empty() ? options.assay : OrvAssayBeside(file, c);
    const CAssay* assay = assayPath.empty() ? nullptr : assays.Get(assayPath);
    const bool gcColumn = c.GetColumn() < CAssay::kColumns;
    ApplyIntegrationOptions(c, options);
    Integrate(c);
    const char* unnamed = nullptr; // why the new peaks stay unnamed
    if (assay && gcColumn)
        IdentifyWithAssay(c, *assay, file);
    else if (options.keepNames)
        KeepStoredNames(c, stored);
    else if (!assayPath.empty() && !assay)
        unnamed = "its assay could not be read";
    else if (!gcColumn)
        unnamed = "it is not an analysis of column A, B or C";
    else
        unnamed = "no assay found for it (give --assay FILE)";

    CPrinterString printer;
    c.Print(&printer, CChromatogram::kPrintPeaks);
    OrvClearProgressLine();
    std::fputs(heading.c_str(), stdout);
    ++reported;
    if (c.GetPeakCount() == 0)
        std::printf("No peaks found in %s.\n", OrvPrintable(file).c_str());
    else
        std::fputs(printer.GetPrintString().c_str(), stdout);

    if (unnamed && storedNames) {
        // Writing would replace identified peaks with unknown ones.
        if (options.write) {
            OrvError("%s not written: its peaks would lose their names, as %s; --keep-names keeps the stored ones",
                OrvPrintable(file).c_str(), unnamed);
            return OrvFailed;
        }
        OrvError("note: %s: peaks not identified: %s", OrvPrintable(file).c_str(), unnamed);
    }
    if (options.write) {
        // Saving would make the cut permanent: only when asked to.
        if (c.IsTruncated() && !options.writeTruncated) {
            OrvError("%s: not written: %s (--write-truncated writes it anyway)", OrvPrintable(file).c_str(),
                c.GetTruncationText().c_str());
            return OrvFailed;
        }
        std::string problem;
        if (!QuelSaveAnalysisWithHistory(
                c, file, before, { "integrate", options.reason, { {}, options.user }, {} }, &problem)) {
            OrvError("%s", OrvPrintable(problem).c_str());
            return OrvFailed;
        }
        std::printf("Wrote %s (%d peaks).\n", OrvPrintable(file).c_str(), c.GetPeakCount());
    }
    return OrvOk;
}

} // namespace

int OrvIntegrate(const std::vector<std::string>& args)
{
    IntegrateOptions options;
    std::vector<std::string> rest = args;
    std::string problem = OrvTakeWhoAndWhy(rest, options.reason, options.user);
    if (problem.empty())
        problem = ParseOptions(rest, options);
    if (!problem.empty()) {
        OrvError("%s (see orvtool integrate --help)", problem.c_str());
        return OrvUsage;
    }
    int failed = 0;
    const std::vector<std::string> files = OrvExpandDirectories(options.files, { ".PID", ".ECD" }, failed);
    // One file named prints its report alone; many start each with its name.
    const bool many = files.size() != 1 || options.files.size() != 1 || files[0] != options.files[0];
    COrvProgress progress(files.size());
    AssayCache assays;
    int reported = 0;
    for (const std::string& file : files) {
        progress.Step(file);
        const std::string heading
            = many ? std::string(reported ? "\n" : "") + "File: " + OrvPrintable(file) + "\n" : std::string();
        if (IntegrateOne(file, options, assays, heading, reported) != OrvOk)
            ++failed;
    }
    return failed ? OrvFailed : OrvOk;
}

std::string OrvIntegrateSynopsis()
{
    std::string text = "FILE|DIR... [--auto|--manual]";
    for (const IntMethodParameter& p : kIntMethodParameters)
        text += std::string(" [") + p.option + " N]";
    return text + " [--assay FILE] [--keep-names] [--write|--write-truncated [--reason TEXT] [--user NAME]]";
}

std::string OrvIntegrateDetails()
{
    std::string text = "Options (the ranges of the integration-method dialog):\n"
                       "  --auto, --manual      automatic or manual integration; the slopes and the\n"
                       "                        height go into the values of the mode in force\n";
    for (const IntMethodParameter& p : kIntMethodParameters) {
        char line[160];
        std::snprintf(line, sizeof line, "  %-21s %s: %s%s\n", (std::string(p.option) + " N").c_str(), p.label,
            RangeText(p).c_str(), p.whole && *p.unit ? ", whole numbers" : "");
        text += line;
    }
    text += "  --assay FILE          identify the new peaks with this assay's library of the\n"
            "                        analysis's detector and column; without it, with the\n"
            "                        assay the analysis names when that file lies beside it\n"
            "  --keep-names          without an assay: the new peaks keep the names and\n"
            "                        concentrations of the stored peaks at their retention\n"
            "                        times\n"
            "  --write               save the file with the new peaks (named on standard\n"
            "                        output); without it the file is not changed. A file\n"
            "                        whose stored peaks are identified is not written when\n"
            "                        there is no assay to identify the new ones (and no\n"
            "                        --keep-names): its names would be lost. The old\n"
            "                        bytes are kept as a version in the history folder\n"
            "  --write-truncated     --write, also for a file cut short (fewer samples than\n"
            "                        it announces; otherwise such a file is not written)\n"
            "  --reason TEXT         why, for the audit trail of --write\n"
            "  --user NAME           who, for the audit trail (the login is recorded too)\n"
            "A directory stands for the analyses below it (subdirectories included). With\n"
            "more than one analysis each report starts with a \"File:\" line; a file that\n"
            "cannot be read or written is named on standard error and the others are done;\n"
            "the exit status is 1 when any failed (or was not written). Where the\n"
            "analysis and the assay disagree the program's question is printed as a\n"
            "warning and the assay is used, as orvtool identify does.\n";
    return text;
}
