/*
 * Builds a small set of analyses on disk so that the review pages have something to show. A
 * synthetic run is generated from known levels, integrated like a measured one, and its peaks are
 * then named and quantified by retention time before the analysis is saved. WriteReviewDemoData
 * decides which days, detectors and levels are written and adds up the successes, each helper
 * returning true for one stored file.
 */
#include "pictures/ReviewDemoData.h"

#include "data/Chromatogram.h"
#include "data/VOCAnalysis.h"
#include "integrator/Integrate.h"
#include "integrator/SyntheticChromatogram.h"
#include "review/LogListing.h"

#include <cmath>
#include <fstream>

namespace {

struct DemoCompound
{
    const char* name;
    double retention; // s
    double response; // mV.s per ppm
};

// Neighbours are at least 23 s apart, far more than the 3 s naming window in WriteAnalysis, so a
// peak can match only one entry.
constexpr DemoCompound kCompounds[] = {
    { "Benzene", 62, 40 },
    { "Toluene", 118, 55 },
    { "Ethylbenzene", 181, 60 },
    { "m-Xylene", 204, 62 },
    { "o-Xylene", 260, 58 },
};

bool WriteAnalysis(
    const CString& path, int day, int hour, int detector, unsigned char channel, double scale, double alarmAbove)
{
    Synthetic::Run run;
    // The index of the last sample plus one gives the count.
    run.storedCount = CChromatogram::ToCompressedIndex(320 * 15) + 1;
    run.baseline = detector == 1 ? 2.0 : 1.0;
    run.baselineSlope = 0.002;
    run.noise = 0.01;
    // A fixed seed per day and hour, so a repeated call asks for the same noise: day 10 at 8 gives
    // 318.
    run.seed = static_cast<std::uint32_t>(day * 31 + hour);
    for (size_t i = 0; i < std::size(kCompounds); ++i) {
        const DemoCompound& c = kCompounds[i];
        // Levels that drift over the week, different for each compound.
        const double ppm = scale * (0.4 + 0.3 * (1.0 + std::sin(day * 0.9 + static_cast<double>(i) * 1.7)));
        Synthetic::Peak peak;
        peak.retentionTime = c.retention;
        peak.sigma = 1.2 + 0.01 * c.retention;
        // Height of a Gaussian whose area is ppm x response: Benzene at 1 ppm has area 40 and
        // sigma 1.82, so about 8.8 mV.
        peak.height = ppm * c.response / (peak.sigma * std::sqrt(2.0 * 3.14159265358979));
        peak.tailFactor = 1.2;
        run.peaks.push_back(peak);
    }
    // It lies over 30 s from the nearest compounds and so stays unnamed after integration.
    Synthetic::Peak unknown;
    unknown.retentionTime = 150;
    unknown.sigma = 2;
    unknown.height = 6;
    run.peaks.push_back(unknown);
    const Synthetic::Samples samples = Synthetic::Generate(run);

    CChromatogram c;
    c.SetSignalScale(samples.signalScale);
    c.SetData(
        static_cast<int>(samples.stored.size()), samples.stored.data(), static_cast<int>(samples.stored.size()) - 1);
    CIntMethod method;
    method.SetMinHeight(0.5f);
    c.SetIntMethod(method);
    Integrate(c);
    for (int i = 0; i < c.GetPeakCount(); ++i) {
        // Works on a copy, which SetPeak below puts back; without that the name and level would be
        // lost.
        CPeak peak = *c.PeakAt(i);
        for (const DemoCompound& compound : kCompounds) {
            if (std::fabs(peak.GetRetentionTime() - compound.retention) < 3.0) {
                peak.SetName(compound.name);
                const float ppm = static_cast<float>(peak.GetArea() / compound.response);
                peak.SetConcentration(ppm);
                // Generated levels lie between 0.4 and 1.0 times scale, so with a limit of 2.5 ppm
                // it takes the day with scale 4 (1.6 to 4.0 ppm) to reach an alarm.
                if (ppm > alarmAbove)
                    peak.SetStatus(CPeak::kAlarm);
                if (channel == 1)
                    peak.SetStatus(CPeak::kCalibration);
            }
        }
        c.SetPeak(i, peak);
    }
    CString assay = "BTEX-FIELD";
    c.SetAssayName(assay);
    c.SetChannel(channel);
    c.SetTime(CQuelTime(2026, 3, day, hour, 12 + day, 0));
    c.SetColumn(0);
    c.SetDetector(static_cast<unsigned char>(detector));
    c.SetTag(day % 2 ? "WELL-N3" : "WELL-S1");
    c.SetInstrument("PX-0417");
    c.SetPeakLabelMode(kLabelName);
    c.SetNotes(day == 10 ? "Wind from the tank farm; resampled at 14:00." : "");
    c.UpdateAllPeaks();
    return c.Save(path) == 1;
}

bool WriteVoc(const CString& path, int day, float ppm, unsigned char status)
{
    CVOCAnalysis voc;
    voc.SetTime(2026, 3, day, 16, 40, 0);
    voc.SetConcentration(ppm);
    voc.SetStatus(status);
    voc.SetTag("FENCE");
    voc.SetInstrument("PX-0417");
    return voc.ArchiveOut(path) == 1;
}

} // namespace

int WriteReviewDemoData(const CString& directory)
{
    int written = 0;
    for (int day = 9; day <= 15; ++day) {
        // Day 9 gives 03170908.PID.
        const CString name = QuelFormat("0317%02d08.PID", day);
        const double scale = day == 12 ? 4.0 : 1.0;
        written += WriteAnalysis(LogListing::JoinPath(directory, name), day, 8, 1, day == 9 ? 1 : 0, scale, 2.5);
    }
    written += WriteAnalysis(LogListing::JoinPath(directory, "03171408.PID"), 14, 14, 1, 0, 1.3, 2.5);
    written += WriteAnalysis(LogListing::JoinPath(directory, "03171008.ECD"), 10, 8, 0, 2, 0.6, 10);
    written += WriteAnalysis(LogListing::JoinPath(directory, "03171308.ECD"), 13, 8, 0, 2, 0.7, 10);
    written += WriteVoc(LogListing::JoinPath(directory, "03171116.VOC"), 11, 3.4f, 0);
    written += WriteVoc(LogListing::JoinPath(directory, "03171216.VOC"), 12, 18.2f, 1);
    std::ofstream junk(LogListing::JoinPath(directory, "NOTES.PID"));
    junk << "copied from the field laptop\n";
    written += junk.good() ? 1 : 0;
    return written;
}
