/*
 * Builds chromatograms and TVOC readings in memory and saves them, so that a test names just the
 * fields it cares about. MakeReviewAnalysis turns a ReviewAnalysis and its peak list into a
 * CChromatogram, which WriteReviewAnalysis saves; WriteReviewVoc does the same in one call for a
 * TVOC reading. The writers answer true only when the underlying save returns 1, so a test can
 * stop at a failed write with ASSERT_TRUE.
 */
#pragma once
// Writes the stored analyses and TVOC readings the review tests list.

#include "data/Chromatogram.h"
#include "data/VOCAnalysis.h"

#include <cstdint>
#include <string>
#include <vector>

struct ReviewPeak
{
    const char* name;
    float concentration; // ppm
    float area; // mV.s
    float height; // mV
    unsigned char status = 0;
};

struct ReviewAnalysis
{
    CString tag = "SITE1";
    CString assay = "BTEX";
    CString instrument = "PX-0042";
    CQuelTime time { 2026, 3, 5, 14, 7, 0 };
    unsigned char column = 0;
    unsigned char detector = 1;
    unsigned char channel = 0;
    CString notes;
    std::vector<ReviewPeak> peaks;
};

inline CChromatogram MakeReviewAnalysis(const ReviewAnalysis& fields)
{
    CChromatogram c;
    CString assay = fields.assay;
    c.SetAssayName(assay);
    c.SetTag(fields.tag);
    c.SetInstrument(fields.instrument);
    c.SetTime(fields.time);
    c.SetColumn(fields.column);
    c.SetDetector(fields.detector);
    c.SetChannel(fields.channel);
    std::vector<int32_t> samples(600);
    // A flat baseline of 5000 with a spike to 405000 at samples 25, 75 and so on up to 575. The
    // curve is the same for every analysis and does not follow the peak list.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int32_t>(5000 + (i % 50 == 25 ? 400000 : 0));
    c.SetData(static_cast<int>(samples.size()), samples.data(), static_cast<int>(samples.size()) - 1);
    // Times are made up in list order: the first peak runs from 18 to 22 around 20, the second
    // from 28 to 32, so neighbours do not overlap.
    float t = 20;
    for (const ReviewPeak& p : fields.peaks) {
        CPeak peak;
        peak.SetName(p.name);
        peak.SetConcentration(p.concentration);
        peak.SetArea(p.area);
        peak.SetHeight(p.height);
        peak.SetStatus(p.status);
        peak.SetRetentionTime(t);
        peak.SetStartTime(t - 2);
        peak.SetEndTime(t + 2);
        t += 10;
        c.AddPeak(peak);
    }
    if (!fields.notes.empty())
        c.SetNotes(fields.notes);
    return c;
}

inline bool WriteReviewAnalysis(const std::string& path, const ReviewAnalysis& fields)
{
    CChromatogram c = MakeReviewAnalysis(fields);
    return c.Save(path) == 1;
}

inline bool WriteReviewVoc(const std::string& path, float ppm, unsigned char status = 0, const CString& tag = "VOC1")
{
    CVOCAnalysis voc;
    voc.SetTime(2026, 4, 2, 9, 30, 0);
    voc.SetConcentration(ppm);
    voc.SetStatus(status);
    voc.SetTag(tag);
    voc.SetInstrument("PX-0042");
    return voc.ArchiveOut(path) == 1;
}
