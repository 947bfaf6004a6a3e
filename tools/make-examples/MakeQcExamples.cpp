// orvane-make-qc-examples DIR: writes a folder for trying quality control: an
// assay QC.APP with PID libraries on columns A and B (Benzene, Toluene,
// Ethylbenzene; Ethylbenzene on a quadratic curve) calibrated from standards
// of 10, 50 and 100 ppm, a day's run of analyses (check standards at 125 % and
// 100 % of the calibration concentration, a blank holding toluene, samples, a
// duplicate pair, a sample analysed on both columns) and, in DIR/mdl, seven
// replicate low-level analyses for the detection limits. The analyses are
// made by the synthetic chromatogram generator, integrated by the project's
// integrator and identified against the assay; everything is seeded and
// dated, so the same program writes the same bytes every time. The roles are
// not written: `orvtool qc --role` sets them (docs/user-guide).

#include "data/Chromatogram.h"
#include "data/IntMethod.h"
#include "data/Method.h"
#include "data/QuelTime.h"
#include "document/GravikDoc.h"
#include "document/LibraryCompound.h"
#include "integrator/Integrate.h"
#include "integrator/SyntheticChromatogram.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Compound
{
    const char* name;
    float retentionTime[2]; // s, on columns A and B
    double heightPerPpm; // mV per ppm at the apex
    int fitType;
};

const std::vector<Compound> kCompounds = {
    { "Benzene", { 96.0f, 118.0f }, 6.0, FitLinear },
    { "Toluene", { 158.0f, 190.0f }, 5.0, FitLinear },
    { "Ethylbenzene", { 236.0f, 280.0f }, 4.5, FitQuadratic },
};

constexpr int kStoredCount = 3000;
constexpr int kDetector = CGravikDoc::kDetectorPID;

CMethod RunMethod()
{
    CMethod m;
    m.SetAnalysisTime(420.0f);
    m.SetECDState(0); // a PID-only assay
    return m;
}

CIntMethod RunIntMethod()
{
    CIntMethod m;
    m.SetMode(0);
    m.SetManualSlopeUp(0.05f);
    m.SetManualSlopeDown(0.05f);
    m.SetManualMinHeight(1.0f);
    m.SetMinArea(1.0f);
    return m;
}

// An analysis on column holding ppm of each compound (0 leaves it out).
CChromatogram MakeAnalysis(
    const std::vector<double>& ppm, int column, std::uint32_t seed, const CQuelTime& when, const char* tag, int number)
{
    Synthetic::Run run;
    run.storedCount = kStoredCount;
    run.baseline = 3.0;
    run.baselineSlope = 0.002;
    run.noise = 0.05;
    run.seed = seed;
    for (size_t i = 0; i < kCompounds.size(); ++i) {
        if (ppm[i] <= 0)
            continue;
        double rt = kCompounds[i].retentionTime[column];
        run.peaks.push_back({ rt, kCompounds[i].heightPerPpm * ppm[i], 0.8 + 0.01 * rt, 1.3 });
    }
    Synthetic::Samples samples = Synthetic::Generate(run);
    CChromatogram c;
    c.SetData(static_cast<int>(samples.packed.size()), samples.packed.data(), run.storedCount,
        static_cast<float>(samples.packFactor));
    c.SetDetector(kDetector);
    c.SetChannel(1);
    c.SetColumn(static_cast<unsigned char>(column));
    c.SetTime(when);
    c.SetResultNumber(number);
    c.SetColumnTemp(40.0f);
    c.SetDetectorTemp(45.0f);
    c.SetAmbientTemp(21.5f);
    c.SetInstrument("PX-0042");
    c.SetTag(tag);
    c.SetMethod(RunMethod());
    c.SetIntMethod(RunIntMethod());
    Integrate(c);
    return c;
}

void AddLibrary(CGravikDoc& doc, int column)
{
    doc.SetDetector(kDetector);
    doc.SetColumn(column);
    doc.SetColumnName(column, column == 0 ? "A: OV-1" : "B: DB-624");
    doc.SetMethod(RunMethod());
    doc.SetIntMethod(RunIntMethod());
    for (const Compound& c : kCompounds) {
        CLibraryCompound compound;
        compound.SetFields(c.name, 50.0f, c.retentionTime[column], 1, 0, 1, 100.0f, 3.0f, kCalibrateClosest, c.fitType);
        doc.AddCompound(compound);
    }
    std::uint32_t seed = 300 + 10 * static_cast<std::uint32_t>(column);
    for (double level : { 10.0, 50.0, 100.0 }) {
        std::vector<double> ppm(kCompounds.size(), level);
        CChromatogram standard = MakeAnalysis(ppm, column, seed++, CQuelTime(2026, 11, 4, 16, 0, 0), "Cal", 0);
        for (int i = 0; i < doc.GetCompoundCount(); ++i) {
            CLibraryCompound compound = doc.GetCompound(i);
            int at = standard.FindPeak(compound.GetRetentionTime(), compound.GetWindowPercent(), 0, 1);
            if (at < 0)
                continue;
            CPeak peak;
            standard.GetPeak(at, &peak);
            compound.StoreFitPoint(peak.GetArea(), static_cast<float>(level));
            doc.UpdateCompound(i, compound);
        }
    }
}

bool Save(CGravikDoc& doc, CChromatogram c, const std::string& path)
{
    doc.SetDetector(kDetector);
    doc.SetColumn(c.GetColumn());
    doc.Identify(c);
    c.SetAssayName("QC.APP");
    c.SetAssayID(doc.GetAssayID());
    return c.Save(CString(path)) == 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: orvane-make-qc-examples DIR\n");
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "orvane-make-qc-examples: cannot enter %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    CGravikDoc doc;
    doc.SetECDSupport(0);
    AddLibrary(doc, 0);
    AddLibrary(doc, 1);
    doc.SetColumn(2);
    doc.SetMethod(RunMethod());
    bool ok = doc.SaveAssay(CString("QC.APP")) == 1;

    struct Run
    {
        const char* name;
        std::vector<double> ppm; // Benzene, Toluene, Ethylbenzene
        int column;
        int hour, minute;
        const char* tag;
    };
    const std::vector<Run> runs = {
        { "QC0001", { 125.0, 125.0, 125.0 }, 0, 8, 0, "CCV 125%" }, // check standard at 125 %
        { "QC0002", { 3.0, 6.0, 2.0 }, 0, 8, 20, "MW-1" },
        { "QC0003", { 0.0, 2.0, 0.0 }, 0, 8, 40, "Blank" }, // blank holding toluene
        { "QC0004", { 0.5, 8.0, 120.0 }, 0, 9, 0, "MW-2" },
        { "QC0005", { 0.5, 8.6, 115.0 }, 0, 9, 20, "MW-2 dup" }, // duplicate of QC0004
        { "QC0006", { 12.0, 20.0, 5.0 }, 0, 9, 40, "MW-5" }, // column A ...
        { "QC0007", { 12.5, 9.0, 5.2 }, 1, 9, 50, "MW-5" }, // ... and B: toluene differs
        { "QC0008", { 100.0, 100.0, 100.0 }, 0, 10, 0, "CCV 100%" }, // passing check standard
        { "QC0009", { 0.0, 7.0, 3.0 }, 0, 10, 20, "MW-6" }, // no benzene
    };
    int number = 1;
    for (const Run& r : runs) {
        CChromatogram c
            = MakeAnalysis(r.ppm, r.column, 4000 + number, CQuelTime(2026, 11, 5, r.hour, r.minute, 0), r.tag, number);
        ok = Save(doc, c, std::string(r.name) + ".PID") && ok;
        ++number;
    }

    // Seven low-level replicates for the detection limits.
    mkdir("mdl", 0777);
    const double spread[7] = { 1.0, 1.1, 0.9, 1.05, 0.95, 1.08, 0.92 };
    for (int i = 0; i < 7; ++i) {
        std::vector<double> ppm(kCompounds.size(), spread[i]);
        CChromatogram c = MakeAnalysis(ppm, 0, 5000 + i, CQuelTime(2026, 11, 4, 17, 10 * i, 0), "MDL 1 ppm", 100 + i);
        char name[32];
        std::snprintf(name, sizeof name, "mdl/MDL%02d.PID", i + 1);
        ok = Save(doc, c, name) && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "orvane-make-qc-examples: could not write every file in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
