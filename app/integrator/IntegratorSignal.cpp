#include "integrator/IntegratorSignal.h"

#include "data/TimeAxis.h"

#include <algorithm>
#include <array>

namespace {

static_assert(
    CIntegratorSignal::kTableSize > TimeAxis::kStoredCount + 128, "the table must cover every index a run reaches");

// The time index of every stored index the integrator reaches in a run, built
// once: the time axis is looked up for each sample position many times.
const int* LinearTable()
{
    static const std::array<int, CIntegratorSignal::kTableSize> table = [] {
        std::array<int, CIntegratorSignal::kTableSize> t {};
        for (int i = 0; i < CIntegratorSignal::kTableSize; ++i)
            t[i] = TimeAxis::ToLinearIndex(i);
        return t;
    }();
    return table.data();
}

// The weight of each stored sample, as a double for the area sums.
const double* WeightTable()
{
    static const std::array<double, TimeAxis::kStoredCount> table = [] {
        std::array<double, TimeAxis::kStoredCount> w {};
        for (int i = 0; i < TimeAxis::kStoredCount; ++i)
            w[i] = TimeAxis::ToLinearIndex(i + 1) - TimeAxis::ToLinearIndex(i);
        return w;
    }();
    return table.data();
}

} // namespace

CIntegratorSignal::CIntegratorSignal(std::span<const float> samples, float fullScale)
    : m_samples(samples.data())
    , m_count(static_cast<int>(std::min<std::size_t>(samples.size(), TimeAxis::kStoredCount)))
    , m_fullScale(fullScale)
    , m_linear(LinearTable())
    , m_weights(WeightTable())
{ }

int CIntegratorSignal::SlowTimeIndex(int i)
{
    return TimeAxis::ToLinearIndex(i);
}
