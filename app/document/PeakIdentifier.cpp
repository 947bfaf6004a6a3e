// CPeakIdentifier: identification, quantitation and calibration.

#include "document/PeakIdentifier.h"

#include <cmath>
#include <vector>

namespace {
// Best distance a candidate must beat, s.
constexpr float kNoCandidateDistance = 1000.0f;
} // namespace

// Only a reference is kept, so changes to the caller's library show in the next call. The vector
// must not change while an identification is running.
CPeakIdentifier::CPeakIdentifier(const std::vector<CLibraryCompound>& library)
    : m_library(library)
{ }

float CPeakIdentifier::GetPeakConcentration(const CChromatogram& chromatogram, int position, float area) const
{
    const std::vector<CLibraryCompound>& library = m_library;
    if (position < 0 || static_cast<size_t>(position) >= library.size())
        return 0.0f;
    const CLibraryCompound& compound = library[static_cast<size_t>(position)];
    // The instrument's own correction of this position replaces the
    // compound's k-factor.
    if (position < CChromatogram::kKFactorCount) {
        float k = chromatogram.GetKFactor(position);
        // A factor of 1 means no correction from the instrument. With a compound factor of 1.2, an
        // instrument factor of 1.5 and an area of 10, the curve is read at 15, not at 18; with an
        // instrument factor of 1 it is read at 12.
        if (k != 1.0f)
            return compound.GetConcentration(k * area, 0);
    }
    return compound.GetConcentration(area, 1);
}

// The position must be a valid library index; it is not checked here. The peak is edited as a copy
// and takes effect only through SetPeak.
void CPeakIdentifier::LabelPeak(CChromatogram& chromatogram, int peakIndex, int position) const
{
    CPeak peak;
    if (!chromatogram.GetPeak(peakIndex, &peak))
        return;
    const CLibraryCompound& compound = m_library[static_cast<size_t>(position)];
    float concentration = GetPeakConcentration(chromatogram, position, peak.GetArea());
    peak.SetName(compound.GetName());
    peak.SetConcentration(concentration);
    // A concentration equal to the alarm level raises no alarm. The whole status is replaced, so
    // an earlier alarm is cleared.
    peak.SetStatus(compound.GetAlarmLevel() < concentration ? CPeak::kAlarm : 0);
    chromatogram.SetPeak(peakIndex, peak);
}

void CPeakIdentifier::Identify(CChromatogram& chromatogram) const
{
    IdentifyClosest(chromatogram);
    IdentifyLargest(chromatogram);
}

void CPeakIdentifier::IdentifyClosest(CChromatogram& chromatogram) const
{
    const std::vector<CLibraryCompound>& library = m_library;
    // Each library position is matched at most once, however long the list.
    std::vector<bool> matched(library.size(), false);
    float minArea = chromatogram.GetMinArea();
    for (int p = 0; p < chromatogram.GetPeakCount(); ++p) {
        CPeak peak;
        chromatogram.GetPeak(p, &peak);
        if (peak.GetArea() < minArea)
            continue;
        float rt = peak.GetRetentionTime();
        int best = -1;
        float bestDistance = kNoCandidateDistance;
        for (size_t j = 0; j < library.size(); ++j) {
            const CLibraryCompound& compound = library[j];
            if (matched[j] || compound.GetCalibrateOn() != kCalibrateClosest || !compound.InWindow(rt))
                continue;
            float distance = std::fabs(rt - compound.GetRetentionTime());
            // The strict comparison lets the earlier library position win a tie. For a peak at 101
            // s and 3 % windows, compounds at 100 s and 103 s both qualify, and the first wins
            // with a distance of 1 against 2.
            if (distance < bestDistance) {
                best = static_cast<int>(j);
                bestDistance = distance;
            }
        }
        if (best < 0)
            continue;
        const CLibraryCompound& candidate = library[static_cast<size_t>(best)];
        // The peak goes to the candidate only when the candidate would choose
        // it among the peaks still unknown.
        if (chromatogram.FindPeak(candidate.GetRetentionTime(), candidate.GetWindowPercent(), 1, 1) != p)
            continue;
        matched[static_cast<size_t>(best)] = true;
        LabelPeak(chromatogram, p, best);
    }
}

void CPeakIdentifier::IdentifyLargest(CChromatogram& chromatogram) const
{
    const std::vector<CLibraryCompound>& library = m_library;
    float minArea = chromatogram.GetMinArea();
    // Library order matters where windows overlap: the earlier compound names the largest peak,
    // and the later one can only choose among those still unknown.
    for (size_t i = 0; i < library.size(); ++i) {
        const CLibraryCompound& compound = library[i];
        if (compound.GetCalibrateOn() != kCalibrateLargest)
            continue;
        int p = chromatogram.FindPeak(compound.GetRetentionTime(), compound.GetWindowPercent(), 0, 1);
        if (p < 0)
            continue;
        const CPeak* peak = chromatogram.PeakAt(p);
        // When the largest peak is below the minimum area, the smaller ones need no check. A peak
        // exactly at the minimum is labelled.
        if (peak && !(peak->GetArea() < minArea))
            LabelPeak(chromatogram, p, static_cast<int>(i));
    }
}

int CPeakIdentifier::Calibrate(std::vector<CLibraryCompound>& library, const CChromatogram& sample)
{
    int calibrated = 0;
    for (CLibraryCompound& compound : library) {
        if (!compound.GetCalCompound())
            continue;
        const CPeak* peak = sample.PeakAt(sample.FindPeak(compound.GetName()));
        // Zero areas are sorted out here because the compound's Calibrate would ignore them, and
        // they would still be counted.
        if (!peak || peak->GetArea() == 0.0f)
            continue;
        compound.Calibrate(*peak);
        ++calibrated;
    }
    return calibrated;
}
