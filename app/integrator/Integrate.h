#pragma once
// Integrate: re-integrates a chromatogram on the PC with its own integration
// method, as the instrument would, and replaces its peak list.

class CChromatogram;

// Replaces the chromatogram's peaks by those the integrator finds in its
// stored samples (the smoothed signal of GetRawData) with the thresholds of
// the method's mode, its filter level and integration delay. The new peaks are
// named "Unknown" and carry no concentration. Returns the number of peaks.
int Integrate(CChromatogram& chromatogram);
