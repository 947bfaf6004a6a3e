#pragma once
// Runs the integrator over synthetic chromatograms, the signal taken from the
// generated stored samples with smoothing width 1.
#include "integrator/IntegratorSignal.h"
#include "integrator/PeakIntegrator.h"
#include "integrator/SyntheticChromatogram.h"

#include <memory>
#include <vector>

struct Integration
{
    std::vector<float> signal;
    std::vector<IntegratedPeak> peaks;
    CPeakIntegrator integrator;

    const CPeakIntegrator::Statistics& Stats() const { return integrator.GetStatistics(); }
    const CPeakBuilder::FinalPeak& Final(int i) const { return integrator.GetBuilder().GetPeak(i); }
};

inline IntegratorInput DefaultInput(int filterLevel)
{
    IntegratorInput input;
    input.filterLevel = filterLevel;
    input.slopeUp = 0.1f;
    input.slopeDown = 0.1f;
    input.minHeight = 1.0f;
    return input;
}

// The integrator is a few kilobytes of fixed state; keep it off the stack.
inline std::unique_ptr<Integration> Integrate(const Synthetic::Run& run, IntegratorInput input)
{
    auto result = std::make_unique<Integration>();
    const Synthetic::Samples samples = Synthetic::Generate(run);
    result->signal = Synthetic::ToSignal(samples.stored, samples.signalScale);
    input.signal = result->signal;
    input.fullScale = static_cast<float>(Synthetic::FullScale(run.signalScale));
    result->integrator.Integrate(input, result->peaks);
    return result;
}

inline Synthetic::Run RunOf(std::vector<Synthetic::Peak> peaks, int storedCount = 2000, double baseline = 5.0)
{
    Synthetic::Run run;
    run.storedCount = storedCount;
    run.baseline = baseline;
    run.peaks = std::move(peaks);
    return run;
}
