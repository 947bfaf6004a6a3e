/*
 * Computes the mean and s in two passes over the values, then picks out the points beyond the
 * lines in a third. Fewer than two values leave the chart undefined.
 */
#include "qc/ControlChart.h"

#include <cmath>

CControlChart MakeControlChart(const std::vector<double>& values)
{
    CControlChart chart;
    const size_t n = values.size();
    if (n < 2)
        return chart;
    double sum = 0;
    for (double v : values)
        sum += v;
    chart.mean = sum / static_cast<double>(n);
    double squares = 0;
    for (double v : values)
        squares += (v - chart.mean) * (v - chart.mean);
    chart.s = std::sqrt(squares / static_cast<double>(n - 1));
    chart.defined = true;
    chart.lower2 = chart.mean - 2 * chart.s;
    chart.upper2 = chart.mean + 2 * chart.s;
    chart.lower3 = chart.mean - 3 * chart.s;
    chart.upper3 = chart.mean + 3 * chart.s;
    for (size_t i = 0; i < n; ++i) {
        double off = std::fabs(values[i] - chart.mean);
        if (off > 2 * chart.s)
            chart.beyond2.push_back(i);
        // Such a point is in beyond2 as well; it takes at least 11 values for one to lie this far
        // out.
        if (off > 3 * chart.s)
            chart.beyond3.push_back(i);
    }
    return chart;
}
