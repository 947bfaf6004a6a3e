// Integrate on a chromatogram: samples received in the packed form, the
// chromatogram's own method and smoothing, the peak list replaced.

#include "data/Chromatogram.h"
#include "integrator/Integrate.h"
#include "integrator/SyntheticChromatogram.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// At 15 samples a second 2400 samples would end at 160 s. Later samples stand for longer steps, so
// the run reaches 336 s and the peak at 280 s lies inside it.
CChromatogram ThreePeakAnalysis()
{
    Synthetic::Run run;
    run.storedCount = 2400; // 336 s
    run.baseline = 5.0;
    run.noise = 0.02;
    run.peaks = { { 60.0, 40.0, 1.5, 1.0 }, { 150.0, 25.0, 2.0, 1.3 }, { 280.0, 12.0, 4.0, 1.0 } };
    Synthetic::Samples samples = Synthetic::Generate(run);
    CChromatogram c;
    // The length of the packed data and the number of samples are passed separately, as packing
    // makes them differ.
    c.SetData(static_cast<int>(samples.packed.size()), samples.packed.data(), run.storedCount,
        static_cast<float>(samples.packFactor));
    return c;
}

TEST(IntegrateChromatogram, ReplacesThePeakListWithTheFoundPeaks)
{
    CChromatogram c = ThreePeakAnalysis();
    CPeak old;
    old.SetName("Benzene");
    // Lies beyond the end of the run, so this peak cannot be mistaken for a found one. The count
    // of three and the name "Unknown" show that it was removed.
    old.SetRetentionTime(999.0f);
    c.AddPeak(old);
    c.SetMode(1);
    c.SetAutoSlopeUp(0.1f);
    c.SetAutoSlopeDown(0.1f);
    c.SetAutoMinHeight(1.0f);
    c.SetFilterLevel(2);

    ASSERT_EQ(Integrate(c), 3);
    const float expected[3] = { 60.0f, 150.0f, 280.0f };
    for (int i = 0; i < 3; ++i) {
        CPeak p;
        ASSERT_TRUE(c.GetPeak(i, &p));
        EXPECT_EQ(p.GetName(), "Unknown");
        EXPECT_NEAR(p.GetRetentionTime(), expected[i], 1.0f) << i;
        EXPECT_GT(p.GetArea(), 0.0f);
        EXPECT_LT(p.GetStartTime(), p.GetRetentionTime());
        EXPECT_GT(p.GetEndTime(), p.GetRetentionTime());
    }
    EXPECT_EQ(c.GetTextCount(), 3) << "one label per new peak";
    EXPECT_GE(c.GetLineCount(), CChromatogram::kMarkerLines + 3) << "marker lines and a baseline per peak";
}

TEST(IntegrateChromatogram, UsesTheThresholdsOfTheMethodsMode)
{
    CChromatogram c = ThreePeakAnalysis();
    c.SetManualSlopeUp(0.1f);
    c.SetManualSlopeDown(0.1f);
    c.SetManualMinHeight(1.0f);
    // The tallest peak is 40 mV, so mode 1, which takes the auto values, finds none. Mode 0 takes
    // the manual limit of 1 mV and finds all three in the same data.
    c.SetAutoMinHeight(100.0f); // higher than every peak
    c.SetMode(1);
    EXPECT_EQ(Integrate(c), 0);
    c.SetMode(0);
    EXPECT_EQ(Integrate(c), 3);
}

TEST(IntegrateChromatogram, EmptyChromatogramGivesNoPeaks)
{
    CChromatogram c;
    EXPECT_EQ(Integrate(c), 0);
    EXPECT_EQ(c.GetPeakCount(), 0);
}

} // namespace
