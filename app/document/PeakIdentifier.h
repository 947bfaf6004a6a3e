#pragma once
// CPeakIdentifier: names, quantifies and flags the peaks of a chromatogram
// with one assay library (sorted by retention time), and calibrates a library
// from an identified sample. It needs no document and no UI: the document,
// orvtool and the simulated instrument identify with it alike.

#include "data/Chromatogram.h"
#include "document/LibraryCompound.h"

#include <vector>

class CPeakIdentifier
{
public:
    // library must outlive the identifier.
    explicit CPeakIdentifier(const std::vector<CLibraryCompound>& library);

    // Names, quantifies and flags the "Unknown" peaks: closest-retention-time
    // compounds first, then largest-peak compounds.
    void Identify(CChromatogram& chromatogram) const;
    // Each closest-mode compound takes the unknown peak at or above the
    // minimum area nearest its retention time inside its window, when that
    // peak is also the compound's own choice among the unknown peaks.
    void IdentifyClosest(CChromatogram& chromatogram) const;
    // Each largest-mode compound takes the largest unknown peak inside its
    // window, unless it is below the minimum area.
    void IdentifyLargest(CChromatogram& chromatogram) const;
    // Concentration (ppm) of a peak of the given area (mV.s) for library
    // position: the analysis's k-factor of that position, when it is not 1,
    // replaces the compound's. 0 outside the library.
    float GetPeakConcentration(const CChromatogram& chromatogram, int position, float area) const;

    // Calibrates every calibration compound of library from the peak of
    // sample that bears its name (see CLibraryCompound::Calibrate). Returns
    // the number of compounds calibrated. The library keeps its order,
    // though a calibrated retention time may move a compound out of it.
    static int Calibrate(std::vector<CLibraryCompound>& library, const CChromatogram& sample);

private:
    // Names the peak after library position, sets its concentration and its
    // alarm flag (concentration above the alarm level).
    void LabelPeak(CChromatogram& chromatogram, int peakIndex, int position) const;

    const std::vector<CLibraryCompound>& m_library;
};
