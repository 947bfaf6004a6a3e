#pragma once
// The integration-method parameters a user may set, with their units and the
// ranges the integration-method dialog accepts. One table for every place
// that takes them from a user (the dialog's checks, orvtool integrate's
// options and its help), so that the ranges cannot drift apart.

#include <cmath>
#include <cstddef>

struct IntMethodParameter
{
    const char* option; // command-line option, such as "--slope-up"
    const char* label; // the dialog's field, such as "Slope Up"
    const char* unit; // "mV/s", "mV", "mV.s", "s", or "" for none
    double minimum; // smallest accepted value
    double maximum; // largest accepted value
    bool whole; // only whole numbers
    const char* note; // what the values mean, or ""
};

enum IntMethodParameterId { kParamFilter, kParamSlopeUp, kParamSlopeDown, kParamMinHeight, kParamMinArea, kParamDelay };

// Indexed by IntMethodParameterId. The filter level is shown 1 to 4; the
// integration method stores it 0 to 3.
inline constexpr IntMethodParameter kIntMethodParameters[] = {
    { "--filter", "Filter Level", "", 1, 4, true, "1 (high filtering) to 4 (low filtering)" },
    { "--slope-up", "Slope Up", "mV/s", 0.001, 100000, false, "" },
    { "--slope-down", "Slope Down", "mV/s", 0.001, 100000, false, "" },
    { "--min-height", "Minimum Height", "mV", 0, 100000, false, "" },
    { "--min-area", "Minimum Area", "mV.s", 0, 100000, false, "" },
    { "--delay", "Integration Delay", "s", 0, 1000, true, "" },
};
inline constexpr size_t kIntMethodParameterCount = sizeof kIntMethodParameters / sizeof kIntMethodParameters[0];

// True when value may be given for the parameter: finite, in its range, whole
// where it must be.
inline bool IsValidIntMethodValue(const IntMethodParameter& p, double value)
{
    if (!std::isfinite(value) || value < p.minimum || value > p.maximum)
        return false;
    return !p.whole || value == std::floor(value);
}
