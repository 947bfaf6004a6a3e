#pragma once
// Reading an analysis file (".PID", ".ECD") or TVOC file (".VOC") into the
// rows of the results store: its header and peaks (the samples are not
// needed), the compounds its peaks name, and the file's size, time and
// SHA-256.

#include "store/StoredAnalysis.h"

#include <string>

class CChromatogram;
class CVOCAnalysis;

enum class StoreFileKind { Analysis, Tvoc, Other };

// By extension, in any case.
StoreFileKind StoreKindOfPath(const std::string& path);
// The part of a path after its last "/" or "\".
std::string StoreFileNameOf(const std::string& path);

// The rows of a chromatogram read from a file (file facts left to the caller).
StoredAnalysis StoreAnalysisOf(const CChromatogram& analysis);
StoredTvoc StoreTvocOf(const CVOCAnalysis& reading);

// Reads the file at path. False, with the reason in message, when it cannot
// be read or is not a complete record of its kind. The digest is of the
// bytes read.
bool StoreReadAnalysisFile(const std::string& path, StoredAnalysis& analysis, std::string& message);
bool StoreReadTvocFile(const std::string& path, StoredTvoc& reading, std::string& message);
