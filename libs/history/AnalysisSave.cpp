/*
 * Puts an analysis over its file by handing the history a writer callback, so the history decides
 * when the new bytes take the file's place. The summaries of both states join the change first,
 * and the modified flag follows the outcome.
 */
#include "history/AnalysisSave.h"

#include "data/Chromatogram.h"
#include "quelio/ArchiveFile.h"

void QuelAddSummaryDetails(CHistoryChange& change, const CAnalysisSummary& before, const CAnalysisSummary& after)
{
    change.details.emplace_back("method-before", before.method);
    change.details.emplace_back("method-after", after.method);
    change.details.emplace_back("peaks-before", before.peaks);
    change.details.emplace_back("peaks-after", after.peaks);
    change.details.emplace_back("notes-before", before.notes);
    change.details.emplace_back("notes-after", after.notes);
}

int QuelSaveAnalysisWithHistory(CChromatogram& analysis, const std::string& path, const CAnalysisSummary& before,
    CHistoryChange change, std::string* problem)
{
    QuelAddSummaryDetails(change, before, CAnalysisSummary::Of(analysis));
    CAnalysisHistory history(path);
    const int wasModified = analysis.HasBeenModified();
    const int saved = history.Change(
        change,
        [&analysis](const std::string& staging) {
            CArchiveFile file;
            // A 0 from here, or from a failed Close below, tells Change that the staged file is
            // not whole.
            if (!file.Open(staging.c_str(), CArchiveFile::modeCreate | CArchiveFile::modeWrite))
                return 0;
            analysis.Save(file);
            return file.Close();
        },
        problem);
    // A refused change puts back the flag read before saving, so unsaved edits still count as
    // unsaved.
    analysis.SetModified(saved ? 0 : wasModified);
    return saved;
}
