#pragma once
// A small data directory of demonstration analyses for the review pages'
// pictures: a week of BTEX runs on one instrument (PID and ECD files, one
// ALARM, one calibration run), two TVOC readings and a file that is not an
// analysis. Chromatograms come from the synthetic generator and are
// integrated by the program's own integrator.

#include "quelio/CString.h"

// Writes the files into directory (which must exist). The number written.
int WriteReviewDemoData(const CString& directory);
