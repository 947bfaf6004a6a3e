/*
 * Converts between stored and time indexes through running sums of the segment table, built at
 * compile time. Both directions find the segment first, then scale the offset within it.
 */
#include "data/TimeAxis.h"

namespace TimeAxis {
namespace {

constexpr int kStored[kSegmentCount]
    = { 960, 600, 480, 360, 240, 240, 120, 120, 120, 120, 96, 96, 96, 96, 72, 72, 72, 72, 48, 48, 48, 48, 48, 48, 48,
          48, 48, 48, 48, 48, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 24, 24, 24, 24, 24 };

struct Sums
{
    int stored[kSegmentCount + 1] = {};
    int time[kSegmentCount + 1] = {};
    constexpr Sums()
    {
        for (int k = 0; k < kSegmentCount; ++k) {
            stored[k + 1] = stored[k] + kStored[k];
            time[k + 1] = time[k] + kStored[k] * (k + 1);
        }
    }
};

constexpr Sums kSums;
// An edit to the table that changes either total stops the build here.
static_assert(kSums.stored[kSegmentCount] == kStoredCount);
static_assert(kSums.time[kSegmentCount] == kTimeCount);

} // namespace

int SegmentStoredCount(int segment)
{
    return segment >= 0 && segment < kSegmentCount ? kStored[segment] : 0;
}

int ToLinearIndex(int s)
{
    // Segment 0 maps one to one; negative indexes also pass through unchanged.
    if (s <= 960)
        return s;
    // The segment k with stored sums S(k) < s <= S(k+1).
    int k = 0;
    while (k < kSegmentCount - 1 && kSums.stored[k + 1] < s)
        ++k;
    return (s - kSums.stored[k]) * (k + 1) + kSums.time[k];
}

int ToCompressedIndex(int t)
{
    if (t <= 960)
        return t;
    int k = 0;
    while (k < kSegmentCount - 1 && kSums.time[k + 1] < t)
        ++k;
    // Time 1041 lies in segment 1: (1041 - 960) / 2 + 960 = 1000, which ToLinearIndex turns back
    // into 1040.
    return (t - kSums.time[k]) / (k + 1) + kSums.stored[k];
}

} // namespace TimeAxis
