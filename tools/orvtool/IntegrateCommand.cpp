// orvtool integrate: re-integrates a stored analysis with its own integration
// method (options override it), prints the peak report and, with --write,
// saves the file.

#include "orvtool/OrvTool.h"

#include "orvtool/AnalysisFile.h"

#include "data/Chromatogram.h"
#include "integrator/Integrate.h"
#include "print/PrinterString.h"

#include <charconv>
#include <cstdio>
#include <optional>

namespace {

bool ParseFloatArg(const std::string& text, float& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last;
}

bool ParseIntArg(const std::string& text, int& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last;
}

struct IntegrateOptions
{
    std::string file;
    std::optional<int> filter; // as shown to the user: 1 (high filtering) to 4 (low filtering)
    std::optional<int> mode; // 1 automatic, 0 manual
    std::optional<float> slopeUp, slopeDown, minHeight, minArea; // mV/s, mV/s, mV, mV.s
    std::optional<int> delay; // s
    bool write = false;
};

// Returns an empty string when the arguments are good, else what is wrong.
std::string ParseOptions(const std::vector<std::string>& args, IntegrateOptions& o)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        if (a == "--auto") {
            o.mode = 1;
        } else if (a == "--manual") {
            o.mode = 0;
        } else if (a == "--write") {
            o.write = true;
        } else if (a == "--filter" || a == "--delay") {
            const std::string* v = value();
            int n = 0;
            if (!v || !ParseIntArg(*v, n))
                return a + " needs a whole number";
            if (a == "--filter") {
                if (n < 1 || n > 4)
                    return "--filter takes 1 (high filtering) to 4 (low filtering)";
                o.filter = n;
            } else {
                if (n < 0)
                    return "--delay takes seconds, 0 or more";
                o.delay = n;
            }
        } else if (a == "--slope-up" || a == "--slope-down" || a == "--min-height" || a == "--min-area") {
            const std::string* v = value();
            float f = 0;
            if (!v || !ParseFloatArg(*v, f))
                return a + " needs a number";
            if (a == "--slope-up")
                o.slopeUp = f;
            else if (a == "--slope-down")
                o.slopeDown = f;
            else if (a == "--min-height")
                o.minHeight = f;
            else
                o.minArea = f;
        } else if (!a.empty() && a[0] == '-') {
            return "unknown option " + OrvPrintable(a);
        } else if (o.file.empty()) {
            o.file = a;
        } else {
            return "integrate takes one file";
        }
    }
    if (o.file.empty())
        return "integrate needs a file";
    return std::string();
}

void ApplyIntegrationOptions(CChromatogram& c, const IntegrateOptions& o)
{
    // The mode first: the thresholds go into the values of the mode in force.
    if (o.mode)
        c.SetMode(static_cast<unsigned char>(*o.mode));
    if (o.filter)
        c.SetFilterLevel(static_cast<unsigned char>(*o.filter - 1));
    if (o.slopeUp)
        c.SetSlopeUp(*o.slopeUp);
    if (o.slopeDown)
        c.SetSlopeDown(*o.slopeDown);
    if (o.minHeight)
        c.SetMinHeight(*o.minHeight);
    if (o.minArea)
        c.SetMinArea(*o.minArea);
    if (o.delay)
        c.SetIntDelay(*o.delay);
}

} // namespace

int OrvIntegrate(const std::vector<std::string>& args)
{
    IntegrateOptions options;
    std::string problem = ParseOptions(args, options);
    if (!problem.empty()) {
        OrvError("%s (see orvtool integrate --help)", problem.c_str());
        return OrvUsage;
    }
    CChromatogram c;
    CString path(options.file);
    int loaded = OrvLoadAnalysis(path, c);
    if (loaded != OrvOk)
        return loaded;
    ApplyIntegrationOptions(c, options);
    Integrate(c);

    CPrinterString printer;
    c.Print(&printer, CChromatogram::kPrintPeaks);
    if (c.GetPeakCount() == 0)
        std::printf("No peaks found in %s.\n", OrvPrintable(options.file).c_str());
    else
        std::fputs(printer.GetPrintString().c_str(), stdout);

    if (options.write && !c.Save(path))
        return OrvFailed;
    return OrvOk;
}
