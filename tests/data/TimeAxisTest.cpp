/*
 * Checks the two-way mapping between stored sample indexes and time positions, where later samples
 * stand for longer spans.
 */
#include "data/TimeAxis.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeAxis, KnownValues)
{
    struct Case
    {
        int stored, time;
    };
    // Up to 960 both indexes agree; then each sample spans two positions, so 1560 maps to 960 +
    // 600*2 = 2160. Position 961 lies inside sample 960's span and maps back to it.
    const Case cases[] = { { 0, 0 }, { 1, 1 }, { 960, 960 }, { 961, 962 }, { 1560, 2160 }, { 5112, 54840 } };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeAxis::ToLinearIndex(c.stored), c.time) << c.stored;
        EXPECT_EQ(TimeAxis::ToCompressedIndex(c.time), c.stored) << c.time;
    }
    EXPECT_EQ(TimeAxis::ToCompressedIndex(961), 960);
    EXPECT_EQ(TimeAxis::ToCompressedIndex(2161), 1560);
}

TEST(TimeAxis, CompressedOfLinearIsIdentityOverTheTable)
{
    for (int s = 0; s <= TimeAxis::kStoredCount; ++s)
        ASSERT_EQ(TimeAxis::ToCompressedIndex(TimeAxis::ToLinearIndex(s)), s) << s;
    // A time position maps to the stored sample whose span holds it.
    for (int t = 1; t <= TimeAxis::kTimeCount; ++t) {
        int s = TimeAxis::ToCompressedIndex(t);
        ASSERT_LE(TimeAxis::ToLinearIndex(s), t) << t;
        ASSERT_GT(TimeAxis::ToLinearIndex(s + 1), t) << t;
    }
}

} // namespace
