// orvtool export-andi DIR [--out OUTDIR]: every analysis below DIR as an ANDI
// chromatography file, NAME-PID.cdf or NAME-ECD.cdf beside it (or at the same
// place below OUTDIR). A file that cannot be read or written is named and the
// rest are done; the exit status says whether all were.

#include "data/AndiFormat.h"
#include "data/Chromatogram.h"
#include "orvtool/AnalysisFile.h"
#include "orvtool/BatchFiles.h"
#include "orvtool/OrvTool.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

int OrvExportAndi(const std::vector<std::string>& args)
{
    std::string dir, out;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--out" && i + 1 < args.size())
            out = args[++i];
        else if (dir.empty() && args[i].rfind("--", 0) != 0)
            dir = args[i];
        else {
            OrvError("export-andi: unexpected argument %s (usage: orvtool export-andi DIR [--out OUTDIR])",
                OrvPrintable(args[i]).c_str());
            return OrvUsage;
        }
    }
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) {
        OrvError("export-andi: give a data directory (usage: orvtool export-andi DIR [--out OUTDIR])");
        return OrvUsage;
    }
    int failed = 0;
    std::vector<std::string> files = OrvCollectAnalyses({ dir }, failed);
    COrvProgress progress(files.size());
    int written = 0;
    for (const std::string& file : files) {
        progress.Step(file);
        CChromatogram analysis;
        if (OrvLoadAnalysis(CString(file), analysis) != OrvOk) {
            ++failed;
            continue;
        }
        fs::path source(file);
        std::string ext = source.extension().string().substr(1);
        for (char& c : ext)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        fs::path target = source.parent_path() / (source.stem().string() + "-" + ext + ".cdf");
        if (!out.empty()) {
            target = fs::path(out) / fs::relative(target, dir, ec);
            fs::create_directories(target.parent_path(), ec);
        }
        std::string error;
        if (!Andi::SaveAndiFile(analysis, target.string(), &error)) {
            OrvError("%s: %s", OrvPrintable(target.string()).c_str(), OrvPrintable(error).c_str());
            ++failed;
            continue;
        }
        ++written;
    }
    std::printf("%d ANDI files written, %d analyses could not be exported\n", written, failed);
    return failed ? OrvFailed : OrvOk;
}
