#include "IntegratorFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A trace within the first segment of the time axis, where a stored index is
// a time position: peaks are given in samples.
struct Trace
{
    std::vector<float> s;
    CIntegratorSignal signal;

    explicit Trace(std::vector<Synthetic::Peak> peaks, double baseline = 5.0, int count = 900)
        : s(Make(peaks, baseline, count))
        , signal(s, 2498.0f)
    { }

    static std::vector<float> Make(std::vector<Synthetic::Peak> peaks, double baseline, int count)
    {
        for (Synthetic::Peak& p : peaks) {
            p.retentionTime /= 15.0;
            p.sigma /= 15.0;
        }
        Synthetic::Run run = RunOf(peaks, count, baseline);
        return Synthetic::ToSignal(Synthetic::Generate(run).stored, 1.0f);
    }
};

PeakCandidate Candidate(int level, int start, int apex, int end, float height)
{
    PeakCandidate c;
    c.level = level;
    c.start = start;
    c.apex = apex;
    c.end = end;
    c.height = height;
    return c;
}

TEST(PeakBuilder, SamePeakRule)
{
    // A Gaussian of 100 mV, sigma 20 samples, apex at 150; candidate a rose
    // from 100 (tolerance 10, wide 50) unless said otherwise.
    const Trace trace({ { 150, 100, 20 } });
    struct Case
    {
        int aLevel, aStart, bApex;
        float minHeight;
        bool same;
    };
    const Case cases[] = {
        { 0, 100, 158, 1, true }, // within the tolerance
        { 0, 100, 142, 1, true }, // either side
        { 0, 100, 180, 1, false }, // the signal drops far more than 1 mV between them
        { 0, 100, 180, 100, true }, // ... but not more than 100 mV
        { 3, 100, 180, 100, false }, // at level 8 the allowed drop is 100 / 8 mV
        { 0, 100, 201, 1000, false }, // beyond the wide limit
        { 0, -50, 170, 1, true }, // a 200-sample rise widens the tolerance to 20
    };
    for (const Case& c : cases) {
        const PeakCandidate a = Candidate(c.aLevel, c.aStart, 150, 250, 95);
        const PeakCandidate b = Candidate(0, c.aStart, c.bApex, 250, 95);
        EXPECT_EQ(CPeakBuilder::IsSamePeak(trace.signal, c.minHeight, a, b), c.same)
            << c.aLevel << " " << c.aStart << " " << c.bApex << " " << c.minHeight;
    }
}

TEST(PeakBuilder, CandidatesOfOnePeakMerge)
{
    // Two candidates from different levels 8 samples apart on a 50-sample rise.
    const Trace trace({ { 150, 100, 20 } });
    auto builder = std::make_unique<CPeakBuilder>();
    builder->Reset();
    PeakCandidate candidates[] = { Candidate(3, 100, 158, 260, 94), Candidate(0, 100, 150, 240, 95) };
    builder->BuildGroup(trace.signal, 1.0f, candidates, 2);
    ASSERT_EQ(builder->GetPeakCount(), 1);
    EXPECT_EQ(builder->GetPeak(0).apex, 150); // the taller
    EXPECT_EQ(candidates[0].cluster, candidates[1].cluster);
}

TEST(PeakBuilder, FlatTailIsTrimmedAndNarrowPeakIsLeft)
{
    struct Case
    {
        int start, apex, end;
        int endFrom, endTo; // expected final end
        int startFrom, startTo;
    };
    const Case cases[] = {
        { 160, 200, 600, 216, 240, 160, 176 }, // steps of 20 along a flat tail, of 2 on the rise
        { 190, 200, 215, 215, 215, 190, 190 }, // a step would be 0: left as it is
    };
    for (const Case& c : cases) {
        const Trace trace({ { 200, 100, 8 } });
        auto builder = std::make_unique<CPeakBuilder>();
        builder->Reset();
        PeakCandidate candidate = Candidate(0, c.start, c.apex, c.end, 100);
        builder->BuildGroup(trace.signal, 1.0f, &candidate, 1);
        ASSERT_EQ(builder->GetPeakCount(), 1);
        const CPeakBuilder::FinalPeak& p = builder->GetPeak(0);
        EXPECT_GE(p.end, c.endFrom) << c.end;
        EXPECT_LE(p.end, c.endTo) << c.end;
        EXPECT_GE(p.start, c.startFrom) << c.end;
        EXPECT_LE(p.start, c.startTo) << c.end;
    }
    // The trimmed peak keeps its area.
    const Trace trace({ { 200, 100, 8 } });
    auto builder = std::make_unique<CPeakBuilder>();
    builder->Reset();
    PeakCandidate candidate = Candidate(0, 160, 200, 600, 100);
    builder->BuildGroup(trace.signal, 1.0f, &candidate, 1);
    std::vector<IntegratedPeak> peaks;
    builder->WritePeakList(trace.signal, peaks);
    ASSERT_EQ(peaks.size(), 1u);
    const double analytic = Synthetic::AnalyticArea({ 200 / 15.0, 100, 8 / 15.0 });
    EXPECT_NEAR(peaks[0].area, analytic, 0.005 * analytic);
}

TEST(PeakBuilder, ClippedTopAreaIncludesTheTriangle)
{
    // 3000 mV of Gaussian cut at 2498 mV: the clipped samples alone miss the top.
    const Trace trace({ { 300, 3000, 8 } }, 0.0);
    int clipped = 0;
    for (float v : trace.s)
        clipped += v >= 2498.0f;
    ASSERT_GT(clipped, 4);
    auto builder = std::make_unique<CPeakBuilder>();
    builder->Reset();
    PeakCandidate candidate = Candidate(0, 250, 300, 350, 2510);
    builder->BuildGroup(trace.signal, 1.0f, &candidate, 1);
    std::vector<IntegratedPeak> peaks;
    builder->WritePeakList(trace.signal, peaks);
    ASSERT_EQ(peaks.size(), 1u);
    const CPeakBuilder::FinalPeak& p = builder->GetPeak(0);

    double plain = 0; // the clipped signal over the same range, mV.s
    for (int i = p.start; i < p.end; ++i)
        plain += trace.s[i] / 15.0;
    plain -= (p.startLevel + p.endLevel) / 2.0 * (p.end - p.start) / 15.0;
    const double analytic = Synthetic::AnalyticArea({ 20, 3000, 8 / 15.0 });
    EXPECT_GT(peaks[0].area, plain + 0.5 * (analytic - plain));
    EXPECT_LT(peaks[0].area, analytic + 0.5 * (analytic - plain));
}

TEST(PeakBuilder, RiderDippingBelowTheBaselineBecomesAMainPeak)
{
    // A main peak with a small one on its tail; with a broad hump at the
    // group's end the baseline runs above the valley before the small peak.
    struct Case
    {
        bool hump;
        int rider;
    };
    for (const Case c : { Case { false, 1 }, Case { true, 0 } }) {
        std::vector<Synthetic::Peak> peaks = { { 150, 300, 10 }, { 260, 20, 4 } };
        if (c.hump)
            peaks.push_back({ 420, 50, 30 });
        const Trace trace(peaks, 5.0);
        auto builder = std::make_unique<CPeakBuilder>();
        builder->Reset();
        PeakCandidate candidates[] = { Candidate(0, 110, 150, 240, 300), Candidate(0, 250, 260, 400, 20) };
        builder->BuildGroup(trace.signal, 1.0f, candidates, 2);
        ASSERT_EQ(builder->GetPeakCount(), 2) << c.hump;
        const CPeakBuilder::FinalPeak& main = builder->GetPeak(0);
        const CPeakBuilder::FinalPeak& small = builder->GetPeak(1);
        EXPECT_EQ(small.rider, c.rider) << c.hump;
        EXPECT_EQ(main.firstRider, c.rider ? 1 : -1) << c.hump;
        EXPECT_EQ(main.next, c.rider ? -1 : 1) << c.hump;
        EXPECT_EQ(small.previous, 0) << c.hump;
    }
}

TEST(PeakBuilder, BaselineIsSplitWhereAFusedPeakStartsBelowIt)
{
    // Two fused peaks whose group ends high on a hump: the valley between
    // them lies below the straight line from the group's start to its end.
    // Both peaks lie within 20 samples of their ends, so trimming leaves the
    // levels at the valley as the baseline made them.
    const Trace trace({ { 175, 300, 5 }, { 205, 200, 5 }, { 260, 100, 20 } });
    const CIntegratorSignal& s = trace.signal;
    const float line = s.Mean3(130) + (190 - 130) * (s.Mean3(222) - s.Mean3(130)) / (222 - 130 + 1);
    ASSERT_LT(s.Mean3(190) + 2.0f, line);

    auto builder = std::make_unique<CPeakBuilder>();
    builder->Reset();
    PeakCandidate candidates[] = { Candidate(0, 130, 175, 190, 300), Candidate(0, 190, 205, 222, 200) };
    builder->BuildGroup(s, 1.0f, candidates, 2);
    ASSERT_EQ(builder->GetPeakCount(), 2);
    const CPeakBuilder::FinalPeak& first = builder->GetPeak(0);
    const CPeakBuilder::FinalPeak& second = builder->GetPeak(1);
    EXPECT_EQ(first.next, 1);
    EXPECT_EQ(first.end, 190);
    EXPECT_EQ(second.start, 190);
    EXPECT_FLOAT_EQ(second.startLevel, s.Mean3(190));
    EXPECT_NEAR(first.endLevel, s.Mean3(190), 0.2f);
}

} // namespace
