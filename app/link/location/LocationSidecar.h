#pragma once
// The location of an analysis, kept in a small text file beside it so that
// the analysis file stays exactly as the instrument's format has it: for
// "A8100100.PID" the file "A8100100.PID.location" (docs/file-formats.md):
//
//   Orvane location 1
//   latitude 52.118723
//   longitude 4.491667
//   fix-time 2026-12-19T12:00:14Z
//
// or, when the receiver had no fix, the first line and "no fix". Numbers are
// written and read without regard to the locale.

#include "link/location/LocationFix.h"

#include <string>

namespace LocationSidecar {

constexpr const char* Extension = ".location";
constexpr size_t kMaxBytes = 4096;

// The sidecar's path for an analysis file.
std::string PathFor(const std::string& analysisPath);
// The file's text for a fix.
std::string Format(const CLocationFix& fix);
// The fix of a file's text; false when the text is not a location record
// (wrong first line, a coordinate out of range, a missing field).
bool Parse(const std::string& text, CLocationFix& fix);

// Writes the sidecar of an analysis (atomically); 1 on success, else 0 with
// errno or the file error in *error.
int Write(const std::string& analysisPath, const CLocationFix& fix, int* error = nullptr);
// Reads the sidecar of an analysis. 1: found and read (fix.valid false for
// "no fix"); 0: no sidecar or not readable as one.
int Read(const std::string& analysisPath, CLocationFix& fix);

} // namespace LocationSidecar
