/*
 * Copies a chromatogram's samples and method settings into an integrator input, runs the
 * integrator on it, and only then swaps the old peak list for the peaks found.
 */
#include "integrator/Integrate.h"

#include "data/Chromatogram.h"
#include "integrator/PeakIntegrator.h"

#include <memory>
#include <vector>

int Integrate(CChromatogram& chromatogram)
{
    const std::vector<float> signal = chromatogram.GetRawDataAll();

    IntegratorInput input;
    // The input holds only a span over this vector, so the vector must stay alive and unresized
    // until the integrator returns.
    input.signal = signal;
    input.fullScale = chromatogram.GetFullScale();
    input.slopeUp = chromatogram.GetSlopeUp();
    input.slopeDown = chromatogram.GetSlopeDown();
    input.minHeight = chromatogram.GetMinHeight();
    input.filterLevel = chromatogram.GetFilterSetting();
    // Whole seconds; the integrator multiplies by 15, so 10 s becomes time index 150.
    input.integrationDelay = chromatogram.GetIntDelay();

    // The integrator's working state is a few kilobytes: keep it off the stack.
    auto integrator = std::make_unique<CPeakIntegrator>();
    std::vector<IntegratedPeak> found;
    integrator->Integrate(input, found);

    // With no samples the result is empty, and the old peaks are still removed.
    chromatogram.RemoveAllPeaks();
    // At most 24 peaks arrive: with 23 held, a group of two is dropped whole.
    for (const IntegratedPeak& p : found) {
        CPeak peak;
        peak.SetName(p.name.c_str());
        peak.SetStatus(p.status);
        peak.SetMark(p.mark);
        peak.SetRetentionTime(p.retentionTime);
        peak.SetStartTime(p.startTime);
        peak.SetEndTime(p.endTime);
        peak.SetBaselineStart(p.baselineStart);
        peak.SetBaselineEnd(p.baselineEnd);
        peak.SetHeight(p.height);
        peak.SetRefStart(p.referenceStart);
        peak.SetRefEnd(p.referenceEnd);
        peak.SetArea(p.area);
        peak.SetConcentration(p.concentration);
        chromatogram.AddPeak(peak);
    }
    return chromatogram.GetPeakCount();
}
