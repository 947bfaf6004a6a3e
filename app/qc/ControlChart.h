#pragma once
// A control chart of repeated measurements (a check standard's results in
// time order): the mean, the sample standard deviation s (n - 1), the
// warning lines mean +- 2 s and the control lines mean +- 3 s, and the points
// beyond each.

#include <cstddef>
#include <vector>

struct CControlChart
{
    bool defined = false; // two values or more
    double mean = 0;
    double s = 0;
    double lower2 = 0, upper2 = 0; // mean -+ 2 s
    double lower3 = 0, upper3 = 0; // mean -+ 3 s
    std::vector<size_t> beyond2; // indexes of values outside mean +- 2 s
    std::vector<size_t> beyond3; // indexes of values outside mean +- 3 s (drawn red)
};

CControlChart MakeControlChart(const std::vector<double>& values);
