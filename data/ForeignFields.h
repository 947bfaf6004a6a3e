#pragma once
// Helpers the fixed-layout foreign formats share (Tern200, Lindquay raw):
// the reason a path form fails with, and truncation into integer fields.

#include <cmath>
#include <limits>
#include <string>

namespace ForeignFields {

// 0, with why in *reason when one is asked for.
inline int FormatFailed(std::string* reason, const std::string& why)
{
    if (reason)
        *reason = why;
    return 0;
}

// Truncation toward zero into an integer field, saturating where the value
// does not fit (and 0 for NaN), so that no value can overflow a field.
template<typename T> T TruncateTo(double value)
{
    if (!(value == value))
        return 0;
    constexpr double high = static_cast<double>(std::numeric_limits<T>::max());
    constexpr double low = static_cast<double>(std::numeric_limits<T>::min());
    if (value >= high)
        return std::numeric_limits<T>::max();
    if (value <= low)
        return std::numeric_limits<T>::min();
    return static_cast<T>(value);
}

// A value times scale, truncated toward zero into an integer field, where a
// product that lies within float rounding of a whole number is that number:
// a value read from a field (count / scale, as a float) writes the same
// count again, not one less.
template<typename T> T TruncateScaled(float value, double scale)
{
    const double product = static_cast<double>(value) * scale;
    const double nearest = std::round(product);
    const double slack = std::fabs(product) * 2.4e-7 + 1e-9; // two float ulps
    return TruncateTo<T>(std::fabs(product - nearest) <= slack ? nearest : product);
}

} // namespace ForeignFields
