/*
 * Builds the demo assay from one peak table, which shapes the synthetic signal and also supplies
 * the library's names and retention times. The signal is generated and integrated first, since the
 * compounds are calibrated on the peaks the integrator finds; identification runs last, when the
 * library and references are in place. The large library needs no signal and is simply added to
 * the document.
 */
#include "pictures/DemoAssay.h"

#include "data/Chromatogram.h"
#include "document/GravikDoc.h"
#include "integrator/Integrate.h"
#include "integrator/SyntheticChromatogram.h"

namespace DemoAssay {

namespace {

struct DemoPeak
{
    double retention; // s
    double height; // mV
    double sigma; // s
    const char* name; // null: not in the library
};

constexpr DemoPeak kPeaks[] = {
    { 62, 40, 2.0, "Benzene" },
    { 118, 85, 2.4, "Toluene" },
    { 181, 22, 2.8, "Ethylbenzene" },
    { 204, 60, 3.2, "m-Xylene" },
    { 260, 35, 3.6, "o-Xylene" },
    { 330, 12, 4.0, nullptr },
    { 455, 70, 4.4, nullptr },
};

// Parallel arrays: a new name needs a time at the same index. The times are those of the two
// unnamed peaks in kPeaks, 330 s and 455 s.
constexpr const char* kReferenceNames[] = { "Styrene", "Cumene" };
constexpr double kReferenceTimes[] = { 330, 455 };

} // namespace

void FillSample(CChromatogram& sample)
{
    Synthetic::Run run;
    run.storedCount = 0;
    run.baseline = 0.5;
    run.noise = 0.02;
    for (const DemoPeak& p : kPeaks)
        run.peaks.push_back({ p.retention, p.height, p.sigma, 1.0 });
    // Ten minutes of the compressed axis.
    for (int s = 0; s < 5112; ++s) {
        // Linear indexes run at 15 per second, so the loop ends past linear index 9000;
        // storedCount is then the number of stored points up to 600 s.
        if (CChromatogram::ToLinearIndex(s) / 15.0 > 600.0)
            break;
        run.storedCount = s + 1;
    }
    const Synthetic::Samples samples = Synthetic::Generate(run);
    sample = CChromatogram();
    sample.SetDetector(1);
    sample.SetSignalScale(samples.signalScale);
    sample.SetData(
        static_cast<int>(samples.stored.size()), samples.stored.data(), static_cast<int>(samples.stored.size()) - 1);
    // The method must be in the sample before Integrate runs on it.
    CIntMethod intMethod;
    intMethod.SetMode(0);
    intMethod.SetSlopeUp(0.5f);
    intMethod.SetSlopeDown(0.5f);
    intMethod.SetMinHeight(1.0f);
    sample.SetIntMethod(intMethod);
    Integrate(sample);
    sample.SetWindow(0.0f, 140.0f, 600.0f, -2.0f);
}

void Fill(CGravikDoc& document)
{
    document.SetDetector(CGravikDoc::kDetectorPID);
    document.SetColumn(0);
    FillSample(document.GetPIDSample());
    document.SetSampleFileName(CGravikDoc::kDetectorPID, "BTEX-RUN1.PID");
    document.GetPIDSample().SetFileName("BTEX-RUN1.PID");
    // The document takes over the method the sample was integrated with, so the two agree.
    CIntMethod intMethod;
    document.GetPIDSample().GetIntMethod(&intMethod);
    document.SetIntMethod(intMethod);
    document.SetAssayName("BTEX.APP");
    document.SetColumnName(0, "DB-624");
    document.SetNotes("Field BTEX screen. Calibrate daily with the 100 ppm standard.");
    CChromatogram& sample = document.GetPIDSample();
    for (const DemoPeak& p : kPeaks) {
        if (!p.name)
            continue;
        // A named peak the integrator did not find gets no library entry, as there would be
        // nothing to calibrate on.
        const int peak = sample.FindPeak(static_cast<float>(p.retention), 3.0f, 1, 0);
        if (peak < 0)
            continue;
        CLibraryCompound compound;
        compound.SetFields(p.name, 50.0f, static_cast<float>(p.retention), 1, 0, 1, 100.0f, 3.0f, kCalibrateClosest, 0);
        compound.Calibrate(*sample.PeakAt(peak));
        document.AddCompound(compound);
    }
    for (size_t i = 0; i < std::size(kReferenceNames); ++i) {
        CLibraryCompound reference;
        reference.SetFields(kReferenceNames[i], 50.0f, static_cast<float>(kReferenceTimes[i]), 1, 0, 1, 100.0f, 3.0f,
            kCalibrateClosest, 0);
        document.AddRefCompound(reference);
    }
    document.Identify(sample);
    // Cleared last, after all the changes above.
    document.SetModified(0);
}

void FillLargeLibrary(CGravikDoc& document, int count)
{
    for (int i = 0; i < count; ++i) {
        CLibraryCompound compound;
        // Compound 1 lies at 10 s and Compound 100 at 1000 s; the fit point also shifts by one per
        // compound, so no two curves are equal.
        compound.SetFields(QuelFormat("Compound %d", i + 1), 50.0f, 10.0f + 10.0f * static_cast<float>(i), 1, 0, 1,
            100.0f, 3.0f, kCalibrateClosest, 0);
        compound.AddFitPoint(1000.0f + static_cast<float>(i), 100.0f);
        document.AddCompound(compound);
    }
}

} // namespace DemoAssay
