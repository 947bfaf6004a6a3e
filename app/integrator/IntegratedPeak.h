#pragma once
// One peak of the integrator's result, with exactly the fields of a
// chromatogram peak, ready to be copied into one and added to its list.
#include <string>

struct IntegratedPeak
{
    std::string name; // left empty: the peak list names it "Unknown"
    unsigned char status = 0; // alarm and calibration flags, 0 from the integrator
    unsigned char mark = 0; // second flag byte, 0 from the integrator
    float retentionTime = 0; // s, time of the apex
    float startTime = 0; // s
    float endTime = 0; // s
    float baselineStart = 0; // mV, baseline level at the start time
    float baselineEnd = 0; // mV, baseline level at the end time
    float height = 0; // mV above the start level at the apex
    float referenceStart = 0; // mV, 0 from the integrator
    float referenceEnd = 0; // mV, 0 from the integrator
    float area = 0; // mV.s, above the baseline
    float concentration = 0; // ppm, 0 until quantified
};
