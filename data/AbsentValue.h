#pragma once
// A float that marks a value the archive reader did not find: the reader
// leaves a missing value as it was, so a variable preset to this NaN tells
// "absent" from any value a record can hold (NaNs are written with their own
// bits, never this pattern by our writers).

#include <cstdint>
#include <cstring>

inline constexpr uint32_t kAbsentValueBits = 0x7FC5A5A5u;

inline float AbsentValue()
{
    float f;
    std::memcpy(&f, &kAbsentValueBits, sizeof f);
    return f;
}

inline bool IsAbsent(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits == kAbsentValueBits;
}
