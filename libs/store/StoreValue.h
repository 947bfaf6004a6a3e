#pragma once
// StoreValue: one value passed to or read from the results store: nothing
// (SQL NULL), a 64-bit integer, a double or a byte string. Texts are kept as
// bytes, so that any tag or name (quotes, NUL bytes, bytes that are not
// UTF-8) goes in and comes back exactly.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

using StoreValue = std::variant<std::monostate, int64_t, double, std::string>;
using StoreRow = std::vector<StoreValue>;
using StoreRows = std::vector<StoreRow>;

inline int64_t StoreInt(const StoreValue& v)
{
    if (const int64_t* i = std::get_if<int64_t>(&v))
        return *i;
    if (const double* d = std::get_if<double>(&v))
        return static_cast<int64_t>(*d);
    return 0;
}

inline double StoreReal(const StoreValue& v)
{
    if (const double* d = std::get_if<double>(&v))
        return *d;
    if (const int64_t* i = std::get_if<int64_t>(&v))
        return static_cast<double>(*i);
    return 0.0;
}

inline std::string StoreBytes(const StoreValue& v)
{
    if (const std::string* s = std::get_if<std::string>(&v))
        return *s;
    return std::string();
}
