/*
 * Makes up instrument records and injects them into a controller, so that no link is needed. The
 * order is identify reply, status of both channels, live samples and, for a finished run, analysis
 * records; ECD records carry the ECD control bit. Each channel's peak table feeds both the live
 * curve and the analysis, which keeps the reported peaks on top of the drawn ones.
 */
#include "pictures/InstrumentDemo.h"

#include "data/Chromatogram.h"
#include "data/TimeAxis.h"
#include "link/instrument/RealTimeController.h"
#include "link/protocol/AnalysisRecord.h"
#include "link/protocol/IdentifyReply.h"
#include "link/protocol/SampleRecord.h"
#include "link/protocol/StatusRecord.h"

#include <cmath>

namespace InstrumentDemo {

namespace {

struct DemoPeak
{
    float retention; // s
    float height; // mV
    float sigma; // s
    const char* name;
    unsigned char status;
};

constexpr DemoPeak kPidPeaks[] = {
    { 62, 40, 2.0f, "Benzene", 0x01 },
    { 118, 85, 2.4f, "Toluene", 0x00 },
    { 181, 22, 2.8f, "Ethylbenzene", 0x08 },
    { 204, 60, 3.2f, "m-Xylene", 0x00 },
    { 260, 35, 3.6f, "o-Xylene", 0x02 },
};
constexpr DemoPeak kEcdPeaks[] = {
    { 75, 30, 2.2f, "TCE", 0x00 },
    { 150, 55, 2.6f, "PCE", 0x01 },
};
constexpr float kFactor = 0.001f; // mV per packed count

// A baseline swinging slowly between 0.55 and 0.65 mV plus one Gaussian per peak of the channel.
// At 118 s on the PID this is about 0.58 + 85 = 85.6 mV.
float Signal(float t, bool ecd)
{
    float mV = 0.6f + 0.05f * std::sin(t * 0.05f);
    if (ecd)
        for (const DemoPeak& p : kEcdPeaks) {
            const float d = (t - p.retention) / p.sigma;
            mV += p.height * std::exp(-0.5f * d * d);
        }
    else
        for (const DemoPeak& p : kPidPeaks) {
            const float d = (t - p.retention) / p.sigma;
            mV += p.height * std::exp(-0.5f * d * d);
        }
    return mV;
}

// The peaks are worked out from the table, not integrated from the signal. Each spans three sigma
// either side, and 2.5066 is the square root of two pi, which gives a Gaussian's area: Toluene
// runs from 110.8 s to 125.2 s with an area of 85 * 2.4 * 2.5066, about 511.
template<typename Peaks> CChromatogram Finished(const Peaks& peaks, bool ecd)
{
    CChromatogram chrom;
    chrom.SetDetector(ecd ? 0 : 1);
    chrom.SetTime(CQuelTime::GetCurrentTime());
    for (const DemoPeak& p : peaks) {
        CPeak peak;
        peak.SetName(p.name);
        peak.SetRetentionTime(p.retention);
        peak.SetStartTime(p.retention - 3 * p.sigma);
        peak.SetEndTime(p.retention + 3 * p.sigma);
        peak.SetHeight(p.height);
        peak.SetArea(p.height * p.sigma * 2.5066f);
        peak.SetConcentration(p.height * 0.37f);
        peak.SetStatus(p.status);
        chrom.AddPeak(peak);
    }
    return chrom;
}

} // namespace

std::vector<uint8_t> LiveSampleRecord(double runSeconds, double doneSeconds, bool ecd)
{
    CSampleRecord record;
    record.factor = kFactor;
    int maxIndex = 0;
    // Two limits apply at once: maxIndex goes on to the end of the run, while samples are added
    // only up to doneSeconds. At 290 of 600 s the record thus announces the full length but
    // carries only the part measured so far.
    for (int s = 0; s < TimeAxis::kStoredCount && s < static_cast<int>(kMaxSamples); ++s) {
        const float t = TimeAxis::TimeOfIndex(TimeAxis::ToLinearIndex(s));
        if (t > runSeconds)
            break;
        maxIndex = s;
        // At 0.001 mV per count an 85 mV peak is 85000 counts, more than 16 bits hold, so the
        // count is packed before it is narrowed.
        if (t <= doneSeconds)
            record.samples.push_back(static_cast<int16_t>(
                CChromatogram::PackSample(static_cast<int>(std::lround(Signal(t, ecd) / kFactor)))));
    }
    record.maxIndex = static_cast<uint16_t>(maxIndex);
    return record.Encode();
}

void Feed(CRealTimeController& controller, bool ecdFitted, double doneSeconds)
{
    const auto reply = EncodeIdentifyReply("PGX-10417");
    controller.InjectRecord(QUEL_TYPE_IDENTIFY_REPLY, 0, reply.data(), reply.size());

    // At 290 s the state is running; at 0 s and from 600 s on it is 0, so only the records that
    // follow tell an idle instrument from a finished run.
    const bool finished = doneSeconds >= kRunSeconds;
    CStatusRecord pid;
    pid.state = doneSeconds > 0 && !finished ? kStateRunning : 0;
    pid.column = 0;
    pid.injectionKind = 0;
    pid.injectionTime = 15;
    pid.signal = 2.4137f;
    pid.signalOffset = 84;
    pid.columnTemp = 402;
    pid.detectorTemp = 452;
    pid.pressure = 1275;
    pid.battery = 1231;
    pid.tuneStatus = 2;
    pid.tuneActual = 2150;
    pid.tuneTarget = 2048;
    pid.tuneVoltage = 2870;
    pid.detectorOn = 1;
    // Copied so that both channels agree on the run's state and the shared readings. This record
    // is sent even without an ECD, since its ecdFitted field is what reports the absence.
    CStatusRecord ecd = pid;
    ecd.ecdFitted = ecdFitted ? 1 : 0;
    ecd.signal = 0.8812f;
    ecd.signalOffset = 40;
    ecd.detectorTemp = 2501;
    const auto pidBytes = pid.Encode();
    const auto ecdBytes = ecd.Encode();
    controller.InjectRecord(QUEL_TYPE_STATUS, 0, pidBytes.data(), pidBytes.size());
    controller.InjectRecord(QUEL_TYPE_STATUS, QUEL_CONTROL_ECD_BIT, ecdBytes.data(), ecdBytes.size());
    if (doneSeconds <= 0)
        return;

    // Without an ECD, only PID samples are sent.
    for (bool onEcd : { false, true }) {
        if (onEcd && !ecdFitted)
            continue;
        const std::vector<uint8_t> live = LiveSampleRecord(kRunSeconds, doneSeconds, onEcd);
        controller.InjectRecord(QUEL_TYPE_LIVE_SAMPLES, onEcd ? QUEL_CONTROL_ECD_BIT : 0, live.data(), live.size());
    }
    if (!finished)
        return;
    const auto pidAnalysis = EncodeAnalysisRecord(Finished(kPidPeaks, false), false);
    controller.InjectRecord(QUEL_TYPE_ANALYSIS, 0, pidAnalysis.data(), pidAnalysis.size());
    if (ecdFitted) {
        const auto ecdAnalysis = EncodeAnalysisRecord(Finished(kEcdPeaks, true), false);
        controller.InjectRecord(QUEL_TYPE_ANALYSIS, QUEL_CONTROL_ECD_BIT, ecdAnalysis.data(), ecdAnalysis.size());
    }
}

} // namespace InstrumentDemo
