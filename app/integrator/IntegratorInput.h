#pragma once
// Everything the integrator reads from a chromatogram and its integration
// method. The thresholds are those of the method's mode (automatic or manual).
#include <span>

struct IntegratorInput
{
    std::span<const float> signal; // mV per stored index, already smoothed (the chromatogram's raw-data signal)
    float fullScale = 2498.0f; // mV, the detector's full scale
    float slopeUp = 0.1f; // mV/s, a rise steeper than this starts a peak
    float slopeDown = 0.1f; // mV/s, a fall steeper than this keeps a peak open
    float minHeight = 0.0f; // mV, lower peaks are not recorded
    int filterLevel = 0; // 0 (high filtering) to 3 (low filtering)
    int integrationDelay = 0; // s from the start before which no peak may start
};
