/*
 * Checks synthetic runs on their way from settings to millivolts. Generate turns a Run into two
 * series of equal length: integers in steps of 0.0001 mV before the signal scale, and 16-bit
 * packed words. ToSignal and UnpackSample lead back to values that are compared with hand-worked
 * ones.
 */
#include "integrator/SyntheticChromatogram.h"

#include "data/TimeAxis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SyntheticChromatogram, PackedSamples)
{
    struct Case
    {
        std::int32_t value;
        std::uint16_t packed;
    };
    // The low 12 bits hold the magnitude, 0x1000 the sign, and the top three bits an exponent of
    // base 4. So 4096 is 1024 * 4, or 0x2400, and 2000000000 saturates at 4095 << 14.
    const Case cases[] = {
        { 0, 0x0000 },
        { 4095, 0x0FFF },
        { -4095, 0x1FFF },
        { 4, 0x0004 },
        { 4096, 0x2400 },
        { -16384, 0x5400 },
        { 4095 << 14, 0xEFFF },
        { 2000000000, 0xEFFF },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<std::uint16_t>(Synthetic::PackSample(c.value)), c.packed) << c.value;
    }
    EXPECT_EQ(Synthetic::UnpackSample(static_cast<std::int16_t>(0x1FFF)), -4095);
    EXPECT_EQ(Synthetic::UnpackSample(0x2001), 4);
    // Packing keeps the 12 leading bits.
    for (std::int32_t v : { 1, 777, 5000, -123456, 9999999 }) {
        const std::int32_t back = Synthetic::UnpackSample(Synthetic::PackSample(v));
        // A scaled magnitude is at least 1024, so the lost low bits stay below 1/1024: 9999999
        // returns as 2441 * 4096 = 9998336.
        EXPECT_LE(std::abs(back - v), std::abs(v) / 1024 + 1) << v;
        EXPECT_EQ(back < 0, v < 0) << v;
    }
}

TEST(SyntheticChromatogram, StoredSamplesAverageTheirTimePositions)
{
    Synthetic::Run run;
    run.storedCount = 2000;
    run.baseline = 1.0;
    run.baselineSlope = 0.5; // mV/s
    const Synthetic::Samples samples = Synthetic::Generate(run);
    ASSERT_EQ(samples.stored.size(), 2000u);
    ASSERT_EQ(samples.packed.size(), 2000u);
    for (int i : { 0, 959, 960, 1559, 1560, 1999 }) {
        const int first = TimeAxis::ToLinearIndex(i);
        const int last = TimeAxis::ToLinearIndex(i + 1);
        // A ramp averages to its value at the middle position; at 15 positions per second,
        // positions 10 and 11 give 0.7 s and 1.35 mV.
        const double mid = (first + last - 1) / 2.0 / 15.0;
        EXPECT_NEAR(samples.stored[i] * 0.0001, 1.0 + 0.5 * mid, 1e-3) << i;
        EXPECT_NEAR(Synthetic::UnpackSample(samples.packed[i]) * run.packFactor, 1.0 + 0.5 * mid, 2e-3 * (1.0 + mid))
            << i;
    }
}

TEST(SyntheticChromatogram, ScaleClipNoiseAndSeed)
{
    Synthetic::Run run;
    run.storedCount = 900;
    run.signalScale = 10.0f;
    // Sample 300 lies at 20 s, the apex, where 300000 is cut to 249800. The width of 0.5 s is 7.5
    // samples, 56.25 when squared.
    run.peaks = { { 20.0, 300000.0, 0.5 } };
    Synthetic::Samples clipped = Synthetic::Generate(run);
    const std::vector<float> signal = Synthetic::ToSignal(clipped.stored, clipped.signalScale);
    EXPECT_FLOAT_EQ(signal[300], 249800.0f);
    EXPECT_NEAR(signal[250], 300000.0 * std::exp(-0.5 * 50 * 50 / 56.25), 0.01);

    run.noise = 2.0;
    run.peaks.clear();
    const Synthetic::Samples a = Synthetic::Generate(run);
    const Synthetic::Samples b = Synthetic::Generate(run);
    run.seed = 2;
    const Synthetic::Samples c = Synthetic::Generate(run);
    EXPECT_EQ(a.stored, b.stored);
    EXPECT_NE(a.stored, c.stored);
    double sum = 0, squares = 0;
    for (std::int32_t v : a.stored) {
        const double mV = v * 10.0 * 0.0001;
        sum += mV;
        squares += mV * mV;
    }
    const double mean = sum / 900, sd = std::sqrt(squares / 900 - mean * mean);
    EXPECT_NEAR(mean, 0.0, 0.3);
    EXPECT_NEAR(sd, 2.0, 0.2);
}

TEST(SyntheticChromatogram, SmoothingAveragesNeighbours)
{
    const std::int32_t stored[] = { 10000, 20000, 60000, 20000 };
    const std::vector<float> s3 = Synthetic::ToSignal(stored, 1.0f, 3);
    // The window shrinks at the ends: (1 + 2) / 2 = 1.5 here, but (1 + 2 + 6) / 3 = 3 at the next
    // sample.
    EXPECT_FLOAT_EQ(s3[0], 1.5f);
    EXPECT_FLOAT_EQ(s3[1], 3.0f);
    EXPECT_FLOAT_EQ(s3[3], 4.0f);
    EXPECT_FLOAT_EQ(Synthetic::ToSignal(stored, 10.0f)[2], 60.0f);
}

} // namespace
