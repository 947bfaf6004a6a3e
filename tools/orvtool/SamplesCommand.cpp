// orvtool samples FILE: the stored samples of an analysis file as CSV, one
// line "TIME,SIGNAL" per stored sample: the time in seconds of the stored
// sample's time position on the compressed time axis, and the signal in mV
// (sample x signal scale x 0.0001, not smoothed). Both with four decimals,
// independent of the locale.

#include "data/Chromatogram.h"
#include "orvtool/AnalysisFile.h"
#include "orvtool/OrvTool.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace {

void AppendFixed(std::string& out, double value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    out.append(buffer, result.ptr);
}

} // namespace

int OrvSamples(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        OrvError("samples: give one analysis file (usage: orvtool samples FILE)");
        return OrvUsage;
    }
    const CString path(args[0]);
    CChromatogram analysis;
    if (OrvLoadAnalysis(path, analysis) != OrvOk)
        return OrvFailed;
    const std::vector<int32_t>& samples = analysis.GetRawSamples();
    const double toMilliVolts = static_cast<double>(analysis.GetSignalScale()) * 0.0001;
    std::string out;
    out.reserve(samples.size() * 24);
    for (size_t i = 0; i < samples.size(); ++i) {
        AppendFixed(out, CChromatogram::ToLinearIndex(static_cast<int>(i)) / 15.0);
        out += ',';
        AppendFixed(out, samples[i] * toMilliVolts);
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return OrvOk;
}
