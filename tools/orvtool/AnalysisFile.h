#pragma once
// Opening an own analysis file (".PID", ".ECD") for the orvtool commands.

#include "quelio/CString.h"

class CChromatogram;

// Loads the analysis at path with its samples. A file that cannot be opened
// gets the data library's "Could not open file" message, one without the
// analysis signature and a first block "not an analysis file"; both return
// OrvFailed. A file cut short (fewer samples than it announces) is loaded
// as far as it goes, with "FILE: truncated: N of M samples" on standard error.
int OrvLoadAnalysis(const CString& path, CChromatogram& analysis);
