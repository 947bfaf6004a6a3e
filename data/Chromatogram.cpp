/*
 * Holds one chromatogram: samples stored on a compressed time axis, the peaks found in them,
 * header values and two methods, with the overlays that show peaks on a graph. Samples arrive
 * through SetData, AddRawData or a record, are read back smoothed in mV, and are converted between
 * stored index and time position by cached tables. Overlay heights come from the signal, so
 * UpdateAllPeaks has to run after samples change. A record is written in a fixed block order that
 * ReadRecord follows, and m_modified marks changes that are not yet saved.
 */
#include "data/Chromatogram.h"

#include "data/AbsentValue.h"
#include "data/Printer.h"
#include "data/QuelMessage.h"
#include "data/TimeAxis.h"
#include "quelio/ArchiveFile.h"
#include "quelio/FileOps.h"
#include "quelio/QuelArchive.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The time axis conversions as tables over the range the stored data can
// cover, because drawing and integrating convert every time position.
struct AxisTables
{
    // Both tables hold 16-bit entries, so the indexes TimeAxis returns over these ranges have to
    // stay below 65536; the casts in the constructor would wrap a larger one silently.
    std::vector<uint16_t> compressed; // time index 0..kTimeCount -> stored index
    std::vector<uint16_t> linear; // stored index 0..kStoredCount + 1 -> time index
    AxisTables()
    {
        compressed.resize(TimeAxis::kTimeCount + 1);
        for (int t = 0; t <= TimeAxis::kTimeCount; ++t)
            compressed[static_cast<size_t>(t)] = static_cast<uint16_t>(TimeAxis::ToCompressedIndex(t));
        // Two entries beyond kStoredCount: a full trace has kStoredCount samples, and GetStopTime
        // asks for the position of count + 1.
        linear.resize(TimeAxis::kStoredCount + 2);
        for (int s = 0; s <= TimeAxis::kStoredCount + 1; ++s)
            linear[static_cast<size_t>(s)] = static_cast<uint16_t>(TimeAxis::ToLinearIndex(s));
    }
};

const AxisTables& Axis()
{
    // Built on the first call, so the tables are ready even when another static object converts an
    // index during start-up.
    static const AxisTables tables;
    return tables;
}

int Compressed(int t)
{
    // The table is only a shortcut; an index outside it is converted directly and never read past
    // the end of the vector.
    if (t >= 0 && t <= TimeAxis::kTimeCount)
        return Axis().compressed[static_cast<size_t>(t)];
    return TimeAxis::ToCompressedIndex(t);
}

int Linear(int s)
{
    if (s >= 0 && s <= TimeAxis::kStoredCount + 1)
        return Axis().linear[static_cast<size_t>(s)];
    return TimeAxis::ToLinearIndex(s);
}

// Truncation toward zero into a 32-bit sample, saturating where the value
// does not fit (and 0 for NaN) instead of overflowing.
int32_t TruncateToSample(double value)
{
    // Only NaN differs from itself. It has to be caught first, because both range tests below are
    // false for it and converting it to an integer is undefined.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// A float position truncated to an int, clamped to a range that keeps the
// index arithmetic far from overflow (NaN goes to the low end).
int TruncateIndex(float x, float& clamped)
{
    // At 15 positions per second 1e8 lies far beyond any stored run, yet leaves room in an int for
    // the n + 1 and t + h computed from the result.
    const float limit = 1.0e8f;
    // Written as a negated comparison so that NaN takes this branch too.
    if (!(x >= -limit))
        x = -limit;
    else if (x > limit)
        x = limit;
    // The caller gets the clamped position back, so the fraction it forms as x minus the returned
    // int stays below one in size.
    clamped = x;
    return static_cast<int>(x);
}

int StoredCountLimit(int count)
{
    // A negative count becomes 0, which makes the later casts to size_t harmless.
    return std::clamp(count, 0, TimeAxis::kStoredCount);
}

} // namespace

CChromatogram::CChromatogram()
{
    std::fill(std::begin(m_kFactors), std::end(m_kFactors), 1.0f);
    m_filterLevel = 0;
    m_manualSlopeUp = 1.0f;
    m_manualSlopeDown = 1.0f;
    m_manualMinHeight = 1.0f;
    // Width 3 gives a half width of 3 / 2 = 1, so a sample is averaged with one neighbour on each
    // side.
    m_smoothWidth = 3;
    m_modified = 0;
    AddMarkerLines();
    // Cleared again as the last step, so a new object counts as unmodified whatever adding the
    // marker lines did to the flag.
    m_modified = 0;
}

CChromatogram& CChromatogram::operator=(const CChromatogram& o)
{
    // Without this test, assigning an object to itself would empty the very peak list that is
    // copied further down.
    if (this == &o)
        return *this;
    CIntMethod::operator=(o);
    CMethod::operator=(o);
    m_smoothWidth = o.m_smoothWidth;
    m_window = o.m_window;
    m_rawData = o.m_rawData;
    m_announcedSamples = o.m_announcedSamples;
    m_signalScale = o.m_signalScale;
    // The label mode first, so that the rebuilt labels follow it.
    m_labelMode = o.m_labelMode;
    // Lines and texts are not copied but rebuilt by AddPeak from this object's own signal. The
    // samples, signal scale and smoothing width therefore have to be in place before this point.
    // Rebuilding also leaves the copy marked as modified.
    RemoveAllPeaks();
    m_peaks.reserve(o.m_peaks.size());
    for (const CPeak& peak : o.m_peaks)
        AddPeak(peak);
    std::copy(std::begin(o.m_kFactors), std::end(o.m_kFactors), std::begin(m_kFactors));
    m_channel = o.m_channel;
    m_time = o.m_time;
    m_resultNumber = o.m_resultNumber;
    m_column = o.m_column;
    m_detector = o.m_detector;
    m_columnTemp = o.m_columnTemp;
    m_detectorTemp = o.m_detectorTemp;
    m_ambientTemp = o.m_ambientTemp;
    m_tag = o.m_tag;
    m_maxIndex = o.m_maxIndex;
    m_notes = o.m_notes;
    m_fileName = o.m_fileName;
    m_instrument = o.m_instrument;
    return *this;
}

CChromatogram& CChromatogram::operator=(const CMethod& method)
{
    // Replaces the method part alone; samples, peaks and header stay as they are.
    SetMethod(method);
    return *this;
}

CChromatogram& CChromatogram::operator=(const CIntMethod& intMethod)
{
    SetIntMethod(intMethod);
    return *this;
}

// --- time axis and samples -------------------------------------------------

int CChromatogram::ToLinearIndex(int stored)
{
    return Linear(stored);
}

int CChromatogram::ToCompressedIndex(int time)
{
    return Compressed(time);
}

int CChromatogram::UnpackSample(uint16_t packed)
{
    // Bits 0 to 11 are the mantissa, bit 12 the sign and bits 13 to 15 an exponent to base 4. For
    // example 0x3234 has mantissa 0x234 = 564, exponent 1 and the sign bit set, giving -(564 * 4)
    // = -2256. The largest magnitude is 4095 * 16384 = 67092480.
    int mantissa = packed & 0x0FFF;
    int exponent = (packed >> 13) & 0x7;
    int value = mantissa << (2 * exponent);
    return (packed & 0x1000) ? -value : value;
}

uint16_t CChromatogram::PackSample(int value)
{
    // Widened before the negation, because the smallest int has no positive counterpart in 32
    // bits.
    long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    int exponent = 0;
    // Each step drops two low bits and raises the exponent by one, so large values lose precision.
    // 10000 becomes 2500 with exponent 1, packed as 0x29C4, and unpacks to 10000 again; 10001
    // packs to the same word and also comes back as 10000.
    while (magnitude > 4095 && exponent < 7) {
        magnitude >>= 2;
        ++exponent;
    }
    if (magnitude > 4095)
        magnitude = 4095; // beyond the largest exponent: saturate
    return static_cast<uint16_t>((exponent << 13) | static_cast<int>(magnitude) | (value < 0 ? 0x1000 : 0));
}

void CChromatogram::SetData(int count, const int32_t* samples, int maxIndex)
{
    // The announced count belongs to samples read from a record; samples handed over directly have
    // none, so it is reset.
    m_announcedSamples = 0;
    // Null samples give a count of 0, so the range assigned below is empty and the trace is
    // cleared.
    int n = samples ? StoredCountLimit(count) : 0;
    m_rawData.assign(samples, samples + n);
    m_maxIndex = maxIndex;
    m_modified = 1;
    // Labels and end lines sit at signal height, so they are rebuilt from the new samples.
    UpdateAllPeaks();
}

void CChromatogram::SetData(int count, const int16_t* packed, int maxIndex, float factor)
{
    m_announcedSamples = 0;
    // A larger factor moves a ten into the signal scale, so the stored integers are ten times
    // smaller and saturate later. With factor 0.5 and an unpacked 2000, the stored sample is 2000
    // * 0.05 * 10000 = 1000000, and reading gives 1000000 * 10 * 0.0001 = 1000 mV, the same as
    // 2000 * 0.5.
    if (factor > 0.01f) {
        m_signalScale = 10.0f;
        factor *= 0.1f;
    } else {
        m_signalScale = 1.0f;
    }
    int n = packed ? StoredCountLimit(count) : 0;
    m_rawData.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float unpacked = static_cast<float>(UnpackSample(static_cast<uint16_t>(packed[i])));
        m_rawData[static_cast<size_t>(i)] = TruncateToSample(static_cast<double>(factor * unpacked) * 10000.0);
    }
    m_maxIndex = maxIndex;
    m_modified = 1;
    UpdateAllPeaks();
}

void CChromatogram::SetData(int count, const uint32_t* samples, unsigned, float rate, float factor)
{
    m_announcedSamples = 0;
    m_rawData.clear();
    m_signalScale = 1.0f;
    m_modified = 1;
    // The old samples are already gone here, so unusable input leaves an empty trace. The negated
    // comparison also rejects a NaN rate.
    if (!samples || count <= 0 || !(rate > 0.0f) || !std::isfinite(rate)) {
        m_maxIndex = 0;
        return;
    }
    // Time positions run at 15 per second; r of them per foreign sample.
    float r = 15.0f / rate;
    // Computed in double and capped before the conversion, since a large count at a low rate would
    // not fit an int. At rate 5, r is 3, so 600 samples cover 1800 time positions, or 120 seconds.
    double length = static_cast<double>(count) * r;
    int timeLength = length >= 54000.0 ? 54000 : static_cast<int>(length);
    int n = StoredCountLimit(Compressed(timeLength));
    m_rawData.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Goes backwards from each stored index to its time position and from there to the foreign
        // sample at or before it, without interpolation. With r = 3, time position 31 reads sample
        // 10.
        double source = Linear(i) / static_cast<double>(r);
        // Rounding in the division could point one past the end, so the last sample is the limit.
        int j = std::min(static_cast<int>(source), count - 1);
        m_rawData[static_cast<size_t>(i)] = TruncateToSample(static_cast<double>(factor) * samples[j]);
    }
    m_maxIndex = n;
}

void CChromatogram::SetData(int index, int32_t value)
{
    // Replaces an existing sample and never lengthens the trace; AddRawData is the call that does.
    if (index < 0 || index >= GetRawStop())
        return;
    m_rawData[static_cast<size_t>(index)] = value;
    m_modified = 1;
}

void CChromatogram::AddRawData(int32_t value, int index)
{
    // Index -1 appends. Once the trace holds kStoredCount samples, further ones are dropped
    // without notice.
    if (index == -1) {
        if (GetRawStop() >= TimeAxis::kStoredCount)
            return;
        m_rawData.push_back(value);
    } else {
        if (index < 0 || index >= TimeAxis::kStoredCount)
            return;
        // A write beyond the end fills the gap with -1. With three samples and index 5, positions
        // 3 and 4 become -1 and position 5 takes the value.
        if (index >= GetRawStop())
            m_rawData.resize(static_cast<size_t>(index) + 1, -1);
        m_rawData[static_cast<size_t>(index)] = value;
    }
    m_modified = 1;
    // All overlays are rebuilt for each added sample, so the cost of a call grows with the number
    // of peaks.
    UpdateAllPeaks();
}

float CChromatogram::GetRawData(int s) const
{
    int count = GetRawStop();
    if (s < 0 || s >= count)
        return 0.0f;
    // An even width acts like the next odd one: 4 and 5 both give a half width of 2. A width of 1
    // or less switches smoothing off.
    int h = std::max(0, m_smoothWidth / 2);
    int first = std::max(0, s - h);
    int last = std::min(count - 1, s + h); // s < count, so no overflow
    double sum = 0.0;
    for (int i = first; i <= last; ++i)
        sum += m_rawData[static_cast<size_t>(i)];
    // Divides by the samples really in the window, which shrinks at both ends: with half width 2,
    // sample 0 is the mean of samples 0 to 2. One stored count is 0.0001 mV times the signal
    // scale.
    return static_cast<float>(sum / (last - first + 1) * m_signalScale * 0.0001);
}

std::vector<float> CChromatogram::GetRawDataAll() const
{
    // Gives the same values as calling GetRawData for each index, but in one pass whose cost does
    // not depend on the smoothing width. The two formulas have to be changed together, including
    // the order of the multiplications.
    const int count = GetRawStop();
    std::vector<float> out(static_cast<size_t>(count));
    const int h = std::max(0, m_smoothWidth / 2);
    const int32_t* raw = m_rawData.data();
    const double scale = m_signalScale;
    if (h == 0 || count == 0) {
        // A window of one sample: its sum is the sample and the division by
        // one changes nothing.
        for (int s = 0; s < count; ++s)
            out[static_cast<size_t>(s)] = static_cast<float>(static_cast<double>(raw[s]) * scale * 0.0001);
        return out;
    }
    // The window sums of GetRawData, kept running: every partial sum is an
    // integer far below 2^53, so the double sums are exact either way.
    double sum = 0.0;
    int first = 0;
    // first = 0 with last = -1 is an empty window, so the first pass through the loop fills it
    // from nothing.
    int last = -1;
    for (int s = 0; s < count; ++s) {
        const int wantFirst = std::max(0, s - h);
        const int wantLast = std::min(count - 1, s + h);
        // Samples enter on the right before old ones leave on the left. With half width 1 the
        // window is 0..1, then 0..2, then 1..3, where sample 3 is added and sample 0 taken off.
        while (last < wantLast)
            sum += raw[++last];
        while (first < wantFirst)
            sum -= raw[first++];
        out[static_cast<size_t>(s)] = static_cast<float>(sum / (last - first + 1) * scale * 0.0001);
    }
    return out;
}

void CChromatogram::SetSignalScale(float scale)
{
    m_signalScale = scale;
    m_modified = 1;
}

float CChromatogram::GetFullScale() const
{
    // An exact comparison works because SetData assigns the literal 1.0f. Any other scale gets the
    // range that is a hundred times larger.
    return m_signalScale == 1.0f ? 2498.0f : 249800.0f;
}

void CChromatogram::SetMaxIndex(int index)
{
    m_maxIndex = index;
    m_modified = 1;
}

// --- graph data source -----------------------------------------------------

float CChromatogram::SignalAt(int t) const
{
    // Smooths over time positions, not over stored samples as GetRawData does, so a sample that
    // covers several positions weighs that many times. Without samples the signal is 0; outside
    // the data the nearest end sample is returned unsmoothed.
    int count = GetRawStop();
    if (count == 0)
        return 0.0f;
    const double toMilliVolts = m_signalScale * 0.0001;
    int end = Linear(count); // time positions 0 .. end - 1 hold data
    if (t >= end)
        return static_cast<float>(m_rawData.back() * toMilliVolts);
    if (t < 0)
        return static_cast<float>(m_rawData.front() * toMilliVolts);
    int h = std::max(0, m_smoothWidth / 2);
    int first = std::max(0, t - h);
    int last = std::min(end - 1, t + h); // t < end, so no overflow
    // Walk the window in runs of time positions that share one stored sample.
    double sum = 0.0;
    int pos = first;
    // As an example, take a window of positions 98 to 102 where one sample ends at 99 and the next
    // covers 100 to 103. The sum is twice the first plus three times the second, and it is divided
    // by 5.
    int s = Compressed(pos);
    while (pos <= last) {
        int runEnd = std::min(last + 1, Linear(s + 1)); // first position of the next sample
        // Forces at least one position of progress should the two index conversions disagree by
        // rounding; otherwise the loop could stand still.
        if (runEnd <= pos)
            runEnd = pos + 1;
        sum += static_cast<double>(m_rawData[static_cast<size_t>(s)]) * (runEnd - pos);
        pos = runEnd;
        ++s;
    }
    return static_cast<float>(sum / (last - first + 1) * toMilliVolts);
}

float CChromatogram::SignalAtTime(float seconds) const
{
    float x;
    // Interpolates linearly between two neighbouring time positions: 2.5 s is position 37.5, so
    // the result lies halfway between SignalAt(37) and SignalAt(38).
    int n = TruncateIndex(seconds * 15.0f, x);
    float at = SignalAt(n);
    return at + (x - static_cast<float>(n)) * (SignalAt(n + 1) - at);
}

float CChromatogram::GetData(float seconds)
{
    return SignalAtTime(seconds);
}

void CChromatogram::GetDataSeries(const float* seconds, float* values, long count)
{
    // Both arrays belong to the caller and need room for count values.
    for (long i = 0; i < count; ++i)
        values[i] = SignalAtTime(seconds[i]);
}

float CChromatogram::GetData(int time)
{
    return SignalAt(time);
}

int CChromatogram::GetStop()
{
    // The first time position after the data, so valid positions run from 0 to one less.
    return Linear(GetRawStop());
}

float CChromatogram::GetStopTime()
{
    // Uses the position one stored sample beyond the count, so the result is later than GetStop()
    // / 15. For an empty trace it is the time of stored index 1.
    return static_cast<float>(Linear(GetRawStop() + 1)) / 15.0f;
}

float CChromatogram::GetMaxTime()
{
    // -1 stands for no maximum set, and the end of the data is used instead. Other values are
    // stored indexes, hence the conversion to a time position.
    if (m_maxIndex == -1)
        return GetStopTime();
    return static_cast<float>(Linear(m_maxIndex)) / 15.0f;
}

namespace {

// Seconds rounded up to whole seconds (scale 1000), tenths (10) or
// hundredths (other), with the format of that resolution.
CString SecondsText(float seconds, int scale)
{
    // Rounds up, never to nearest: 12.341 s becomes 13 at scale 1000, 12.4 at scale 10 and 12.35
    // at the other scales.
    float steps = scale == 1000 ? 1.0f : scale == 10 ? 10.0f : 100.0f;
    float rounded = std::ceil(seconds * steps) / steps;
    const char* format = scale == 1000 ? "%6.0f" : scale == 10 ? "%5.1f" : "%5.2f";
    return QuelFormat(format, static_cast<double>(rounded));
}

} // namespace

CString CChromatogram::CvtToTime(float seconds, int scale)
{
    return SecondsText(seconds, scale);
}

CString CChromatogram::CvtToTime(int time, int scale)
{
    return SecondsText(static_cast<float>(time) / 15.0f, scale);
}

CString CChromatogram::CvtToSignal(float mV, int scale)
{
    // Scale 1000 prints volts, so GetSignalUnits has to answer "V" for the same scale.
    if (scale == 1000)
        return QuelFormat("%6.4f", static_cast<double>(mV * 0.001f));
    if (scale == 10)
        return QuelFormat("%6.2f", static_cast<double>(mV));
    return QuelFormat("%1.5f", static_cast<double>(mV));
}

CString CChromatogram::GetTimeUnits(int)
{
    return "Sec";
}

CString CChromatogram::GetSignalUnits(int scale)
{
    return scale == 1000 ? "V" : "mV";
}

int CChromatogram::TipHitTest(float time, float)
{
    // Strictly between start and end. GetTip includes both ends, so a time accepted here always
    // finds a text there.
    for (const CPeak& peak : m_peaks)
        if (peak.m_startTime < time && time < peak.m_endTime)
            return 1;
    return 0;
}

CString CChromatogram::GetTip(float time, float)
{
    // The first match in list order wins where peaks touch or overlap.
    for (const CPeak& peak : m_peaks)
        if (peak.m_startTime <= time && time <= peak.m_endTime)
            return QuelFormat("%s   RT=%6.1f s   Area=%8.1f mVs", peak.m_name.c_str(),
                static_cast<double>(peak.m_retentionTime), static_cast<double>(peak.m_area));
    return CString();
}

// --- header ----------------------------------------------------------------

void CChromatogram::SetAssayName(CString& name)
{
    // Trims the caller's string as well, since it is passed by reference; the overload for a C
    // string works on a copy and takes null as empty.
    name.TrimRight();
    m_assayName = name;
    m_modified = 1;
}

void CChromatogram::SetAssayName(const char* name)
{
    CString copy(name ? name : "");
    SetAssayName(copy);
}

void CChromatogram::SetAssayID(int id)
{
    m_assayID = id;
    m_modified = 1;
}

float CChromatogram::GetKFactor(int i) const
{
    // An index out of range reads as 1, the value the constructor and ReadRecord preset.
    return i >= 0 && i < kKFactorCount ? m_kFactors[i] : 1.0f;
}

void CChromatogram::SetKFactor(int i, float value)
{
    if (i < 0 || i >= kKFactorCount)
        return;
    m_kFactors[i] = value;
    m_modified = 1;
}

void CChromatogram::SetChannel(unsigned char channel)
{
    m_channel = channel;
    m_modified = 1;
}

void CChromatogram::SetTime(const CQuelTime& time)
{
    m_time = time;
    m_modified = 1;
}

void CChromatogram::SetResultNumber(int number)
{
    m_resultNumber = number;
    m_modified = 1;
}

void CChromatogram::SetColumn(unsigned char column)
{
    m_column = column;
    m_modified = 1;
}

void CChromatogram::SetDetector(unsigned char detector)
{
    m_detector = detector;
    m_modified = 1;
}

void CChromatogram::SetColumnTemp(float temp)
{
    m_columnTemp = temp;
    m_modified = 1;
}

void CChromatogram::SetDetectorTemp(float temp)
{
    m_detectorTemp = temp;
    m_modified = 1;
}

void CChromatogram::SetAmbientTemp(float temp)
{
    m_ambientTemp = temp;
    m_modified = 1;
}

void CChromatogram::SetTag(const CString& tag)
{
    m_tag = tag;
    m_modified = 1;
}

void CChromatogram::SetNotes(const CString& notes)
{
    // Setting the same text again does not mark the analysis as modified.
    if (notes == m_notes)
        return;
    m_notes = notes;
    m_modified = 1;
}

void CChromatogram::SetInstrument(const CString& name)
{
    m_instrument = name;
    m_modified = 1;
}

void CChromatogram::GetMethod(CMethod* method) const
{
    // The assignment takes just the CMethod part of this object.
    if (method)
        *method = *this;
}

void CChromatogram::GetIntMethod(CIntMethod* intMethod) const
{
    if (intMethod)
        *intMethod = *this;
}

void CChromatogram::SetMethod(const CMethod& method)
{
    // The base operator is named explicitly: a plain assignment to *this would pick the overload
    // that calls SetMethod and recurse without end.
    CMethod::operator=(method);
    m_modified = 1;
}

void CChromatogram::SetIntMethod(const CIntMethod& intMethod)
{
    CIntMethod::operator=(intMethod);
    m_modified = 1;
}

// --- peak list -------------------------------------------------------------

void CChromatogram::AddMarkerLines()
{
    // Parked at time -1, before the start of the run. Callers add them straight after clearing the
    // lines, so they come ahead of the peak lines.
    for (int i = 0; i < kMarkerLines; ++i)
        AddLine(CLine(-1.0f, 100000.0f, -1.0f, 0.0f, 1));
}

void CChromatogram::AddPeakOverlays(const CPeak& peak, int i)
{
    float rt = peak.m_retentionTime;
    // Exactly one text is added per peak, in list order: SetPeak and SetPeakLabelMode rely on text
    // i being the label of peak i. Lines have no such pairing, since a peak adds one or two.
    AddText(CText(rt, SignalAtTime(rt), GetPeakLabel(peak, i)));
    AddLine(CLine(peak.m_startTime, peak.m_baselineStart, peak.m_endTime, peak.m_baselineEnd, 0));
    float atEnd = SignalAtTime(peak.m_endTime);
    // Joins the signal to the baseline where the peak ends. It is left out when the two already
    // meet or when the peak reaches the end of the trace.
    if (GetStopTime() > peak.m_endTime && atEnd != peak.m_baselineEnd)
        AddLine(CLine(peak.m_endTime, atEnd, peak.m_endTime, peak.m_baselineEnd, 0));
}

void CChromatogram::AddPeak(const CPeak& in)
{
    AppendPeak(in);
    AddPeakOverlays(m_peaks.back(), GetPeakCount() - 1);
}

void CChromatogram::AppendPeak(const CPeak& in)
{
    // Works on a copy, so the filled-in name and height do not reach the caller's peak. No
    // overlays are built here, which lets a whole listing be appended before the samples are read.
    CPeak peak = in;
    if (peak.m_name.empty())
        peak.m_name = "Unknown";
    // A height of exactly 0 means not given and is worked out from the signal.
    if (peak.m_height == 0.0f) {
        // The baseline under the apex, interpolated between the reference
        // levels (a peak without width takes the start level).
        float width = peak.m_endTime - peak.m_startTime;
        float baseline = peak.m_refStart;
        // With start 10 s, end 20 s, reference levels 2 and 4 and the apex at 15 s, the baseline
        // is 2 + 0.2 * 5 = 3; a signal of 50 then gives a height of 47.
        if (width != 0.0f)
            baseline += (peak.m_refEnd - peak.m_refStart) / width * (peak.m_retentionTime - peak.m_startTime);
        peak.m_height = SignalAtTime(peak.m_retentionTime) - baseline;
    }
    m_peaks.push_back(std::move(peak));
    m_modified = 1;
}

int CChromatogram::GetPeak(int i, CPeak* peak) const
{
    // A null pointer is allowed and turns the call into a test of whether the peak exists.
    if (i < 0 || i >= GetPeakCount())
        return 0;
    if (peak)
        *peak = m_peaks[static_cast<size_t>(i)];
    return 1;
}

const CPeak* CChromatogram::PeakAt(int i) const
{
    // The pointer leads into the vector, so it must not be kept across calls that add, delete or
    // clear peaks.
    return i >= 0 && i < GetPeakCount() ? &m_peaks[static_cast<size_t>(i)] : nullptr;
}

int CChromatogram::SetPeak(int i, const CPeak& peak)
{
    m_modified = 1;
    if (i < 0 || i >= GetPeakCount())
        return 0;
    // Stored as given, without the default name and height that AppendPeak fills in.
    m_peaks[static_cast<size_t>(i)] = peak;
    // Only the label follows the new peak here; its lines are redrawn by UpdateAllPeaks.
    if (i < GetTextCount()) {
        float rt = peak.m_retentionTime;
        SetText(i, CText(rt, SignalAtTime(rt), GetPeakLabel(peak, i)));
    }
    return 1;
}

void CChromatogram::DelPeak(int i)
{
    if (i < 0 || i >= GetPeakCount())
        return;
    // Later peaks move down by one while the overlays stay, so labels and peaks pair up again
    // after UpdateAllPeaks.
    m_peaks.erase(m_peaks.begin() + i);
    m_modified = 1;
}

void CChromatogram::RemoveAllPeaks()
{
    m_peaks.clear();
    RemoveAllLines();
    RemoveAllText();
    // Clearing the lines took the marker lines too, so they are put back at once.
    AddMarkerLines();
    m_modified = 1;
}

void CChromatogram::RemoveAll()
{
    // Clears samples, peaks and notes; header values and both methods are kept.
    m_rawData.clear();
    m_announcedSamples = 0;
    RemoveAllPeaks();
    m_notes.clear();
    m_modified = 1;
}

void CChromatogram::UpdateAllPeaks()
{
    RemoveAllLines();
    RemoveAllText();
    AddMarkerLines();
    for (int i = 0; i < GetPeakCount(); ++i)
        AddPeakOverlays(m_peaks[static_cast<size_t>(i)], i);
}

int CChromatogram::FindPeak(const CString& name) const
{
    // The name has to match exactly; the first such peak is returned, or -1 when there is none.
    for (int i = 0; i < GetPeakCount(); ++i)
        if (m_peaks[static_cast<size_t>(i)].m_name == name)
            return i;
    return -1;
}

int CChromatogram::FindPeak(float time, float window, int mode, int unknownOnly) const
{
    // The window is a percentage of the time to either side, with the limits excluded: time 100
    // and window 5 accept retention times between 95 and 105.
    float low = time * (1.0f - window * 0.01f);
    float high = time * (1.0f + window * 0.01f);
    int found = -1;
    for (int i = 0; i < GetPeakCount(); ++i) {
        const CPeak& peak = m_peaks[static_cast<size_t>(i)];
        float rt = peak.m_retentionTime;
        if (!(low < rt && rt < high))
            continue;
        if (unknownOnly && peak.m_name != "Unknown")
            continue;
        if (found < 0) {
            found = i;
            continue;
        }
        const CPeak& best = m_peaks[static_cast<size_t>(found)];
        // Mode 1 takes the peak nearest in time, any other mode the one with the largest area.
        // Both comparisons are strict, so the earlier peak wins a tie.
        if (mode == 1) {
            if (std::fabs(rt - time) < std::fabs(best.m_retentionTime - time))
                found = i;
        } else if (peak.m_area > best.m_area) {
            found = i;
        }
    }
    return found;
}

void CChromatogram::SetPeakLabelMode(LABELMODE mode)
{
    m_labelMode = mode;
    // The texts are changed in place to keep their positions; the smaller of the two counts guards
    // against lists of different length.
    int labels = std::min(GetTextCount(), GetPeakCount());
    for (int i = 0; i < labels; ++i)
        m_texts[static_cast<size_t>(i)].Set(GetPeakLabel(m_peaks[static_cast<size_t>(i)], i));
    m_modified = 1;
}

CString CChromatogram::GetPeakLabel(const CPeak& peak, int i) const
{
    switch (m_labelMode) {
    case kLabelNumber:
        // Peaks are numbered from 1 on screen and from 0 in the list.
        return QuelFormat("%i", i + 1);
    case kLabelName:
        return peak.m_name;
    case kLabelNumberAndName:
        return QuelFormat("(%i)  %s", i + 1, peak.m_name.c_str());
    default:
        return CString();
    }
}

// --- files and records -----------------------------------------------------

int CChromatogram::Save(const CString& path)
{
    m_fileName = path;
    CArchiveFile file;
    if (!file.Open(path.c_str(), CArchiveFile::modeCreate | CArchiveFile::modeWrite)) {
        QuelShowMessage(QuelFormat("Could not save file: %s!", path.c_str()), QuelFileErrorText(file.GetError()));
        return 0;
    }
    // Writing the record clears the flag before Close has confirmed the file, so the old value is
    // kept and restored on failure; the changes then still count as unsaved.
    int wasModified = m_modified;
    Save(file);
    // The file is replaced only now; a failure here leaves the old file.
    if (!file.Close()) {
        m_modified = wasModified;
        QuelShowMessage(QuelFormat("Could not save file: %s!", path.c_str()), QuelFileErrorText(file.GetError()));
        return 0;
    }
    return 1;
}

int CChromatogram::Save(CQuelArchive& ar)
{
    // Load and LoadHeader compare the same 14 bytes, without a terminating null.
    ar.Write(kSignature, 14);
    ArchiveOut(ar);
    m_modified = 0;
    return 1;
}

int CChromatogram::Load(const CString& path, int withRawData)
{
    CArchiveFile file;
    if (!file.Open(path.c_str(), CArchiveFile::modeRead)) {
        QuelShowMessage(QuelFormat("Could not open file: %s!", path.c_str()), QuelFileErrorText(file.GetError()));
        m_modified = 0;
        return 0;
    }
    // Cut short before its first block: refused like a file without the
    // signature, so that defaults are never taken for an analysis.
    if (!HasAnalysisRecord(file)) {
        // Returns before anything is read into this object, so the analysis already held keeps its
        // contents.
        m_modified = 0;
        return 0;
    }
    m_fileName = path;
    int result = Load(file, withRawData);
    if (!result)
        m_fileName.clear();
    m_modified = 0;
    return result;
}

int CChromatogram::Load(CQuelArchive& ar, int withRawData)
{
    char signature[14];
    // A short read fails like a wrong signature, and the record held so far stays untouched.
    if (ar.Read(signature, sizeof signature) != sizeof signature || std::memcmp(signature, kSignature, 14) != 0)
        return 0;
    ArchiveIn(ar, withRawData);
    m_modified = 0;
    return 1;
}

int CChromatogram::LoadHeader(CQuelArchive& ar)
{
    char signature[14];
    if (ar.Read(signature, sizeof signature) != sizeof signature || std::memcmp(signature, kSignature, 14) != 0)
        return 0;
    // Skips the samples and, unlike ArchiveIn, builds no overlays, since their heights need a
    // signal. The peak list itself is read.
    ReadRecord(ar, 0);
    m_modified = 0;
    return 1;
}

bool CChromatogram::HasAnalysisRecord(CQuelArchive& ar)
{
    const unsigned long start = ar.GetPosition();
    char signature[14];
    bool found = ar.Read(signature, sizeof signature) == sizeof signature
        && std::memcmp(signature, kSignature, sizeof signature) == 0;
    if (found) {
        CString name;
        ar.ReadBlockName(&name);
        found = !name.empty();
    }
    // Puts the position back whether or not the test succeeded, because Load reads the signature
    // again from the start.
    ar.Seek(static_cast<long>(start), 0);
    return found;
}

void CChromatogram::ArchiveOut(CQuelArchive& ar) const
{
    // The reader takes each label without comparing it, so lines within a block are recognised by
    // position alone. A line added or moved here needs the same change in ReadRecord.
    ar.WriteBlockName("Assay");
    ar << "AssayName" << m_assayName << "\r\n";
    ar << "AssayID" << m_assayID << "\r\n";

    ar.WriteBlockName("Results");
    ar << "KFactor";
    for (const float& k : m_kFactors)
        ar << k;
    ar << "\r\n";
    ar << "Channel" << m_channel << "\r\n";
    ar << "Date" << m_time.GetYear() << m_time.GetMonth() << m_time.GetDay() << "\r\n";
    ar << "Time" << m_time.GetHour() << m_time.GetMinute() << m_time.GetSecond() << "\r\n";
    ar << "ResultNumber" << m_resultNumber << "\r\n";
    ar << "ColumnDet" << m_column << m_detector << "\r\n";
    ar << "Temperatures" << m_columnTemp << m_detectorTemp << m_ambientTemp << "\r\n";
    ar << "FilterLevel" << m_filterLevel << "\r\n";
    ar << "TAG" << m_tag << "\r\n";
    ar << "SlopeUp" << m_manualSlopeUp << "\r\n";
    ar << "SlopeDown" << m_manualSlopeDown << "\r\n";
    ar << "MinHeight" << m_manualMinHeight << "\r\n";
    ar << "Instrument" << m_instrument << "\r\n";

    ar.WriteBlockName("Method");
    CMethod::ArchiveOut(ar);
    ar.WriteBlockName("Integration Method");
    CIntMethod::ArchiveOut(ar);

    ar.WriteBlockName("PeakListing");
    ar << "PeakCount" << GetPeakCount() << "\r\n";
    // AppendPeak names its peaks, but SetPeak can store an empty name, so the default is applied
    // here as well.
    const CString unknown("Unknown");
    for (const CPeak& p : m_peaks) {
        ar << (p.m_name.empty() ? unknown : p.m_name) << p.m_retentionTime << p.m_startTime << p.m_endTime
           << p.m_baselineStart << p.m_baselineEnd << p.m_refStart << p.m_refEnd << p.m_area << p.m_status << p.m_mark
           << p.m_height << p.m_concentration << "\r\n";
    }

    if (!m_notes.empty()) {
        ar.WriteBlockName("Notes");
        // The note line is left open; the next block name ends it.
        ar << "NoteString" << m_notes;
    }

    ar.WriteBlockName("RawData");
    ar << "ViewWindow" << m_window.left << m_window.top << m_window.right << m_window.bottom << "\r\n";
    ar << "DataSize" << GetRawStop() << m_signalScale << "\r\n";
    std::vector<unsigned char> bytes;
    // One marker byte and four bytes per sample: 1000 samples take 4001 bytes.
    bytes.reserve(1 + m_rawData.size() * 4);
    bytes.push_back(kArchiveRawMarker);
    for (int32_t sample : m_rawData) {
        // Written low byte first whatever the machine's byte order; -2 becomes FE FF FF FF. The
        // unsigned type keeps the shifts free of sign bits.
        uint32_t u = static_cast<uint32_t>(sample);
        bytes.push_back(static_cast<unsigned char>(u));
        bytes.push_back(static_cast<unsigned char>(u >> 8));
        bytes.push_back(static_cast<unsigned char>(u >> 16));
        bytes.push_back(static_cast<unsigned char>(u >> 24));
    }
    ar.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
}

void CChromatogram::ReadPeakListing(CQuelArchive& ar)
{
    CString label;
    int count = 0;
    ar >> label >> count >> "\r\n";
    // A peak line carries on the values of the line before where it is short.
    // The count is not trusted: reading stops where no peak line is left.
    CPeak peak;
    for (int i = 0; i < count; ++i) {
        // These three start afresh on every line, so a short line does not take over the mark,
        // height or concentration of the peak before it.
        peak.m_mark = 0;
        peak.m_concentration = 0.0f;
        peak.m_height = 0.0f;
        float previousRetentionTime = peak.m_retentionTime;
        // Preset to the absent pattern to find out whether the line held a retention time at all,
        // which carrying on the old value would hide.
        peak.m_retentionTime = AbsentValue();
        ar >> peak.m_name >> peak.m_retentionTime >> peak.m_startTime >> peak.m_endTime >> peak.m_baselineStart
            >> peak.m_baselineEnd >> peak.m_refStart >> peak.m_refEnd >> peak.m_area >> peak.m_status >> peak.m_mark
            >> peak.m_height >> peak.m_concentration >> "\r\n";
        bool lineMissing = IsAbsent(peak.m_retentionTime);
        if (lineMissing)
            peak.m_retentionTime = previousRetentionTime;
        // Without a time and without a name there is no line left. A line with just a name is
        // kept, with the retention time of the previous peak.
        if (lineMissing && peak.m_name.empty())
            break;
        if (peak.m_name.empty())
            peak.m_name = "Unknown";
        // As AddPeak; the overlays are built once the whole record is read.
        AppendPeak(peak);
    }
}

CString CChromatogram::GetTruncationText() const
{
    if (!IsTruncated())
        return CString();
    // Gives for example "truncated: 500 of 1800 samples".
    return QuelFormat("truncated: %d of %d samples", static_cast<int>(m_rawData.size()), m_announcedSamples);
}

void CChromatogram::ReadRawData(CQuelArchive& ar)
{
    CString label;
    // Preset for a size line that carries no scale.
    m_signalScale = 1.0f;
    ar >> label >> m_window.left >> m_window.top >> m_window.right >> m_window.bottom >> "\r\n";
    int count = 0;
    ar >> label >> count >> m_signalScale >> "\r\n";
    m_rawData.clear();
    // Steps over the marker byte that ArchiveOut writes ahead of the samples.
    ar.Seek(1, 1);
    // The count is not trusted: the samples are read as far as the data
    // holds them, and never beyond the time axis table.
    // The limit is the time axis table, so the room can be made at once.
    const size_t wanted = static_cast<size_t>(StoredCountLimit(count));
    // Remembers the limited count, which GetTruncationText sets against the samples actually read.
    m_announcedSamples = static_cast<int>(wanted);
    m_rawData.resize(wanted);
    size_t have = 0;
    unsigned char chunk[4096];
    while (have < wanted) {
        // The buffer holds 1024 samples, so 2500 are read as 1024, 1024 and 452.
        size_t samples = std::min(wanted - have, sizeof chunk / 4);
        unsigned got = ar.Read(chunk, static_cast<unsigned>(samples * 4));
        // One to three bytes left over from a sample cut in half are dropped.
        const size_t whole = got / 4;
        int32_t* out = m_rawData.data() + have;
        for (size_t k = 0; k < whole; ++k) {
            const unsigned char* b = chunk + 4 * k;
            uint32_t u = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8
                | static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
            out[k] = static_cast<int32_t>(u);
        }
        have += whole;
        if (got < samples * 4)
            break;
    }
    // Cuts off the zeros that the resize above made for samples the data did not hold.
    m_rawData.resize(have);
}

void CChromatogram::ArchiveIn(CQuelArchive& ar, int withRawData)
{
    ReadRecord(ar, withRawData);
    // Comes last because the overlays need the samples as well as the peaks.
    UpdateAllPeaks();
}

void CChromatogram::ReadRecord(CQuelArchive& ar, int withRawData)
{
    // The reader leaves a missing value as it was, so the old contents are cleared and defaults
    // set first; otherwise a short record would show values of the previous analysis.
    RemoveAll();
    m_assayName.clear();
    m_instrument.clear();
    m_assayID = 0;
    std::fill(std::begin(m_kFactors), std::end(m_kFactors), 1.0f);
    m_channel = 0;
    m_resultNumber = 1;
    m_columnTemp = 50.0f;
    m_detectorTemp = 50.0f;
    m_ambientTemp = 50.0f;

    CString label;
    CString name;
    // The variable holds the name of the next block. Each block that matches is read and then
    // fetches the following name, so absent blocks are passed over, but the order has to be that
    // of ArchiveOut.
    ar.ReadBlockName(&name);
    if (name == "Assay") {
        ar >> label >> m_assayName >> "\r\n";
        ar >> label >> m_assayID >> "\r\n";
        ar.ReadBlockName(&name);
    }
    if (name == "Results") {
        ar >> label;
        for (float& k : m_kFactors)
            ar >> k;
        ar >> "\r\n";
        ar >> label >> m_channel >> "\r\n";
        if (m_channel > 2)
            m_channel = 0;
        // Parts missing from the date or time line keep these values, so the time is always built
        // from a complete set.
        int year = 1996, month = 10, day = 31, hour = 12, minute = 0, second = 0;
        ar >> label >> year >> month >> day >> "\r\n";
        ar >> label >> hour >> minute >> second >> "\r\n";
        m_time = CQuelTime(year, month, day, hour, minute, second);
        ar >> label >> m_resultNumber >> "\r\n";
        ar >> label >> m_column >> m_detector >> "\r\n";
        ar >> label >> m_columnTemp >> m_detectorTemp >> m_ambientTemp >> "\r\n";
        ar >> label >> m_filterLevel >> "\r\n";
        ar >> label >> m_tag >> "\r\n";
        ar >> label >> m_manualSlopeUp >> "\r\n";
        ar >> label >> m_manualSlopeDown >> "\r\n";
        ar >> label >> m_manualMinHeight >> "\r\n";
        ar >> label >> m_instrument >> "\r\n";
        ar.ReadBlockName(&name);
    }
    if (name == "Method") {
        CMethod::ArchiveIn(ar);
        ar.ReadBlockName(&name);
    }
    if (name == "Integration Method") {
        CIntMethod::ArchiveIn(ar);
        ar.ReadBlockName(&name);
    }
    // Only a block that was read moves on to the next name, so that a record
    // without a peak listing still finds its notes and samples.
    if (name == "PeakListing") {
        ReadPeakListing(ar);
        ar.ReadBlockName(&name);
    }
    if (name == "Notes") {
        ar >> label >> m_notes >> "\r\n";
        ar.ReadBlockName(&name);
    }
    // The samples are the last block, so a caller that does not want them simply stops reading
    // here.
    if (withRawData && name == "RawData")
        ReadRawData(ar);
}

// --- report pieces ---------------------------------------------------------

void CChromatogram::PrintNotes(CPrinter* printer) const
{
    printer->PrintBoldLine(0, "NOTES:\n");
    size_t start = 0;
    // Prints one line per line of the notes and drops a carriage return before the line feed:
    // "a\r\nb" prints a and b. Empty lines in between are kept, while a final line feed adds none.
    while (start < m_notes.size()) {
        size_t end = m_notes.find('\n', start);
        size_t next = end == CString::npos ? m_notes.size() : end + 1;
        if (end == CString::npos)
            end = m_notes.size();
        if (end > start && m_notes[end - 1] == '\r')
            --end;
        printer->PrintLine(5, CString(m_notes.substr(start, end - start)) + "\n");
        start = next;
    }
}

void CChromatogram::Print(CPrinter* printer, int sections)
{
    if (!printer)
        return;
    printer->SetLeftMargin(5);
    if (sections & kPrintResults) {
        printer->PrintBoldLine(0, "RESULTS:\n");
        printer->PrintLine(5, "Date     \t%-20s\n", m_time.Format("%b %d, %Y").c_str());
        printer->PrintLine(5, "Time     \t%-20s\n", m_time.Format("%H:%M:%S").c_str());
        printer->PrintLine(5, "Instrument\t%-20s\n", m_instrument.c_str());
        printer->PrintLine(5, "Detector \t%-20s\n", IsPID() ? "PID" : "ECD");
        // Columns 0, 1 and 2 print as A, B and C; a higher number prints a question mark.
        printer->PrintLine(5, "Column   \t%c\n", m_column <= 2 ? 'A' + m_column : '?');
        printer->PrintLine(5, "Analysis#\t%-10i\n", m_resultNumber);
        printer->PrintLine(5, "Tag      \t%-10s\n", m_tag.c_str());
        printer->PrintLine(5, "Column Temp\t%-6.1f C\n", static_cast<double>(m_columnTemp));
        printer->PrintLine(5, "Det Temp   \t%-6.1f C\n", static_cast<double>(m_detectorTemp));
        printer->PrintLine(5, "Ambient Temp\t%-6.1f C\n", static_cast<double>(m_ambientTemp));
        printer->BlankLines(0.5f);
    }
    if (sections & kPrintMethod)
        CMethod::Print(*printer, IsPID() ? 1 : 0);
    if (sections & kPrintIntMethod)
        CIntMethod::Print(*printer);
    if ((sections & kPrintNotes) && !m_notes.empty())
        PrintNotes(printer);
    if ((sections & kPrintPeaks) && !m_peaks.empty()) {
        // On paper a table that fits on a page is not split, and one that
        // goes on to the next page takes its heading with it.
        int rows = 0;
        // Counts the rows with the same test that the printing loop uses, so the room kept matches
        // the rows printed.
        for (const CPeak& peak : m_peaks)
            rows += peak.m_area < m_minArea ? 0 : 1;
        printer->KeepLinesTogether(3 + rows);
        printer->PrintBoldLine(0, "PEAK REPORT:\n");
        CPeak::PrintHeader(printer);
        printer->SetContinuedHeading([printer] { CPeak::PrintHeader(printer); });
        for (int i = 0; i < GetPeakCount(); ++i) {
            const CPeak& peak = m_peaks[static_cast<size_t>(i)];
            // Peaks below the minimum area are left out but keep their number: if the second is
            // too small, the rows read 1 and 3 and still agree with the labels on the graph.
            if (!(peak.m_area < m_minArea))
                peak.Print(printer, i + 1);
        }
        // Removed after the table, so that pages begun by later output do not repeat the peak
        // heading.
        printer->SetContinuedHeading({});
    }
}
