#pragma once
// Saving an analysis over its file with its record kept: the old bytes
// become a version and the trail gets the integration parameters, the peak
// table and the notes before and after the change.

#include "history/AnalysisHistory.h"
#include "history/AnalysisSummary.h"

#include <string>

class CChromatogram;

// before: the summary of the analysis as its file holds it. 1 when saved
// (or unchanged); else 0 with the reason in *problem and the file as it was.
int QuelSaveAnalysisWithHistory(CChromatogram& analysis, const std::string& path, const CAnalysisSummary& before,
    CHistoryChange change, std::string* problem = nullptr);

// The summaries as trail fields ("method-before", "peaks-after", ...).
void QuelAddSummaryDetails(CHistoryChange& change, const CAnalysisSummary& before, const CAnalysisSummary& after);
