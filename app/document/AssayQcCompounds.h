#pragma once
// The compounds of an assay as quality control sees them: each library
// compound with its calibration curve, the check-standard nominal (typed, else
// the compound's calibration concentration), the MDL and the reporting limit
// from the assay's QC limits. The curves point into the assay, which must
// outlive the list and stay unchanged while it is used.

#include "qc/QcEvaluation.h"

#include <vector>

class CAssay;

std::vector<CQcCompound> QcCompoundsOf(const CAssay& assay);
