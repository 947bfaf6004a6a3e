#pragma once
// What the audit trail says of an analysis before and after a change: its
// integration parameters, its peak table in summary and its notes.

#include <string>

class CChromatogram;

struct CAnalysisSummary
{
    std::string method; // "auto filter=2 slope-up=1 ..." (mV/s, mV, mV*s, s)
    std::string peaks; // "3 peaks: Benzene 64.2 s 12.5 ppm; ..."
    std::string notes;

    static CAnalysisSummary Of(const CChromatogram& analysis);
    bool SameResults(const CAnalysisSummary& other) const { return method == other.method && peaks == other.peaks; }
};
