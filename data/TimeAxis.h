#pragma once
// The instrument's compressed time axis. Samples are stored at the full rate
// of 15 time positions per second at first and ever sparser later: in segment
// k (from 0) one stored sample stands for k + 1 time positions. 47 segments
// cover 5112 stored samples and 54840 time positions (3656 s).

namespace TimeAxis {

constexpr int kSegmentCount = 47;
constexpr int kStoredCount = 5112; // stored samples covered by the table
constexpr int kTimeCount = 54840; // time positions covered by the table
constexpr int kPositionsPerSecond = 15;

// Stored samples per segment.
int SegmentStoredCount(int segment);

// Stored index to time index (15 per second). Indexes beyond the table are
// extended with the last segment's spacing.
int ToLinearIndex(int stored);
// Time index to stored index, truncating toward zero within a segment.
int ToCompressedIndex(int time);

inline float TimeOfIndex(int time)
{
    return static_cast<float>(time) * (1.0f / 15.0f);
}

} // namespace TimeAxis
