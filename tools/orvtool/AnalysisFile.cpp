#include "orvtool/AnalysisFile.h"

#include "quelio/ArchiveFile.h"
#include "data/Chromatogram.h"
#include "orvtool/OrvTool.h"
#include "data/QuelMessage.h"

int OrvLoadAnalysis(const CString& path, CChromatogram& analysis)
{
    CArchiveFile file;
    if (!file.Open(path.c_str(), CArchiveFile::modeRead)) {
        QuelShowMessage(QuelFormat("Could not open file: %s!", path.c_str()));
        return OrvFailed;
    }
    if (!analysis.Load(file, 1)) {
        OrvError("%s: not an analysis file", OrvPrintable(path).c_str());
        return OrvFailed;
    }
    analysis.SetFileName(path);
    return OrvOk;
}
