// orvtool integrate: re-integrates stored analyses with their own integration
// methods (options override them), prints each peak report and, with --write,
// saves each file. Directories stand for the analyses below them; a file that
// cannot be read or written is named and the others are done.

#include "orvtool/OrvTool.h"

#include "orvtool/AnalysisFile.h"
#include "orvtool/BatchFiles.h"

#include "data/Chromatogram.h"
#include "data/IntMethodParameters.h"
#include "history/AnalysisSave.h"
#include "integrator/Integrate.h"
#include "print/PrinterString.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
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

// One analysis: its peak report (and, with --write, the file saved). heading
// is printed before the report when the analysis could be read; reported
// counts the reports printed.
int IntegrateOne(const std::string& file, const IntegrateOptions& options, const std::string& heading, int& reported)
{
    CChromatogram c;
    CString path(file);
    if (OrvLoadAnalysis(path, c) != OrvOk)
        return OrvFailed;
    const CAnalysisSummary before = CAnalysisSummary::Of(c);
    ApplyIntegrationOptions(c, options);
    Integrate(c);

    CPrinterString printer;
    c.Print(&printer, CChromatogram::kPrintPeaks);
    OrvClearProgressLine();
    std::fputs(heading.c_str(), stdout);
    ++reported;
    if (c.GetPeakCount() == 0)
        std::printf("No peaks found in %s.\n", OrvPrintable(file).c_str());
    else
        std::fputs(printer.GetPrintString().c_str(), stdout);

    if (options.write) {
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
    int reported = 0;
    for (const std::string& file : files) {
        progress.Step(file);
        const std::string heading
            = many ? std::string(reported ? "\n" : "") + "File: " + OrvPrintable(file) + "\n" : std::string();
        if (IntegrateOne(file, options, heading, reported) != OrvOk)
            ++failed;
    }
    return failed ? OrvFailed : OrvOk;
}

std::string OrvIntegrateSynopsis()
{
    std::string text = "FILE|DIR... [--auto|--manual]";
    for (const IntMethodParameter& p : kIntMethodParameters)
        text += std::string(" [") + p.option + " N]";
    return text + " [--write [--reason TEXT] [--user NAME]]";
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
    text += "  --write               save the file with the new peaks (named on standard\n"
            "                        output); without it the file is not changed. The old\n"
            "                        bytes are kept as a version in the history folder\n"
            "  --reason TEXT         why, for the audit trail of --write\n"
            "  --user NAME           who, for the audit trail (the login is recorded too)\n"
            "A directory stands for the analyses below it (subdirectories included). With\n"
            "more than one analysis each report starts with a \"File:\" line; a file that\n"
            "cannot be read or written is named on standard error and the others are done;\n"
            "the exit status is 1 when any failed.\n";
    return text;
}
