#include "orvtool/AnalysisFile.h"

#include "data/Chromatogram.h"
#include "data/QuelMessage.h"
#include "orvtool/OrvTool.h"
#include "quelio/ArchiveFile.h"
#include "quelio/FileOps.h"

int OrvLoadAnalysis(const CString& path, CChromatogram& analysis)
{
    CArchiveFile file;
    if (!file.Open(path.c_str(), CArchiveFile::modeRead)) {
        QuelShowMessage(QuelFormat("Could not open file: %s!", path.c_str()), QuelFileErrorText(file.GetError()));
        return OrvFailed;
    }
    // A file cut short before its first block would read as defaults.
    if (!CChromatogram::HasAnalysisRecord(file) || !analysis.Load(file, 1)) {
        OrvError("%s: not an analysis file", OrvPrintable(path).c_str());
        return OrvFailed;
    }
    analysis.SetFileName(path);
    // A file cut short is read as far as it goes, and said so.
    if (analysis.IsTruncated())
        OrvError("%s: %s", OrvPrintable(path).c_str(), analysis.GetTruncationText().c_str());
    return OrvOk;
}
