// orvane-make-examples DIR: writes the example set of the repository: a BTEX
// field-screening assay with calibrated PID and ECD libraries, PID and ECD
// analyses made by the synthetic chromatogram generator, integrated by the
// project's integrator and identified against the assay, a TVOC reading and
// a Tern (.GC) copy of one analysis. Everything is seeded and dated, so the
// same program writes the same bytes every time.
//
// orvane-make-examples --fleet DIR --serials PX-0101,PX-0102 --hours N
// [--start YYYY-MM-DD]: the logs of a fleet, as log storage keeps them: for
// each instrument a folder DIR/SERIAL with an hourly PID and ECD analysis
// (identified with the example assay, concentrations varying by instrument
// and hour) and a TVOC reading every six hours, named as the instrument's
// log entries are.

#include "data/Chromatogram.h"
#include "data/IntMethod.h"
#include "data/Method.h"
#include "data/QuelTime.h"
#include "data/VOCAnalysis.h"
#include "document/Assay.h"
#include "document/GravikDoc.h"
#include "document/LibraryCompound.h"
#include "integrator/Integrate.h"
#include "integrator/SyntheticChromatogram.h"
#include "quelio/ArchiveFile.h"
#include "services/UiServices.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct Compound
{
    const char* name;
    float retentionTime; // s
    float alarmLevel; // ppm
    double heightPerPpm; // mV per ppm at the apex
};

// The PID sees the aromatics, the ECD the chlorinated solvents.
const std::vector<Compound> kPidCompounds = {
    { "Benzene", 96.0f, 5.0f, 6.0 },
    { "Toluene", 158.0f, 50.0f, 5.0 },
    { "Ethylbenzene", 236.0f, 50.0f, 4.5 },
    { "m/p-Xylene", 262.0f, 50.0f, 4.0 },
    { "o-Xylene", 298.0f, 50.0f, 3.8 },
};
const std::vector<Compound> kEcdCompounds = {
    { "TCE", 122.0f, 10.0f, 9.0 },
    { "PCE", 204.0f, 10.0f, 8.0 },
};

constexpr int kStoredCount = 3000; // stored samples of a run

// A seven-minute run on column A.
CMethod ExampleMethod()
{
    CMethod m;
    m.SetAnalysisTime(420.0f);
    return m;
}

// Manual thresholds that find the example peaks above the noise.
CIntMethod ExampleIntMethod()
{
    CIntMethod m;
    m.SetMode(0);
    m.SetManualSlopeUp(0.05f);
    m.SetManualSlopeDown(0.05f);
    m.SetManualMinHeight(1.0f);
    m.SetMinArea(1.0f);
    return m;
}

double SigmaAt(double rt)
{
    return 0.8 + 0.01 * rt;
}

// The analysis of a sample holding the given concentrations (ppm, one per
// compound; 0 leaves it out), with one unlisted peak.
CChromatogram MakeAnalysis(const std::vector<Compound>& compounds, const std::vector<double>& ppm, int detector,
    std::uint32_t seed, const CQuelTime& when, int resultNumber)
{
    Synthetic::Run run;
    run.storedCount = kStoredCount;
    run.baseline = detector == CGravikDoc::kDetectorPID ? 3.0 : 12.0;
    run.baselineSlope = 0.002;
    run.noise = 0.05;
    run.seed = seed;
    for (size_t i = 0; i < compounds.size(); ++i) {
        if (ppm[i] <= 0)
            continue;
        Synthetic::Peak peak;
        peak.retentionTime = compounds[i].retentionTime;
        peak.height = compounds[i].heightPerPpm * ppm[i];
        peak.sigma = SigmaAt(peak.retentionTime);
        peak.tailFactor = 1.3;
        run.peaks.push_back(peak);
    }
    run.peaks.push_back({ 330.0, 6.0, SigmaAt(330.0), 1.2 }); // not in the library
    Synthetic::Samples samples = Synthetic::Generate(run);

    CChromatogram c;
    c.SetData(static_cast<int>(samples.packed.size()), samples.packed.data(), run.storedCount,
        static_cast<float>(samples.packFactor));
    c.SetDetector(static_cast<unsigned char>(detector));
    c.SetChannel(0); // sample runs (1 is a calibration, 2 a syringe injection)
    c.SetColumn(0);
    c.SetTime(when);
    c.SetResultNumber(resultNumber);
    c.SetColumnTemp(40.0f);
    c.SetDetectorTemp(detector == CGravikDoc::kDetectorECD ? 50.0f : 45.0f);
    c.SetAmbientTemp(21.5f);
    c.SetInstrument("PX-0042");
    c.SetTag("Well MW-3");
    c.SetMethod(ExampleMethod());
    c.SetIntMethod(ExampleIntMethod());
    Integrate(c);
    return c;
}

// Calibrates each compound from standards of 10, 50 and 100 ppm.
void CalibrateLibrary(CGravikDoc& doc, const std::vector<Compound>& compounds, int detector, std::uint32_t seed)
{
    const std::vector<double> levels = { 10.0, 50.0, 100.0 };
    for (double level : levels) {
        std::vector<double> ppm(compounds.size(), level);
        CChromatogram standard = MakeAnalysis(compounds, ppm, detector, seed++, CQuelTime(2026, 11, 2, 8, 0, 0), 0);
        for (int i = 0; i < doc.GetCompoundCount(); ++i) {
            CLibraryCompound compound = doc.GetCompound(i);
            int at = standard.FindPeak(compound.GetRetentionTime(), compound.GetWindowPercent(), 0, 1);
            if (at < 0)
                continue;
            CPeak peak;
            standard.GetPeak(at, &peak);
            compound.StoreFitPoint(peak.GetArea(), static_cast<float>(level));
            compound.RecalcFit();
            doc.UpdateCompound(i, compound);
        }
    }
}

void AddLibrary(CGravikDoc& doc, const std::vector<Compound>& compounds, int detector, std::uint32_t seed)
{
    doc.SetDetector(detector);
    doc.SetColumn(0);
    doc.SetColumnName(0, "A: OV-1");
    doc.SetMethod(ExampleMethod());
    doc.SetIntMethod(ExampleIntMethod());
    for (const Compound& c : compounds) {
        CLibraryCompound compound;
        compound.SetFields(c.name, c.alarmLevel, c.retentionTime, 1, 0, 1, 100.0f, 3.0f, kCalibrateClosest, FitLinear);
        doc.AddCompound(compound);
    }
    CalibrateLibrary(doc, compounds, detector, seed);
}

// The assay ID the assay file has when it is opened: the stored ID raised by
// every library compound read (-1 when it cannot be read).
int OpenedAssayID(const std::string& path)
{
    CArchiveFile file;
    if (!file.Open(path.c_str(), CArchiveFile::modeRead))
        return -1;
    CAssay assay;
    assay.SetAssayID(0);
    assay.ArchiveIn(file);
    file.Close();
    return assay.GetAssayID();
}

// Identified with the assay, and tied to it as the instrument that ran the
// opened assay would have: the analyses identify against it without a question.
bool SaveAnalysis(CGravikDoc& doc, CChromatogram c, int detector, int assayID, const std::string& path)
{
    doc.SetDetector(detector);
    doc.SetColumn(0);
    doc.Identify(c);
    c.SetAssayName("BTEX.APP");
    c.SetAssayID(assayID);
    return c.Save(CString(path)) == 1;
}

// The fleet's logs (see the head of this file).
int WriteFleet(int argc, char** argv)
{
    std::string dir;
    std::vector<std::string> serials;
    int hours = 0;
    int year = 2026, month = 3, day = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--fleet") {
            dir = value;
        } else if (option == "--serials") {
            size_t at = 0;
            for (size_t comma; (comma = value.find(',', at)) != std::string::npos; at = comma + 1)
                serials.push_back(value.substr(at, comma - at));
            serials.push_back(value.substr(at));
        } else if (option == "--hours") {
            hours = std::atoi(value.c_str());
        } else if (option == "--start") {
            if (std::sscanf(value.c_str(), "%4d-%2d-%2d", &year, &month, &day) != 3)
                hours = 0;
        } else {
            hours = 0;
            break;
        }
    }
    if (dir.empty() || serials.empty() || hours <= 0 || argc % 2 == 0) {
        std::fprintf(stderr,
            "Usage: orvane-make-examples --fleet DIR --serials SERIAL[,SERIAL...] --hours N [--start YYYY-MM-DD]\n");
        return 2;
    }
    CGravikDoc doc;
    AddLibrary(doc, kPidCompounds, CGravikDoc::kDetectorPID, 100);
    AddLibrary(doc, kEcdCompounds, CGravikDoc::kDetectorECD, 200);
    const char* const tags[] = { "Well MW-1", "Well MW-2", "Well MW-3", "Upwind", "Downwind" };
    bool ok = true;
    for (size_t i = 0; i < serials.size(); ++i) {
        // An instrument's runs depend on its serial's number, not on the
        // other instruments named with it.
        const std::string& serial = serials[i];
        const size_t digits0 = serial.find_last_not_of("0123456789") + 1;
        const size_t s = digits0 < serial.size() ? std::strtoul(serial.c_str() + digits0, nullptr, 10) % 1000 : i;
        const std::filesystem::path folder = std::filesystem::path(dir) / serial;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        // The log storage counters of one program run: shared by the GC entries, wrapping at 256.
        int gcCounter = 0;
        int tvocCounter = 0;
        for (int h = 0; h < hours; ++h) {
            const std::time_t base = [&] {
                std::tm t {};
                t.tm_year = year - 1900;
                t.tm_mon = month - 1;
                t.tm_mday = day;
                t.tm_hour = h;
                t.tm_min = static_cast<int>(7 * s % 60);
                t.tm_isdst = -1;
                return std::mktime(&t);
            }();
            std::tm when {};
            localtime_r(&base, &when);
            const CQuelTime time(when.tm_year + 1900, when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, 0);
            const std::string digits = std::string(time.Format("%y%m%d").c_str()).substr(1);
            const std::uint32_t seed = static_cast<std::uint32_t>(10000 * (s + 1) + h);
            // Concentrations that drift with the hour and differ by instrument.
            auto level = [&](size_t compound) {
                const double wave = 1.0 + 0.8 * ((h * 7 + static_cast<int>(compound * 3 + s * 5)) % 11) / 10.0;
                return (compound + s) % 4 == 3 && h % 3 ? 0.0 : 2.0 * wave * (1 + compound % 3);
            };
            std::vector<double> pid, ecd;
            for (size_t c = 0; c < kPidCompounds.size(); ++c)
                pid.push_back(level(c));
            for (size_t c = 0; c < kEcdCompounds.size(); ++c)
                ecd.push_back(level(c + 1));
            for (int detector : { CGravikDoc::kDetectorPID, CGravikDoc::kDetectorECD }) {
                const bool isPid = detector == CGravikDoc::kDetectorPID;
                CChromatogram c = MakeAnalysis(isPid ? kPidCompounds : kEcdCompounds, isPid ? pid : ecd, detector,
                    seed * 2 + (isPid ? 0 : 1), time, h + 1);
                c.SetInstrument(serial);
                c.SetTag(tags[(h + s) % 5]);
                char name[32];
                std::snprintf(name, sizeof name, "A%s%02i%s", digits.c_str(), gcCounter, isPid ? ".PID" : ".ECD");
                gcCounter = (gcCounter + 1) % 256;
                ok = SaveAnalysis(doc, c, detector, doc.GetAssayID(), (folder / name).string()) && ok;
            }
            if (h % 6 == 5) {
                CVOCAnalysis voc;
                voc.SetConcentration(static_cast<float>(5.0 + level(0)));
                voc.SetArea(static_cast<float>(200.0 + 40.0 * level(1)));
                voc.SetTemperatures(45.0f, 21.5f);
                voc.SetAnalysisNumber(h + 1);
                voc.SetTime(base);
                voc.SetTag(tags[(h + s) % 5]);
                voc.SetInstrument(serial);
                char name[32];
                std::snprintf(name, sizeof name, "V%s%02i.VOC", digits.c_str(), tvocCounter);
                tvocCounter = (tvocCounter + 1) % 256;
                ok = voc.ArchiveOut(CString((folder / name).string())) == 1 && ok;
            }
        }
    }
    if (!ok) {
        std::fprintf(stderr, "orvane-make-examples: could not write every file in %s\n", dir.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--fleet")
        return WriteFleet(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: orvane-make-examples DIR\n");
        return 2;
    }
    // Files are written by bare names inside DIR, so the assay records its
    // name and not the path it was made in.
    const std::string dir = ".";
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "orvane-make-examples: cannot enter %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    CGravikDoc doc;
    AddLibrary(doc, kPidCompounds, CGravikDoc::kDetectorPID, 100);
    AddLibrary(doc, kEcdCompounds, CGravikDoc::kDetectorECD, 200);

    bool ok = true;
    ok = doc.SaveAssay(CString("BTEX.APP")) == 1 && ok;
    const int assayID = OpenedAssayID(dir + "/BTEX.APP");
    ok = assayID >= 0 && ok;

    struct Sample
    {
        const char* name;
        std::vector<double> pid;
        std::vector<double> ecd;
        CQuelTime when;
    };
    const std::vector<Sample> samples = {
        { "RUN0001", { 2.0, 12.0, 4.0, 9.0, 3.0 }, { 1.5, 0.0 }, CQuelTime(2026, 11, 3, 9, 15, 0) },
        { "RUN0002", { 7.5, 30.0, 0.0, 14.0, 6.0 }, { 4.0, 12.0 }, CQuelTime(2026, 11, 3, 10, 40, 0) },
        { "RUN0003", { 0.8, 3.0, 1.0, 2.5, 0.0 }, { 0.0, 2.0 }, CQuelTime(2026, 11, 4, 14, 5, 0) },
    };
    int number = 1;
    for (const Sample& s : samples) {
        CChromatogram pid = MakeAnalysis(kPidCompounds, s.pid, CGravikDoc::kDetectorPID, 1000 + number, s.when, number);
        CChromatogram ecd = MakeAnalysis(kEcdCompounds, s.ecd, CGravikDoc::kDetectorECD, 2000 + number, s.when, number);
        ok = SaveAnalysis(doc, pid, CGravikDoc::kDetectorPID, assayID, dir + "/" + s.name + ".PID") && ok;
        ok = SaveAnalysis(doc, ecd, CGravikDoc::kDetectorECD, assayID, dir + "/" + s.name + ".ECD") && ok;
        ++number;
    }

    // The Tern copy of the first analysis.
    CChromatogram first;
    ok = first.Load(CString(dir + "/RUN0001.PID"), 1) == 1 && ok;
    ok = first.SaveTernFormatFile((dir + "/RUN0001.GC").c_str()) == 1 && ok;

    CVOCAnalysis voc;
    voc.SetConcentration(14.2f);
    voc.SetArea(568.0f);
    voc.SetTemperatures(45.0f, 21.5f);
    voc.SetAnalysisNumber(4);
    voc.SetTime(2026, 11, 4, 15, 30, 0);
    voc.SetTag("Well MW-3");
    voc.SetInstrument("PX-0042");
    ok = voc.ArchiveOut(CString(dir + "/V0004.VOC")) == 1 && ok;

    if (!ok) {
        std::fprintf(stderr, "orvane-make-examples: could not write every file in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
