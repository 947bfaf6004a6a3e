#pragma once
// Method detection limit from replicate low-level analyses:
// MDL = t(n - 1, 0.99) x s, with s the sample standard deviation of the n
// replicate results and t Student's one-sided 99 % value.

#include <vector>

// At least this many replicates make an MDL.
constexpr int kMdlMinReplicates = 7;

// Student's t for a one-sided 99 % confidence at the given degrees of
// freedom (3.143 at 6). Between the table's rows the value of the next
// smaller tabulated degrees of freedom is taken (the larger t); 0 below 1.
double StudentT99(int degreesOfFreedom);

struct CDetectionLimit
{
    int count = 0; // replicates used
    double mean = 0; // ppm
    double stdDev = 0; // ppm, sample standard deviation (n - 1)
    double t = 0; // Student's t at n - 1
    double mdl = 0; // ppm, t x s
    bool valid = false; // false with fewer than kMdlMinReplicates results
};

// The MDL of the replicate results (ppm).
CDetectionLimit MethodDetectionLimit(const std::vector<float>& replicates);
