#pragma once
// ANDI/AIA chromatography files (ASTM E1947; netCDF classic format): the
// common interchange format for chromatograms.
//
// Export writes the trace on a uniform time axis of 15 points per second (the
// detector's rate): the instrument's compressed axis, where one stored sample
// stands for several time positions later in the run, is expanded by giving
// each position its stored sample's value. Import takes any uniform sampling
// interval, resamples it to 15 points per second by linear interpolation and
// stores the mean of the positions each compressed sample stands for, so a
// file this program exported reads back sample for sample. Values that are
// absent are -9999, as the standard has it. docs/file-formats.md says more.

#include <cstddef>
#include <string>

class CChromatogram;

namespace Andi {

constexpr float kAbsent = -9999.0f;
constexpr size_t kMaxPoints = 10'000'000; // ordinate values read at most
constexpr size_t kMaxPeaks = 10'000; // peaks read at most
constexpr unsigned long long kMaxFileBytes = 256ull << 20; // bytes of a file read at most

// Each returns 1 on success, else 0 with the reason in error (when given).
int SaveAndiFile(CChromatogram& chromatogram, const std::string& path, std::string* error = nullptr);
int LoadAndiFile(CChromatogram& chromatogram, const std::string& path, std::string* error = nullptr);
// The same reader over bytes in memory (for the fuzz target).
int LoadAndiMemory(CChromatogram& chromatogram, const void* data, size_t size, std::string* error = nullptr);

} // namespace Andi
