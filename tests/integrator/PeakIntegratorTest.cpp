/*
 * Runs the integrator over generated chromatograms whose peaks are known, and compares the peak
 * list with the values put in. Most tests go through the fixture's Integrate, which generates the
 * samples, turns them into a signal and keeps the integrator, so that its statistics and the links
 * between final peaks can be checked too. Times are in seconds, at 15 time positions a second, and
 * the stored samples lie further apart later in the run. The last test compares digests of whole
 * results, so it fails on a change of a single bit.
 */
#include "IntegratorFixture.h"

#include "data/TimeAxis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using Synthetic::Peak;

TEST(PeakIntegrator, EmptyChromatogramHasNoPeaks)
{
    CPeakIntegrator integrator;
    // Starts with three stale entries, to show that Integrate empties the list even when there is
    // no signal.
    std::vector<IntegratedPeak> peaks(3);
    IntegratorInput input = DefaultInput(3);
    input.slopeUp = -1.0f; // would start a peak on any signal
    EXPECT_EQ(integrator.Integrate(input, peaks), 0);
    EXPECT_TRUE(peaks.empty());
}

TEST(PeakIntegrator, FlatSignalHasNoCandidateAtAnyFilterLevel)
{
    // Covers zero, a positive and a negative level, and a trace that lies at full scale from end
    // to end.
    for (double level : { 0.0, 12.5, -40.0, 2498.0 }) {
        for (int filter = 0; filter <= 3; ++filter) {
            auto r = Integrate(RunOf({}, 3000, level), DefaultInput(filter));
            EXPECT_TRUE(r->peaks.empty()) << level << " " << filter;
            // Stricter than an empty peak list: no candidate may even have formed a group that was
            // dropped later.
            EXPECT_EQ(r->Stats().groups, 0) << level << " " << filter;
        }
    }
}

TEST(PeakIntegrator, FilterLevelSelectsTheChannels)
{
    struct Case
    {
        int filter;
        bool runs[4]; // levels 1, 2, 4, 8
    };
    // A filter level n runs the channels from index 3 - n upwards. Level 1, for example, runs
    // indexes 2 and 3, which are the widths 4 and 8.
    const Case cases[] = {
        { 0, { false, false, false, true } },
        { 1, { false, false, true, true } },
        { 2, { false, true, true, true } },
        { 3, { true, true, true, true } },
    };
    for (const Case& c : cases) {
        auto r = Integrate(RunOf({ { 20, 200, 0.6 } }), DefaultInput(c.filter));
        ASSERT_EQ(r->peaks.size(), 1u) << c.filter;
        EXPECT_NEAR(r->peaks[0].retentionTime, 20.0f, 0.07f) << c.filter;
        for (int level = 0; level < 4; ++level) {
            // A channel that is switched off must not be fed at all, and one that is on must find
            // the peak by itself.
            EXPECT_EQ(r->Stats().feeds[level] > 0, c.runs[level]) << c.filter << " level " << level;
            EXPECT_EQ(r->Stats().candidates[level] > 0, c.runs[level]) << c.filter << " level " << level;
        }
    }
}

TEST(PeakIntegrator, ClippedTopGetsAnApexHalfWayAlongTheRun)
{
    // Apex between two samples, 4 samples sigma: exactly 10 samples reach
    // full scale.
    auto r = Integrate(RunOf({ { 20.0 + 0.5 / 15.0, 5495.0, 4.0 / 15.0 } }, 600), DefaultInput(3));

    int firstClipped = -1;
    int clipped = 0;
    for (int i = 0; i < static_cast<int>(r->signal.size()); ++i) {
        if (r->signal[i] >= 2498.0f) {
            if (firstClipped < 0)
                firstClipped = i;
            ++clipped;
        }
    }
    // The apex lies at position 300.5. At 4.5 samples from it the Gaussian still gives about 2918
    // mV, at 5.5 only about 2135 mV, so samples 296 to 305 are clipped.
    ASSERT_EQ(clipped, 10);
    ASSERT_EQ(r->peaks.size(), 1u);
    // With the first clipped sample at 296 the apex is put at 301, that is 301 / 15 = 20.07 s.
    EXPECT_FLOAT_EQ(r->peaks[0].retentionTime, (firstClipped + 5) / 15.0f);
    // The height counts from the baseline, hence the 5 mV taken off.
    EXPECT_NEAR(r->peaks[0].height, 2498.0f + 8.86f - 5.0f, 0.01f);
}

TEST(PeakIntegrator, TwoClippedRunsRejectThePeak)
{
    // Two tops 9 samples apart, both clipped, with a dip well below full scale.
    for (int filter = 0; filter <= 3; ++filter) {
        // Midway between the tops, two sigma from each, both add about 541 mV, so the signal falls
        // to about 1090 mV and the clipping is in two separate runs. The peak at 60 s shows that
        // the rejection does not carry over to later ones.
        auto r = Integrate(
            RunOf({ { 20.0, 4000, 0.15 }, { 20.6, 4000, 0.15 }, { 60.0, 300, 0.6 } }), DefaultInput(filter));
        ASSERT_EQ(r->peaks.size(), 1u) << filter;
        EXPECT_NEAR(r->peaks[0].retentionTime, 60.0f, 0.07f) << filter;
    }
}

TEST(PeakIntegrator, NarrowPeakRisingBeforeTheDelayIsNotFound)
{
    struct Case
    {
        int delay;
        std::vector<float> found;
    };
    // With a delay of 10 s the first apex falls right on the limit, but its rise begins about
    // three sigma, 0.9 s, earlier. A peak is lost if its rise was not seen, even though its
    // falling side lies after the delay.
    const Case cases[] = {
        { 0, { 10.0f, 30.0f } },
        { 10, { 30.0f } },
    };
    for (const Case& c : cases) {
        IntegratorInput input = DefaultInput(3);
        input.integrationDelay = c.delay;
        auto r = Integrate(RunOf({ { 10.0, 300, 0.3 }, { 30.0, 300, 0.3 } }), input);
        ASSERT_EQ(r->peaks.size(), c.found.size()) << c.delay;
        for (size_t i = 0; i < c.found.size(); ++i)
            EXPECT_NEAR(r->peaks[i].retentionTime, c.found[i], 0.07f) << c.delay;
    }
}

TEST(PeakIntegrator, SmallPeakOnATailIsARiderAndItsAreaLeavesTheParent)
{
    // The rider comes 20 s, or twenty sigma, after the parent's apex. Only the fourth value, which
    // draws the parent out, leaves a tail there for it to sit on.
    const Peak parent { 80.0, 500, 1.0, 5.0 };
    const Peak rider { 100.0, 30, 0.4 };
    auto alone = Integrate(RunOf({ parent }), DefaultInput(3));
    auto both = Integrate(RunOf({ parent, rider }), DefaultInput(3));

    ASSERT_EQ(alone->peaks.size(), 1u);
    ASSERT_EQ(both->peaks.size(), 2u);
    EXPECT_GT(both->Stats().riderCandidates[0], 0);
    EXPECT_EQ(both->Final(0).rider, 0);
    EXPECT_EQ(both->Final(1).rider, 1);
    // Final peaks refer to each other by index: the rider names its parent in previous, the parent
    // names the rider in firstRider.
    EXPECT_EQ(both->Final(1).previous, 0);
    EXPECT_EQ(both->Final(0).firstRider, 1);
    EXPECT_NEAR(both->peaks[1].retentionTime, 100.0f, 0.07f);
    EXPECT_NEAR(both->peaks[1].area, Synthetic::AnalyticArea(rider), 0.1 * Synthetic::AnalyticArea(rider));
    // The parent keeps its own area: the rider's part is taken out of it.
    EXPECT_NEAR(both->peaks[0].area, alone->peaks[0].area, 0.2 * both->peaks[1].area);
}

TEST(PeakIntegrator, ThreeFusedPeaksShareOneBaseline)
{
    // On a sloped baseline, in the segment of 2 time positions per sample.
    Synthetic::Run run = RunOf({ { 100.0, 400, 0.8 }, { 103.0, 300, 0.8 }, { 106.0, 350, 0.8 } });
    run.baselineSlope = 0.05; // mV/s
    auto r = Integrate(run, DefaultInput(3));
    ASSERT_EQ(r->peaks.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r->Final(i).rider, 0) << i;
        EXPECT_NEAR(r->peaks[i].retentionTime, 100.0f + 3 * i, 0.07f) << i;
    }
    // The peaks of a group are chained by index through next, and -1 ends the chain.
    EXPECT_EQ(r->Final(0).next, 1);
    EXPECT_EQ(r->Final(1).next, 2);
    EXPECT_EQ(r->Final(2).next, -1);
    // Each ends where the next starts, on the level the next starts from.
    for (int i = 0; i < 2; ++i) {
        // Exact equality is meant: both peaks must use the same boundary and level, or area would
        // be lost or counted twice between them.
        EXPECT_EQ(r->peaks[i].endTime, r->peaks[i + 1].startTime) << i;
        EXPECT_EQ(r->peaks[i].baselineEnd, r->peaks[i + 1].baselineStart) << i;
    }
    // The line runs under the whole run, not from valley to valley: the
    // middle peak's baseline is the true one.
    const IntegratedPeak& middle = r->peaks[1];
    EXPECT_NEAR(middle.baselineStart, 5.0 + 0.05 * middle.startTime, 0.02);
    EXPECT_NEAR(middle.baselineEnd, 5.0 + 0.05 * middle.endTime, 0.02);
    // The slope is per stored sample. At two time positions a sample, 0.05 mV/s becomes 0.05 * 2 /
    // 15, about 0.0067 mV.
    EXPECT_NEAR(r->Final(1).slope, 0.05 * 2 / 15, 0.0005);
    for (int i = 0; i < 3; ++i) {
        const double analytic = Synthetic::AnalyticArea(run.peaks[i]);
        EXPECT_NEAR(r->peaks[i].area, analytic, 0.02 * analytic) << i;
    }
}

TEST(PeakIntegrator, GroupBringingTheRunTo25PeaksIsDroppedWhole)
{
    // A first group of single peaks, then a group of three fused ones.
    struct Case
    {
        int singles;
        size_t expected;
        int overflow;
    };
    // 21 single peaks and the group of three make 24, which fits. 22 and three would make 25, so
    // the entire group is dropped, the 22 remain and one overflow is counted.
    const Case cases[] = { { 21, 24, 0 }, { 22, 22, 1 } };
    for (const Case& c : cases) {
        std::vector<Peak> peaks;
        for (int i = 0; i < c.singles; ++i)
            peaks.push_back({ 5.0 + 2.5 * i, 200, 0.3 });
        for (int i = 0; i < 3; ++i)
            peaks.push_back({ 100.0 + 3.0 * i, 300, 0.8 });
        auto r = Integrate(RunOf(peaks), DefaultInput(3));
        ASSERT_EQ(r->peaks.size(), c.expected) << c.singles;
        EXPECT_EQ(r->Stats().overflow, c.overflow) << c.singles;
        // Tells which peaks survived: the last is either the end of the fused group at 106 s or,
        // after an overflow, the last single peak, at 5 + 2.5 * 21 = 57.5 s.
        EXPECT_NEAR(r->peaks.back().retentionTime, c.overflow ? 5.0 + 2.5 * (c.singles - 1) : 106.0, 0.07) << c.singles;
    }
}

TEST(PeakIntegrator, LatePeaksAreTimedOnTheCompressedAxis)
{
    // Segments with 3, 10 and 30 time positions per stored sample.
    for (double rt : { 130.0, 800.0, 2400.0 }) {
        // Sigma grows with the retention time, so that a peak still covers several of the widely
        // spaced samples: at 2400 s it is 24 s, or twelve samples of 2 s.
        auto r = Integrate(RunOf({ { rt, 300, rt / 100.0 } }, TimeAxis::kStoredCount), DefaultInput(3));
        ASSERT_EQ(r->peaks.size(), 1u) << rt;
        const int stored = TimeAxis::ToCompressedIndex(static_cast<int>(rt * 15));
        // Time between neighbouring stored samples at the peak, 0.2, 0.67 and 2 s for the three
        // cases. The apex cannot be expected closer than this.
        const float spacing = (TimeAxis::ToLinearIndex(stored + 1) - TimeAxis::ToLinearIndex(stored)) / 15.0f;
        EXPECT_NEAR(r->peaks[0].retentionTime, rt, spacing) << rt;
        const Peak peak { rt, 300, rt / 100.0 };
        EXPECT_NEAR(r->peaks[0].area, Synthetic::AnalyticArea(peak), 0.03 * Synthetic::AnalyticArea(peak)) << rt;
    }
}

TEST(PeakIntegrator, BadSamplesDoNotStopLaterPeaks)
{
    Synthetic::Samples samples = Synthetic::Generate(RunOf({ { 20.0, 200, 0.5 }, { 60.0, 200, 0.5 } }));
    std::vector<float> signal = Synthetic::ToSignal(samples.stored, 1.0f);
    // Samples 450 to 469 cover 30 to 31.3 s, on the baseline between the two peaks. They take NaN,
    // infinity and a huge negative value in turn.
    for (int i = 450; i < 470; ++i)
        signal[i] = (i % 3 == 0) ? std::numeric_limits<float>::quiet_NaN()
                                 : (i % 3 == 1 ? std::numeric_limits<float>::infinity() : -1e30f);
    IntegratorInput input = DefaultInput(3);
    input.signal = signal;
    auto integrator = std::make_unique<CPeakIntegrator>();
    std::vector<IntegratedPeak> peaks;
    integrator->Integrate(input, peaks);
    // The bad samples may give rise to peaks of their own, so only the first and the last are
    // checked.
    ASSERT_GE(peaks.size(), 2u);
    EXPECT_NEAR(peaks.front().retentionTime, 20.0f, 0.07f);
    EXPECT_NEAR(peaks.back().retentionTime, 60.0f, 0.07f);
    // A NaN or infinity left in a running sum would reach this area.
    EXPECT_TRUE(std::isfinite(peaks.back().area));
}

TEST(PeakIntegrator, RunsAreIndependent)
{
    // One integrator is used for all three runs, with a busier one between two equal ones.
    // Anything left over from the busy run would make the third differ from the first, so the
    // results are compared exactly.
    auto integrator = std::make_unique<CPeakIntegrator>();
    Synthetic::Samples busy = Synthetic::Generate(RunOf({ { 10, 200, 0.3 }, { 12, 150, 0.3 }, { 40, 500, 1, 4 } }));
    Synthetic::Samples quiet = Synthetic::Generate(RunOf({ { 25, 100, 0.5 } }));
    std::vector<float> busySignal = Synthetic::ToSignal(busy.stored, 1.0f);
    std::vector<float> quietSignal = Synthetic::ToSignal(quiet.stored, 1.0f);
    IntegratorInput input = DefaultInput(3);
    std::vector<IntegratedPeak> first, second;
    input.signal = quietSignal;
    integrator->Integrate(input, first);
    input.signal = busySignal;
    integrator->Integrate(input, second);
    input.signal = quietSignal;
    // Also reuses the busy run's list, whose peaks must be replaced and not added to.
    integrator->Integrate(input, second);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].area, second[0].area);
    EXPECT_EQ(first[0].startTime, second[0].startTime);
}

} // namespace

namespace {

// FNV-1a over every field of every peak, bit for bit, and the candidate
// counts of each channel.
std::uint64_t ResultDigest(const Integration& r)
{
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    for (int level = 0; level < CPeakIntegrator::kLevels; ++level) {
        mix(static_cast<std::uint64_t>(r.Stats().candidates[level]));
        // The state counts are mixed in as well, so a channel that works differently changes the
        // digest even if the peaks come out the same.
        mix(static_cast<std::uint64_t>(r.Stats().stateRuns[level]));
    }
    for (const IntegratedPeak& p : r.peaks) {
        for (float f : { p.retentionTime, p.startTime, p.endTime, p.baselineStart, p.baselineEnd, p.height, p.area }) {
            std::uint32_t bits;
            // Copies the float's bits, since the digest is to tell apart values that would pass as
            // nearly equal.
            std::memcpy(&bits, &f, sizeof bits);
            mix(bits);
        }
    }
    return h;
}

} // namespace

// The results of full-length runs are exactly those of the first
// implementation (recorded digests): peaks after long baselines, close
// together, clipped, with noise and a delay, at every filter level.
TEST(PeakIntegrator, FullLengthResultsAreUnchangedBitForBit)
{
    struct Case
    {
        int filter;
        double noise;
        int delay;
        double height; // of the tallest peaks; above full scale they clip
        std::uint64_t digest;
    };
    // The digests also depend on the generated signal, so a change to the generator or to
    // floating-point evaluation alters them too. The row for filter -1 has the digest of the row
    // for filter 1, which fixes how that out-of-range value is treated.
    const Case cases[] = {
        { 0, 0.0, 0, 300, 9469296651028339349u },
        { 1, 0.05, 0, 300, 750055687806677611u },
        { 2, 0.3, 120, 300, 46577153955957979u },
        { 3, 0.0, 0, 300, 1283924496940760828u },
        { 3, 0.05, 0, 4000, 1088597006121766445u },
        { 3, 0.5, 300, 300, 10153659634525001105u },
        { 7, 0.05, 0, 300, 1847545023718516725u },
        { -1, 0.05, 0, 300, 750055687806677611u },
    };
    for (const Case& c : cases) {
        Synthetic::Run run = RunOf({}, 5112, 2.0);
        run.baselineSlope = 0.003;
        run.noise = c.noise;
        // A fixed seed makes the noise the same in each run; without it no digest could be
        // recorded.
        run.seed = 7;
        for (int i = 0; i < 24; ++i) {
            // About 150 s apart, shifted by 0, 9 or 18 s so that the spacing is uneven: i = 1
            // gives 190 s, i = 2 gives 358 s and i = 4 gives 649 s.
            const double rt = 40.0 + 150.0 * i + (i % 4 == 1 ? 0.0 : 9.0 * (i % 3));
            // Each fifth peak has the height of the case, the others 20 to 95 mV. Sigma widens
            // from 0.56 s at the first peak to about 14 s at the last.
            run.peaks.push_back(
                { rt, i % 5 == 0 ? c.height : 20.0 + 15.0 * (i % 6), 0.4 + rt / 250.0, i % 3 == 0 ? 2.5 : 1.0 });
            if (i % 6 == 2)
                run.peaks.push_back({ rt + 6.0 + rt / 90.0, 8.0, 0.5 + rt / 400.0 }); // a rider on the tail
        }
        IntegratorInput input = DefaultInput(c.filter);
        input.integrationDelay = c.delay;
        auto r = Integrate(run, input);
        // Keeps a digest from being matched by a run that found nothing.
        EXPECT_FALSE(r->peaks.empty()) << c.filter;
        EXPECT_EQ(ResultDigest(*r), c.digest)
            << "filter " << c.filter << " noise " << c.noise << " delay " << c.delay << " height " << c.height;
    }
}
