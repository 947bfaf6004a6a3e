#pragma once
// CQcLimits: the quality-control limits of an assay and the per-compound
// values quality control needs beside the calibration: the check-standard
// nominal, the reporting limit and the method detection limit with the
// replicate results it was worked out from. Kept in the assay file's
// optional "[Quality Control]" block, written only when something differs
// from the defaults (docs/file-formats.md).

#include "quelio/CString.h"

#include <vector>

class CQuelArchive;

struct CQcCompoundLimits
{
    int detector = 1; // 0 ECD, 1 PID
    int column = 0; // 0, 1, 2 for A, B, C
    CString name;
    float nominal = 0; // ppm, typed check-standard nominal; 0: the calibration concentration
    float reportingLimit = 0; // ppm, typed; 0: the multiple of the MDL
    float mdl = 0; // ppm, method detection limit; 0: none
    std::vector<float> replicates; // ppm, the MDL study's results

    bool operator==(const CQcCompoundLimits& o) const = default;
};

class CQcLimits
{
public:
    static constexpr const char* kBlockName = "Quality Control";

    float r2Min = 0.995f; // calibration r^2 at least this ...
    float rfRsdMax = 30.0f; // ... or response-factor %RSD at most this, percent
    float pointErrorMax = 30.0f; // each point's back-calculated %error within +-this
    float checkDiffMax = 20.0f; // check standard %D within +-this
    float duplicateRpdMax = 20.0f; // duplicate RPD at most this, percent
    float confirmRpdMax = 40.0f; // second-column RPD at most this, percent
    float confirmWindow = 30.0f; // minutes between the two columns' analyses
    float reportingLimitMultiple = 3.0f; // reporting limit = this x MDL unless typed

    std::vector<CQcCompoundLimits> compounds;

    bool operator==(const CQcLimits& o) const = default;

    // True when anything differs from a new CQcLimits (the block is written).
    bool IsSet() const;
    // The entry of the compound, or null.
    const CQcCompoundLimits* Find(int detector, int column, const CString& name) const;
    // The entry of the compound, added when missing.
    CQcCompoundLimits& Edit(int detector, int column, const CString& name);
    // The reporting limit in force for entry (typed, else the multiple of the
    // MDL); 0 when there is none.
    float ReportingLimit(const CQcCompoundLimits& entry) const;

    // Writes the block (name line included).
    void ArchiveOut(CQuelArchive& ar) const;
    // Reads the block's lines after its name line over defaults. Unknown lines
    // are skipped; reading stops at the next block or the end, and counts are
    // not trusted.
    void ArchiveIn(CQuelArchive& ar);
};
