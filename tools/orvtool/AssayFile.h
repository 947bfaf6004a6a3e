#pragma once
// Opening an assay file (".APP") for the orvtool commands, and finding the
// assay an analysis names.

#include "quelio/CString.h"

#include <string>

class CAssay;
class CChromatogram;

// Reads the assay file at path as the program opens it, reporting a file
// that cannot be opened and every compound dropped as a duplicate.
// OrvOk or OrvFailed.
int OrvReadAssayFile(CAssay& assay, const std::string& path);

// The assay file the analysis at analysisPath names, looked for beside it:
// the last part of its assay name (after "/" or "\"). Empty when the
// analysis names none or no such file is there.
std::string OrvAssayBeside(const std::string& analysisPath, const CChromatogram& analysis);
