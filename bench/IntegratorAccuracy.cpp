// Prints the integrator's accuracy on synthetic peaks as Markdown tables:
// single Gaussian peaks at three signal-to-noise ratios and fused pairs at
// three resolutions, for each filter level. A measurement, not a target.
//
//   ninja -C build integrator_accuracy && ./build/bench/integrator_accuracy
#include "integrator/PeakIntegrator.h"
#include "integrator/SyntheticChromatogram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Seeds run from 1 to this value in each table row, so the filter levels at one noise level are
// compared over the same set of seeds.
constexpr int kSeeds = 20;
constexpr double kHeight = 100.0; // mV
constexpr double kSigma = 1.0; // s
constexpr double kBaseline = 5.0; // mV
constexpr double kBaselineSlope = 0.01; // mV/s

// One slope serves both directions: Run copies it to slopeUp and slopeDown.
struct Thresholds
{
    float slope; // mV/s, up and down
    float minHeight; // mV
};

// What an operator would set for the noise: slopes above twice, heights above
// ten times the noise of one time position.
Thresholds ThresholdsFor(double noise)
{
    // At S/N 1000 the noise is 0.1 mV, giving a slope of 0.2 mV/s and a height of 1 mV; at S/N 20
    // it is 5 mV, giving 10 mV/s and 50 mV, half the height of the peak itself. The floors of 0.1
    // and 1.0 keep both thresholds above zero when the noise goes towards zero.
    return { static_cast<float>(std::max(0.1, 2.0 * noise)), static_cast<float>(std::max(1.0, 10.0 * noise)) };
}

std::vector<IntegratedPeak> Run(const Synthetic::Run& run, int filterLevel, Thresholds thresholds)
{
    const Synthetic::Samples samples = Synthetic::Generate(run);
    const std::vector<float> signal = Synthetic::ToSignal(samples.stored, samples.signalScale);
    IntegratorInput input;
    input.signal = signal;
    input.filterLevel = filterLevel;
    input.slopeUp = thresholds.slope;
    input.slopeDown = thresholds.slope;
    input.minHeight = thresholds.minHeight;
    // A new integrator for each call, so nothing from an earlier seed or filter level can carry
    // over into this result.
    auto integrator = std::make_unique<CPeakIntegrator>();
    std::vector<IntegratedPeak> peaks;
    integrator->Integrate(input, peaks);
    return peaks;
}

// Returns null for an empty list. Otherwise the pointer refers into the caller's vector and is
// valid only as long as that vector is alive and unchanged. On a tie the earlier entry wins,
// because the comparison is strict.
const IntegratedPeak* Nearest(const std::vector<IntegratedPeak>& peaks, double rt)
{
    const IntegratedPeak* best = nullptr;
    for (const IntegratedPeak& p : peaks)
        if (!best || std::fabs(p.retentionTime - rt) < std::fabs(best->retentionTime - rt))
            best = &p;
    return best;
}

// Running totals for one column of one table row; the single values are not kept. absMax holds the
// largest magnitude, so its sign is lost.
struct Stats
{
    double sum = 0, squares = 0, absMax = 0;
    int n = 0;
    void Add(double v)
    {
        sum += v;
        squares += v * v;
        absMax = std::max(absMax, std::fabs(v));
        ++n;
    }
    // Without values the mean is NAN rather than 0, so a row in which nothing was found can't pass
    // for one without error.
    double Mean() const { return n ? sum / n : NAN; }
    // Sample standard deviation from the totals: 1, 2 and 3 give sum 6 and squares 14, so (14 -
    // 12) / 2 = 1. The inner max stops rounding from passing a tiny negative number to sqrt when
    // the values are nearly equal.
    double Sd() const { return n > 1 ? std::sqrt(std::max(0.0, (squares - sum * sum / n) / (n - 1))) : 0.0; }
};

// Sets up everything but the peaks, which the caller must add before passing the result to Run.
Synthetic::Run Chromatogram(double noise, std::uint32_t seed)
{
    Synthetic::Run run;
    run.storedCount = 960; // 64 s, one stored sample per time position
    run.baseline = kBaseline;
    run.baselineSlope = kBaselineSlope;
    run.noise = noise;
    run.seed = seed;
    return run;
}

void SinglePeaks()
{
    std::printf("Single Gaussian peak: height %.0f mV, sigma %.1f s, retention time 30 s, on a baseline of %.0f mV "
                "rising %.2f mV/s; %d noise seeds per row. Area error = (found - analytic) / analytic, analytic = "
                "height x sigma x sqrt(2 pi) = %.1f mV.s.\n\n",
        kHeight, kSigma, kBaseline, kBaselineSlope, kSeeds, kHeight * kSigma * std::sqrt(2 * M_PI));
    std::printf("| S/N | noise (mV) | U = D (mV/s) | H (mV) | filter | found | extra peaks | area error mean (%%) | "
                "area error sd (%%) | RT error mean (s) | RT error max (s) |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (double snr : { 1000.0, 100.0, 20.0 }) {
        const double noise = kHeight / snr;
        const Thresholds thresholds = ThresholdsFor(noise);
        for (int filter = 0; filter <= 3; ++filter) {
            // Declared inside the filter loop so that each row starts from empty totals.
            Stats area, rt;
            int found = 0, extra = 0;
            for (int seed = 1; seed <= kSeeds; ++seed) {
                Synthetic::Run run = Chromatogram(noise, seed);
                const Synthetic::Peak peak { 30.0, kHeight, kSigma };
                run.peaks = { peak };
                const std::vector<IntegratedPeak> peaks = Run(run, filter, thresholds);
                const IntegratedPeak* p = Nearest(peaks, peak.retentionTime);
                // A peak counts as found only within 3 s of the true time, from 27 to 33 s. A seed
                // that misses adds nothing to the errors or to the extra peaks, so those columns
                // describe the found runs only.
                if (!p || std::fabs(p->retentionTime - peak.retentionTime) > 3 * kSigma)
                    continue;
                ++found;
                // All peaks but the nearest are extra: three reported peaks add 2. The size is at
                // least 1 here, since p isn't null.
                extra += static_cast<int>(peaks.size()) - 1;
                const double analytic = Synthetic::AnalyticArea(peak);
                area.Add(100.0 * (p->area - analytic) / analytic);
                rt.Add(p->retentionTime - peak.retentionTime);
            }
            std::printf("| %.0f | %.2f | %.2f | %.1f | %d | %d/%d | %d | %+.2f | %.2f | %+.3f | %.3f |\n", snr, noise,
                thresholds.slope, thresholds.minHeight, filter + 1, found, kSeeds, extra, area.Mean(), area.Sd(),
                rt.Mean(), rt.absMax);
        }
    }
    std::printf("\n");
}

void FusedPairs()
{
    const double snr = 1000.0;
    const double noise = kHeight / snr;
    const Thresholds thresholds = ThresholdsFor(noise);
    std::printf("Fused pairs: two Gaussian peaks of %.0f mV and sigma %.1f s, the first at 25 s, the second "
                "4 x sigma x resolution later; S/N %.0f (U = D = %.2f mV/s, H = %.1f mV); %d seeds per row. A pair "
                "reported as one peak is compared with the sum of both areas.\n\n",
        kHeight, kSigma, snr, thresholds.slope, thresholds.minHeight, kSeeds);
    std::printf("| resolution | filter | found as | area error 1st (%%) | area error 2nd (%%) | RT error 1st (s) | "
                "RT error 2nd (s) |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (double resolution : { 1.5, 1.0, 0.7 }) {
        for (int filter = 0; filter <= 3; ++filter) {
            Stats area1, area2, rt1, rt2, merged;
            int pairs = 0, singles = 0, other = 0;
            for (int seed = 1; seed <= kSeeds; ++seed) {
                Synthetic::Run run = Chromatogram(noise, seed);
                const Synthetic::Peak first { 25.0, kHeight, kSigma };
                // With sigma 1 s, resolutions 1.5, 1.0 and 0.7 put the second peak 6, 4 and 2.8 s
                // after the first, at 31, 29 and 27.8 s.
                const Synthetic::Peak second { 25.0 + 4.0 * kSigma * resolution, kHeight, kSigma };
                run.peaks = { first, second };
                const std::vector<IntegratedPeak> peaks = Run(run, filter, thresholds);
                const double a1 = Synthetic::AnalyticArea(first), a2 = Synthetic::AnalyticArea(second);
                // The peaks are matched by position, not by nearest time as in SinglePeaks, so
                // this relies on Integrate listing them in order of retention time.
                if (peaks.size() == 2) {
                    ++pairs;
                    area1.Add(100.0 * (peaks[0].area - a1) / a1);
                    area2.Add(100.0 * (peaks[1].area - a2) / a2);
                    rt1.Add(peaks[0].retentionTime - first.retentionTime);
                    rt2.Add(peaks[1].retentionTime - second.retentionTime);
                } else if (peaks.size() == 1) {
                    ++singles;
                    // The error is relative to both areas together. No time error is kept, as a
                    // merged peak has no single true time to compare with.
                    merged.Add(100.0 * (peaks[0].area - a1 - a2) / (a1 + a2));
                } else {
                    // No peak at all, or three and more.
                    ++other;
                }
            }
            // The row shows the most frequent outcome, and its errors average only the seeds that
            // had it. Ties go to pairs, then to singles: 10 pairs and 10 singles print as "2 peaks
            // (10/20)". With 20 seeds over three outcomes the winner has at least 7, so its means
            // are never NAN.
            if (pairs >= singles && pairs >= other) {
                std::printf("| %.1f | %d | 2 peaks (%d/%d) | %+.2f | %+.2f | %+.3f | %+.3f |\n", resolution, filter + 1,
                    pairs, kSeeds, area1.Mean(), area2.Mean(), rt1.Mean(), rt2.Mean());
            } else if (singles >= other) {
                // The empty cells keep the row at the seven columns of the header.
                std::printf("| %.1f | %d | 1 peak (%d/%d) | %+.2f (sum of both) | | | |\n", resolution, filter + 1,
                    singles, kSeeds, merged.Mean());
            } else {
                std::printf("| %.1f | %d | other counts (%d/%d) | | | | |\n", resolution, filter + 1, other, kSeeds);
            }
        }
    }
    std::printf("\n");
}

} // namespace

int main()
{
    std::printf("Filter levels are shown as the user sees them: 1 (high filtering) to 4 (low filtering).\n\n");
    SinglePeaks();
    FusedPairs();
    return 0;
}
