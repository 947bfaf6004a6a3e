/*
 * Reads an assay file into a CAssay and finds the assay file that lies beside an analysis. Reading
 * goes from opening through a check for the assay block to the archive itself, and reports its
 * failures as it meets them. The search reports nothing and answers with an empty string.
 */
#include "orvtool/AssayFile.h"

#include "orvtool/OrvTool.h"

#include "data/Chromatogram.h"
#include "document/Assay.h"
#include "quelio/ArchiveFile.h"
#include "quelio/FileOps.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

int OrvReadAssayFile(CAssay& assay, const std::string& path)
{
    CArchiveFile file;
    if (!file.Open(path.c_str(), CArchiveFile::modeRead)) {
        OrvError(
            "Could not open file \"%s\"! (%s)", OrvPrintable(path).c_str(), QuelFileErrorText(file.GetError()).c_str());
        return OrvFailed;
    }
    if (!CAssay::HoldsAssayBlock(file)) {
        OrvError("Could not open file \"%s\"! (no assay block found in it)", OrvPrintable(path).c_str());
        return OrvFailed;
    }
    assay.SetAssayName(CString(path));
    assay.SetAssayID(0);
    // The callback only reports a duplicate compound; the result stays OrvOk.
    assay.ArchiveIn(file, [] { OrvError("Error! Compound already in library."); });
    file.Close();
    return OrvOk;
}

std::string OrvAssayBeside(const std::string& analysisPath, const CChromatogram& analysis)
{
    const CString& name = analysis.GetAssayName();
    // Both separators count on every platform: "C:\A\X.APP" named by "runs/1.PID" is looked for as
    // "runs/X.APP".
    const size_t slash = name.find_last_of("/\\");
    const std::string title = slash == CString::npos ? std::string(name) : std::string(name.substr(slash + 1));
    if (title.empty() || title == "." || title == "..")
        return std::string();
    const fs::path candidate = fs::path(analysisPath).parent_path() / title;
    std::error_code ec;
    return fs::is_regular_file(candidate, ec) ? candidate.string() : std::string();
}
