#pragma once
// A peak as one detector channel saw it. Positions are stored indexes.

struct PeakCandidate
{
    int level = 0; // detector level 0 to 3 (resolution factor 1, 2, 4, 8)
    int apex = 0; // stored index of the apex
    int start = 0; // stored index where the rise began
    int end = 0; // stored index of the end, 0 until known
    float height = 0; // mV, apex value minus the level at the start
    int rider = 0; // 1 when it rides on the tail of the channel's main candidate
    int group = 0; // group number it was found in
    int cluster = 0; // cluster number given when its group is closed
};
