#pragma once
// Conversions between values and the integer fields of the instrument
// records: rounded to the nearest integer and saturated at the field's range,
// so that an out-of-range value never wraps (NaN gives 0). Also brings in the
// byte block the codecs build records in.

#include <string> // LittleEndian.h uses std::string without including it

#include "data/LittleEndian.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace RecordConvert {

template<class T> T Round(double value)
{
    if (!(value == value))
        return 0;
    value = std::round(value);
    if (value <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (value >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// Truncated toward zero, saturated.
template<class T> T Truncate(double value)
{
    if (!(value == value))
        return 0;
    value = std::trunc(value);
    if (value <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (value >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

} // namespace RecordConvert
