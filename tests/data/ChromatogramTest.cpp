// The chromatogram model: samples on the compressed time axis, peaks and
// their overlays, header fields and copying.

#include "data/Chromatogram.h"

#include "data/TimeAxis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

// Sample i holds i * step, so a value read back tells which index it came from.
std::vector<int32_t> Ramp(int count, int step = 1)
{
    std::vector<int32_t> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        v[static_cast<size_t>(i)] = i * step;
    return v;
}

// A negative start or end means one second before or after rt. The height is set to 1 because
// AddPeak works out a height for a peak that has none; tests of that calculation set it back to 0.
CPeak MakePeak(const char* name, float rt, float area, float start = -1, float end = -1)
{
    CPeak p;
    p.SetName(name);
    p.SetRetentionTime(rt);
    p.SetStartTime(start < 0 ? rt - 1 : start);
    p.SetEndTime(end < 0 ? rt + 1 : end);
    p.SetArea(area);
    p.SetHeight(1.0f);
    return p;
}

TEST(Chromatogram, NewObjectDefaults)
{
    CChromatogram c;
    EXPECT_EQ(c.GetSmoothWidth(), 3);
    EXPECT_EQ(c.HasBeenModified(), 0);
    EXPECT_EQ(c.GetFilterSetting(), 0);
    EXPECT_EQ(c.GetManualSlopeUp(), 1.0f);
    EXPECT_EQ(c.GetManualSlopeDown(), 1.0f);
    EXPECT_EQ(c.GetManualMinHeight(), 1.0f);
    EXPECT_EQ(c.GetAutoSlopeUp(), 0.1f);
    EXPECT_EQ(c.GetChannel(), 1);
    EXPECT_EQ(c.GetPeakLabelMode(), kLabelNumberAndName);
    EXPECT_EQ(c.GetMaxIndex(), -1);
    EXPECT_EQ(c.GetSignalScale(), 1.0f);
    EXPECT_EQ(c.GetTime().Format("%b %d, %Y %H:%M:%S"), "Jan 01, 1996 12:00:00");
    EXPECT_EQ(c.GetKFactor(0), 1.0f);
    EXPECT_EQ(c.GetAnalysisTime(), 60.0f) << "the method base keeps its defaults";
    // These three moveable lines exist before any peak is added, so the lines drawn for peaks
    // begin at index 3 in the tests below.
    ASSERT_EQ(c.GetLineCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(c.GetLine(i) == CLine(-1.0f, 100000.0f, -1.0f, 0.0f, 0));
        EXPECT_TRUE(c.GetLine(i).IsMoveable());
    }
}

// Index 24 is the last one in the table. Writes outside it are dropped and reads outside it give
// the neutral factor 1.
TEST(Chromatogram, KFactorIndexesOutsideTheTable)
{
    CChromatogram c;
    c.SetKFactor(24, 2.5f);
    c.SetKFactor(25, 9.0f);
    c.SetKFactor(-1, 9.0f);
    EXPECT_EQ(c.GetKFactor(24), 2.5f);
    EXPECT_EQ(c.GetKFactor(25), 1.0f);
    EXPECT_EQ(c.GetKFactor(-1), 1.0f);
}

// The 16 bits hold a 3-bit exponent, a sign bit and a 12-bit magnitude, and the magnitude is
// shifted left by twice the exponent. 0x2001 has exponent 1 and magnitude 1, giving 1 << 2 = 4;
// 0x1FFF has exponent 0, the sign bit and 4095, giving -4095.
TEST(Chromatogram, PackedSampleForm)
{
    EXPECT_EQ(CChromatogram::UnpackSample(0x1FFF), -4095);
    EXPECT_EQ(CChromatogram::UnpackSample(0x2001), 4);
    EXPECT_EQ(CChromatogram::UnpackSample(0xEFFF), 4095 << 14);
    for (int v : { 0, 1, -1, 4095, -4095, 4096, 100000, -100000, 4095 << 14 }) {
        int back = CChromatogram::UnpackSample(CChromatogram::PackSample(v));
        // Large values lose their low bits. The integer division allows 97 for 100000 but 0 for
        // values below 1024, which must come back exactly.
        EXPECT_LE(std::abs(back - v), std::abs(v) / 1024) << v;
        EXPECT_EQ(back < 0, v < 0) << v;
    }
    EXPECT_EQ(CChromatogram::UnpackSample(CChromatogram::PackSample(2147483647)), 4095 << 14) << "saturates";
}

TEST(Chromatogram, PackedSetDataChoosesTheSignalScaleByFactor)
{
    // The packed words unpack to the numbers in values, so the expected samples can be worked out
    // without the unpacking code.
    const int16_t packed[] = { 0x0100, 0x1FFF, 0x2001 };
    const int values[] = { 256, -4095, 4 };
    CChromatogram c;
    c.SetData(3, packed, 2, 0.01f);
    EXPECT_EQ(c.GetSignalScale(), 1.0f);
    EXPECT_EQ(c.GetMaxIndex(), 2);
    EXPECT_EQ(c.HasBeenModified(), 1);
    // Samples are stored in units of 0.0001. The product is formed in the same order and precision
    // as the expected result needs, float first and then double, since truncation could turn a
    // tiny difference into a whole unit.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c.GetRawSamples()[i], static_cast<int32_t>(0.01f * static_cast<float>(values[i]) * 10000.0)) << i;

    // The larger factor moves the signal scale to 10 and the stored samples become a tenth: 0.02 *
    // 256 * 10000 = 51200 is kept as 5120.
    c.SetData(3, packed, 2, 0.02f);
    EXPECT_EQ(c.GetSignalScale(), 10.0f);
    EXPECT_EQ(c.GetFullScale(), 249800.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(c.GetRawSamples()[i], 0.002 * values[i] * 10000, 1.0) << i;
    EXPECT_EQ(c.GetRawSamples()[0], 5120);
}

// A count beyond the table is cut to the table size and a negative count leaves no samples, so a
// later index stays inside the axis.
TEST(Chromatogram, SetDataKeepsWithinTheTimeAxisTable)
{
    std::vector<int32_t> many = Ramp(TimeAxis::kStoredCount + 100);
    CChromatogram c;
    c.SetData(static_cast<int>(many.size()), many.data(), 7);
    EXPECT_EQ(c.GetRawStop(), TimeAxis::kStoredCount);
    c.SetData(-5, many.data(), 7);
    EXPECT_EQ(c.GetRawStop(), 0);
}

TEST(Chromatogram, GetDataRepeatsASparseSampleOverTheTimePositionsItCovers)
{
    // Segment 1 (stored 961..1560) holds one sample per two time positions.
    std::vector<int32_t> samples = Ramp(1200, 10);
    CChromatogram c;
    c.SetData(static_cast<int>(samples.size()), samples.data(), -1);
    // Width 1 turns smoothing off; otherwise neighbouring samples would blend and the repeated
    // value could not be seen exactly.
    c.SetSmoothWidth(1);
    // Stored sample 1000 covers time positions t and t + 1, and t + 2 already belongs to the next
    // one. Its raw value is 1000 * 10, which reads as 1.0.
    int t = CChromatogram::ToLinearIndex(1000);
    EXPECT_EQ(CChromatogram::ToCompressedIndex(t + 1), 1000);
    EXPECT_EQ(c.GetData(t), c.GetData(t + 1));
    EXPECT_FLOAT_EQ(c.GetData(t), 10000 * 0.0001f);
    EXPECT_NE(c.GetData(t + 2), c.GetData(t + 1));
}

// The int overload takes a time position, the float overload takes seconds at 15 positions per
// second. Without samples both give 0.
TEST(Chromatogram, GetDataEdgesAndInterpolation)
{
    CChromatogram empty;
    EXPECT_EQ(empty.GetData(5), 0.0f);
    EXPECT_EQ(empty.GetData(1.0f), 0.0f);

    std::vector<int32_t> samples = { 10000, 20000, 30000, 40000 };
    CChromatogram c;
    c.SetData(4, samples.data(), -1);
    c.SetSmoothWidth(1);
    // Positions outside the data read as the nearest end sample.
    EXPECT_FLOAT_EQ(c.GetData(-3), 1.0f);
    EXPECT_FLOAT_EQ(c.GetData(4), 4.0f);
    EXPECT_FLOAT_EQ(c.GetData(1000), 4.0f);
    EXPECT_FLOAT_EQ(c.GetData(1.5f / 15.0f), 2.5f) << "halfway between positions 1 and 2";
    // With width 3 the mean is taken over the positions that exist: position 0 averages 1 and 2 to
    // 1.5, and position 3 averages 3 and 4 to 3.5.
    c.SetSmoothWidth(3);
    EXPECT_FLOAT_EQ(c.GetData(0), 1.5f) << "window clipped at the start";
    EXPECT_FLOAT_EQ(c.GetData(3), 3.5f) << "window clipped at the end";
    // NaN gives the first sample and a far too large time the last one, both unsmoothed: 1.0 and
    // not 1.5, 4.0 and not 3.5. Neither value can be converted to an int position, so they need
    // handling of their own.
    EXPECT_FLOAT_EQ(c.GetData(std::nanf("")), 1.0f);
    EXPECT_FLOAT_EQ(c.GetData(1e30f), 4.0f);
    c.SetSignalScale(10.0f);
    EXPECT_FLOAT_EQ(c.GetData(1), 20.0f);
    c.SetSmoothWidth(-4);
    EXPECT_FLOAT_EQ(c.GetData(1), 20.0f) << "a negative width does not smooth";
}

// The windowed mean over time positions, written out plainly.
float ReferenceSignal(const std::vector<int32_t>& raw, int width, int t)
{
    // Here end is the time position just after the last stored sample. From there on the last raw
    // value is returned without smoothing.
    int count = static_cast<int>(raw.size());
    int end = TimeAxis::ToLinearIndex(count);
    if (t >= end)
        return raw.back() * 0.0001f;
    // The window reaches width / 2 to each side, so an even width 4 covers five positions.
    int h = width / 2;
    int first = std::max(0, t - h), last = std::min(end - 1, t + h);
    double sum = 0;
    // The sum runs over time positions and not stored samples, so a sparse sample counts once for
    // each position of the window it covers.
    for (int p = first; p <= last; ++p)
        sum += raw[static_cast<size_t>(TimeAxis::ToCompressedIndex(p))];
    // Dividing by the clipped length keeps the mean right at the ends, where width 3 has two
    // positions.
    return static_cast<float>(sum / (last - first + 1) * 0.0001);
}

TEST(Chromatogram, GetDataMatchesThePlainWindowedMeanAcrossTheWholeAxis)
{
    std::vector<int32_t> raw(TimeAxis::kStoredCount);
    // The multiplier scatters neighbouring samples over -10000 to 10010, so a window that is off
    // by one position changes the mean clearly.
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<int32_t>((i * 7919) % 20011) - 10000;
    CChromatogram c;
    c.SetData(static_cast<int>(raw.size()), raw.data(), -1);
    for (int width : { 1, 3, 4, 9, 61 }) {
        c.SetSmoothWidth(width);
        // Mismatches are counted so that a broken window reports one number per width instead of a
        // message for each time position. The loop runs five positions past the axis to take in
        // the end rule.
        int mismatches = 0;
        for (int t = 0; t < TimeAxis::kTimeCount + 5; ++t)
            if (std::fabs(c.GetData(t) - ReferenceSignal(raw, width, t)) > 1e-4f)
                ++mismatches;
        EXPECT_EQ(mismatches, 0) << "width " << width;
    }
}

// Here the window counts stored indexes, with the default width of 3: (1 + 2) / 2 = 1.5, (1 + 2 +
// 6) / 3 = 3 and (2 + 6) / 2 = 4. An index outside the data gives 0, unlike GetData, which holds
// the end value.
TEST(Chromatogram, GetRawDataSmoothsOverStoredIndexes)
{
    std::vector<int32_t> samples = { 10000, 20000, 60000 };
    CChromatogram c;
    c.SetData(3, samples.data(), -1);
    EXPECT_FLOAT_EQ(c.GetRawData(0), 1.5f);
    EXPECT_FLOAT_EQ(c.GetRawData(1), 3.0f);
    EXPECT_FLOAT_EQ(c.GetRawData(2), 4.0f);
    EXPECT_EQ(c.GetRawData(3), 0.0f);
    EXPECT_EQ(c.GetRawData(-1), 0.0f);
}

TEST(Chromatogram, GetRawDataAllIsGetRawDataOfEveryIndexBitForBit)
{
    // Extreme samples, both signal scales, and smoothing wider than the data.
    std::vector<int32_t> samples;
    // Of the 300 samples 43 hold the largest int and 24 the smallest, so a sum over a wide window
    // leaves the 32-bit range.
    for (int i = 0; i < 300; ++i)
        samples.push_back(i % 7 == 0 ? INT32_MAX : i % 11 == 0 ? INT32_MIN : (i * 7919) % 200003 - 100000);
    for (size_t count : { size_t(0), size_t(1), size_t(2), samples.size() }) {
        for (int width : { -3, 0, 1, 2, 3, 4, 9, 1000 }) {
            for (float scale : { 1.0f, 10.0f }) {
                CChromatogram c;
                c.SetData(static_cast<int>(count), samples.data(), -1);
                c.SetSignalScale(scale);
                c.SetSmoothWidth(width);
                const std::vector<float> all = c.GetRawDataAll();
                ASSERT_EQ(all.size(), count);
                for (size_t i = 0; i < count; ++i) {
                    const float one = c.GetRawData(static_cast<int>(i));
                    // Comparing bytes is stricter than ==: it also tells 0.0 from -0.0 and lets no
                    // rounding difference through, so both ways of reading must round alike.
                    ASSERT_EQ(std::memcmp(&all[i], &one, sizeof one), 0)
                        << "count " << count << " width " << width << " index " << i;
                }
            }
        }
    }
}

// GetStop is the position of index 1000, the one after the last sample, while the stop time is
// taken one stored index further. With a maximum index of -1 the maximum time equals the stop
// time; setting an index replaces it.
TEST(Chromatogram, StopAndMaximumTimes)
{
    std::vector<int32_t> samples = Ramp(1000);
    CChromatogram c;
    c.SetData(1000, samples.data(), -1);
    EXPECT_EQ(c.GetStart(), 0);
    EXPECT_EQ(c.GetStop(), TimeAxis::ToLinearIndex(1000));
    EXPECT_FLOAT_EQ(c.GetStopTime(), TimeAxis::ToLinearIndex(1001) / 15.0f);
    EXPECT_EQ(c.GetMaxTime(), c.GetStopTime());
    c.SetMaxIndex(961);
    EXPECT_FLOAT_EQ(c.GetMaxTime(), 962 / 15.0f);
    EXPECT_EQ(c.GetFullScale(), 2498.0f);
}

TEST(Chromatogram, ForeignDataIsResampledOntoTheTimeAxis)
{
    // Each foreign sample holds its own index, so a stored value shows which foreign sample was
    // picked.
    std::vector<uint32_t> foreign(100000);
    std::iota(foreign.begin(), foreign.end(), 0u);
    CChromatogram c;
    // Set to 10 first, to show that loading foreign data puts the scale back to 1.
    c.SetSignalScale(10.0f);
    // 30 per second: every second foreign sample at full rate.
    c.SetData(3000, foreign.data(), 0, 30.0f, 2.0f);
    EXPECT_EQ(c.GetSignalScale(), 1.0f);
    // 3000 samples at 30 per second last 100 seconds, which is 1500 positions at 15 per second.
    EXPECT_EQ(c.GetRawStop(), TimeAxis::ToCompressedIndex(1500));
    EXPECT_EQ(c.GetMaxIndex(), c.GetRawStop());
    // Time position 10 takes foreign sample 20, and the factor 2 makes it 40.
    EXPECT_EQ(c.GetRawSamples()[10], 40);
    int s = 1100; // sparse segment: time index ToLinearIndex(s)
    // One 2 is the ratio of the rates, 30 to 15, and the other is the value factor.
    EXPECT_EQ(c.GetRawSamples()[static_cast<size_t>(s)], 2 * 2 * TimeAxis::ToLinearIndex(s));

    // Longer than an hour: cut at 54000 time positions.
    c.SetData(100000, foreign.data(), 0, 15.0f, 1.0f);
    // 54000 positions are 3600 seconds at 15 per second.
    EXPECT_EQ(c.GetRawStop(), TimeAxis::ToCompressedIndex(54000));

    c.SetData(100, foreign.data(), 0, 0.0f, 1.0f);
    EXPECT_EQ(c.GetRawStop(), 0) << "a rate of zero gives no data";
}

TEST(Chromatogram, AddRawDataFillsGapsAndStaysInsideTheTable)
{
    CChromatogram c;
    c.AddRawData(5);
    // Writing at index 3 when one sample exists extends the data, and the skipped indexes 1 and 2
    // are filled with -1.
    c.AddRawData(9, 3);
    EXPECT_EQ(c.GetRawSamples(), (std::vector<int32_t> { 5, -1, -1, 9 }));
    // An index that already exists is overwritten and the count stays the same.
    c.AddRawData(7, 1);
    EXPECT_EQ(c.GetRawSamples()[1], 7);
    // The first index past the table and a negative index are both refused, so the count remains
    // 4.
    c.AddRawData(1, TimeAxis::kStoredCount);
    c.AddRawData(1, -7);
    EXPECT_EQ(c.GetRawStop(), 4);
    // This two-argument SetData replaces one existing sample. Unlike AddRawData it does not extend
    // the data, so index 10 of 4 has no effect.
    c.SetData(10, 1); // out of range: ignored
    c.SetData(0, 1);
    EXPECT_EQ(c.GetRawSamples(), (std::vector<int32_t> { 1, 7, -1, 9 }));
}

TEST(Chromatogram, TextForms)
{
    CChromatogram c;
    struct Case
    {
        int t;
        int scale;
        const char* text;
    };
    // Time positions become seconds by dividing by 15, and the scale chooses the decimals: 16 is
    // 1.067 s and prints as 2, 1.1 or 1.07.
    for (Case k : { Case { 16, 1000, "     2" }, Case { 15, 1000, "     1" }, Case { 16, 10, "  1.1" },
             Case { 3, 10, "  0.2" }, Case { 16, 1, " 1.07" }, Case { 0, 1, " 0.00" } })
        EXPECT_EQ(c.CvtToTime(k.t, k.scale), k.text) << k.t << " " << k.scale;
    // Times are rounded up to the last shown digit: 1.01 becomes 2 and 12.341 becomes 12.35. A
    // value already on a digit, such as 0.2, stays there although its float lies slightly above.
    EXPECT_EQ(c.CvtToTime(1.01f, 1000), "     2");
    EXPECT_EQ(c.CvtToTime(0.2f, 10), "  0.2");
    EXPECT_EQ(c.CvtToTime(12.341f, 5), "12.35");
    // Scale 1000 shows the signal in volts, so 1234.5 mV is divided by 1000.
    EXPECT_EQ(c.CvtToSignal(1234.5f, 1000), "1.2345");
    EXPECT_EQ(c.CvtToSignal(12.345f, 10), " 12.35");
    EXPECT_EQ(c.CvtToSignal(1.5f, 0), "1.50000");
    EXPECT_EQ(c.GetSignalUnits(1000), "V");
    EXPECT_EQ(c.GetSignalUnits(10), "mV");
    EXPECT_EQ(c.GetTimeUnits(10), "Sec");
}

TEST(Chromatogram, AddPeakNamesWorksOutHeightAndAddsOverlays)
{
    std::vector<int32_t> samples(300, 50000); // 5 mV flat
    CChromatogram c;
    c.SetData(300, samples.data(), -1);
    c.SetModified(0);
    CPeak p = MakePeak("", 5.0f, 10.0f, 4.0f, 8.0f);
    // A height of 0 makes AddPeak work one out from the signal and the reference levels.
    p.SetHeight(0.0f);
    p.SetRefStart(1.0f);
    p.SetRefEnd(3.0f);
    p.SetBaselineStart(1.0f);
    p.SetBaselineEnd(3.0f);
    c.AddPeak(p);
    EXPECT_EQ(c.HasBeenModified(), 1);
    CPeak stored;
    ASSERT_EQ(c.GetPeak(0, &stored), 1);
    EXPECT_EQ(stored.GetName(), "Unknown");
    // The retention time 5 lies a quarter of the way from 4 to 8, so the reference level there is
    // 1 + 0.25 * (3 - 1) = 1.5, taken from the signal of 5.
    EXPECT_FLOAT_EQ(stored.GetHeight(), 5.0f - 1.5f) << "baseline at a quarter of the way";
    ASSERT_EQ(c.GetTextCount(), 1);
    EXPECT_EQ(c.GetText(0).GetText(), "(1)  Unknown");
    EXPECT_EQ(c.GetText(0).GetTime(), 5.0f);
    EXPECT_FLOAT_EQ(c.GetText(0).GetSignal(), 5.0f);
    ASSERT_EQ(c.GetLineCount(), 5) << "markers, baseline, drop line";
    EXPECT_TRUE(c.GetLine(3) == CLine(4.0f, 1.0f, 8.0f, 3.0f, 0));
    EXPECT_FALSE(c.GetLine(3).IsMoveable());
    // The drop line joins the signal at the peak end, 5, to the baseline end, 3.
    EXPECT_TRUE(c.GetLine(4) == CLine(8.0f, 5.0f, 8.0f, 3.0f, 0));

    // No drop line past the end of the data or where the signal meets the baseline.
    c.AddPeak(MakePeak("Late", 30.0f, 1.0f, 29.0f, 40.0f));
    CPeak meets = MakePeak("Meets", 10.0f, 1.0f, 9.0f, 11.0f);
    meets.SetBaselineEnd(5.0f);
    c.AddPeak(meets);
    // Each of the two peaks adds its baseline and no drop line: 5 + 1 + 1. The data end at 300 /
    // 15 = 20 s, before the first one's end at 40 s, and the second one's baseline already ends at
    // the signal level 5.
    EXPECT_EQ(c.GetLineCount(), 7);

    // Start equals end, so there is no width to interpolate over. The start level 2 is used and
    // the height is 5 - 2 = 3.
    CPeak narrow = MakePeak("Narrow", 3.0f, 1.0f, 3.0f, 3.0f);
    narrow.SetHeight(0.0f);
    narrow.SetRefStart(2.0f);
    narrow.SetRefEnd(4.0f);
    c.AddPeak(narrow);
    c.GetPeak(3, &stored);
    EXPECT_FLOAT_EQ(stored.GetHeight(), 3.0f) << "a peak without width takes the start level";
}

TEST(Chromatogram, PeakIndexChecksAndRemoval)
{
    CChromatogram c;
    c.AddPeak(MakePeak("A", 10, 1));
    c.AddPeak(MakePeak("B", 20, 1));
    CPeak p;
    EXPECT_EQ(c.GetPeak(2, &p), 0);
    EXPECT_EQ(c.GetPeak(-1, &p), 0);
    c.SetModified(0);
    // An index out of range is reported by the result 0, yet the modified flag is set all the
    // same.
    EXPECT_EQ(c.SetPeak(2, p), 0);
    EXPECT_EQ(c.HasBeenModified(), 1);
    EXPECT_EQ(c.SetPeak(1, MakePeak("C", 25, 1)), 1);
    // SetPeak also refreshes the label, both its text and its time.
    EXPECT_EQ(c.GetText(1).GetText(), "(2)  C");
    EXPECT_EQ(c.GetText(1).GetTime(), 25.0f);
    c.DelPeak(5);
    c.DelPeak(0);
    EXPECT_EQ(c.GetPeakCount(), 1);
    EXPECT_EQ(c.GetTextCount(), 2) << "DelPeak leaves the overlays";
    // Labels are rebuilt from the peak list, so the stale one goes and C, now first, is renumbered
    // from 2 to 1. Call this after DelPeak when the overlays must match.
    c.UpdateAllPeaks();
    EXPECT_EQ(c.GetTextCount(), 1);
    EXPECT_EQ(c.GetText(0).GetText(), "(1)  C");
    c.AddRect(CFRect(0, 1, 1, 0));
    // Removing the peaks takes their labels and lines but keeps the three markers and any
    // rectangles.
    c.RemoveAllPeaks();
    EXPECT_EQ(c.GetPeakCount(), 0);
    EXPECT_EQ(c.GetLineCount(), 3);
    EXPECT_EQ(c.GetTextCount(), 0);
    EXPECT_EQ(c.GetRectCount(), 1);
}

// The first of two equal names is found, case matters, and -1 means no match.
TEST(Chromatogram, FindPeakByName)
{
    CChromatogram c;
    c.AddPeak(MakePeak("Benzene", 10, 1));
    c.AddPeak(MakePeak("Toluene", 20, 1));
    c.AddPeak(MakePeak("Toluene", 30, 1));
    EXPECT_EQ(c.FindPeak(CString("Toluene")), 1);
    EXPECT_EQ(c.FindPeak(CString("toluene")), -1);
}

// The arguments are the time, the window in percent of it, 1 for the closest or 0 for the largest
// area, and 1 to accept just peaks named "Unknown". Around 100 with 5 percent the window is 95 to
// 105.
TEST(Chromatogram, FindPeakByTimeTiesKeepTheEarlierPeak)
{
    CChromatogram c;
    c.AddPeak(MakePeak("Unknown", 99.0f, 5.0f));
    c.AddPeak(MakePeak("Named", 101.0f, 5.0f));
    c.AddPeak(MakePeak("Unknown", 104.0f, 3.0f));
    c.AddPeak(MakePeak("Unknown", 100.5f, 2.0f));
    c.AddPeak(MakePeak("Unknown", 110.0f, 50.0f)); // just outside 10 %: strict bound
    EXPECT_EQ(c.FindPeak(100.0f, 5.0f, 1, 0), 3) << "closest";
    EXPECT_EQ(c.FindPeak(100.0f, 5.0f, 0, 0), 0) << "equal largest areas: the earlier";
    c.DelPeak(3);
    // With 100.5 gone, 99 and 101 are both 1 away from 100.
    EXPECT_EQ(c.FindPeak(100.0f, 5.0f, 1, 0), 0) << "equal distances: the earlier";
    EXPECT_EQ(c.FindPeak(100.0f, 5.0f, 1, 1), 0);
    // Half a percent of 101 is about 0.5, which leaves 99 outside, and the peak at 101 has a name.
    EXPECT_EQ(c.FindPeak(101.0f, 0.5f, 1, 1), -1) << "only the named peak is near";
    // The peak at 110 has by far the largest area and would win if the bound were inclusive.
    EXPECT_EQ(c.FindPeak(100.0f, 10.0f, 0, 0), 0) << "110 is not strictly inside";
    EXPECT_EQ(c.FindPeak(500.0f, 5.0f, 0, 0), -1);
}

TEST(Chromatogram, LabelModesAndTips)
{
    CChromatogram c;
    c.AddPeak(MakePeak("Benzene", 10.0f, 123.375f, 9.0f, 11.0f));
    c.AddPeak(MakePeak("Toluene", 20.0f, 1.0f, 19.0f, 21.0f));
    // Mode 7 is no known mode and gives an empty text. The label itself stays in the list, so
    // index 1 can still be read in every mode.
    const std::pair<LABELMODE, const char*> modes[] = { { kLabelNone, "" }, { kLabelNumber, "2" },
        { kLabelName, "Toluene" }, { kLabelNumberAndName, "(2)  Toluene" }, { 7, "" } };
    for (auto [mode, text] : modes) {
        c.SetPeakLabelMode(mode);
        EXPECT_EQ(c.GetText(1).GetText(), text) << mode;
        EXPECT_EQ(c.GetText(1).GetTime(), 20.0f);
    }
    EXPECT_EQ(c.TipHitTest(10.0f, 0), 1);
    EXPECT_EQ(c.TipHitTest(11.0f, 0), 0) << "the end itself is not inside";
    EXPECT_EQ(c.GetTip(11.0f, 0), "Benzene   RT=  10.0 s   Area=   123.4 mVs") << "but the tip includes it";
    EXPECT_EQ(c.GetTip(15.0f, 0), "");
}

// The argument is changed in place. Blanks and tabs go from the end, while the space inside the
// name stays.
TEST(Chromatogram, SetAssayNameTrimsTheCallersStringToo)
{
    CChromatogram c;
    CString name = "BTEX 1  \t ";
    c.SetAssayName(name);
    EXPECT_EQ(name, "BTEX 1");
    EXPECT_EQ(c.GetAssayName(), "BTEX 1");
}

TEST(Chromatogram, SetNotesMarksModifiedOnlyOnChange)
{
    // A new object already has empty notes, so setting an empty text is no change.
    CChromatogram c;
    c.SetNotes("");
    EXPECT_EQ(c.HasBeenModified(), 0);
    c.SetNotes("a\r\nb");
    EXPECT_EQ(c.HasBeenModified(), 1);
    c.SetModified(0);
    c.SetNotes("a\r\nb");
    EXPECT_EQ(c.HasBeenModified(), 0);
}

TEST(Chromatogram, MethodsCopyInAndOut)
{
    CChromatogram c;
    CMethod m;
    m.SetAnalysisTime(300.0f);
    // Assigning a method replaces the method part of the chromatogram and marks it modified.
    c = m;
    EXPECT_EQ(c.GetAnalysisTime(), 300.0f);
    EXPECT_EQ(c.HasBeenModified(), 1);
    CIntMethod im;
    im.SetIntDelay(12);
    c.SetModified(0);
    c.SetIntMethod(im);
    EXPECT_EQ(c.HasBeenModified(), 1);
    CIntMethod out;
    c.GetIntMethod(&out);
    EXPECT_TRUE(out == im);
    CMethod mout;
    c.GetMethod(&mout);
    // Setting the integration method in between has left the analysis method as it was.
    EXPECT_TRUE(mout == m);
}

TEST(Chromatogram, AssignmentKeepsTheTargetsAssayNameAndId)
{
    std::vector<int32_t> samples(400, 20000);
    CChromatogram source;
    source.SetData(400, samples.data(), 390);
    source.SetAssayName("Source assay");
    source.SetAssayID(7);
    source.SetPeakLabelMode(kLabelName);
    source.AddPeak(MakePeak("Benzene", 10, 4));
    source.SetNotes("n");
    source.SetTag("T1");
    source.SetColumn(2);
    source.SetTime(CQuelTime(2001, 2, 3, 4, 5, 6));
    source.SetKFactor(3, 0.5f);
    source.SetAnalysisTime(120.0f);
    source.SetMinArea(2.0f);
    source.SetSmoothWidth(5);

    CChromatogram target;
    target.SetAssayName("Target assay");
    // The name and the ID must survive the assignment below, while samples, peaks, notes and
    // settings are replaced by those of the source.
    target.SetAssayID(9);
    target = source;
    EXPECT_EQ(target.GetAssayName(), "Target assay");
    EXPECT_EQ(target.GetAssayID(), 9);
    EXPECT_EQ(target.GetRawSamples(), source.GetRawSamples());
    EXPECT_EQ(target.GetMaxIndex(), 390);
    EXPECT_EQ(target.GetPeakCount(), 1);
    // One label, not two: assignment must not add a second overlay for the copied peak.
    EXPECT_EQ(target.GetTextCount(), 1);
    EXPECT_EQ(target.GetText(0).GetText(), "Benzene") << "labels follow the copied label mode";
    EXPECT_EQ(target.GetNotes(), "n");
    EXPECT_EQ(target.GetTag(), "T1");
    EXPECT_EQ(target.GetColumn(), 2);
    EXPECT_EQ(target.GetTime(), CQuelTime(2001, 2, 3, 4, 5, 6));
    EXPECT_EQ(target.GetKFactor(3), 0.5f);
    EXPECT_EQ(target.GetAnalysisTime(), 120.0f);
    EXPECT_EQ(target.GetMinArea(), 2.0f);
    EXPECT_EQ(target.GetSmoothWidth(), 5);

    // Clearing the target before copying would empty the source too when both are the same object.
    target = target;
    EXPECT_EQ(target.GetPeakCount(), 1) << "self-assignment keeps the peaks";
    CChromatogram copy(source);
    EXPECT_EQ(copy.GetAssayName(), "Source assay") << "a copy-constructed object is a full copy";
}

TEST(QuelTime, WeekdayAndFormats)
{
    // Days of the week count from Sunday as 1, so Thursday is 5 and the Tuesday below is 3.
    CQuelTime t(1996, 10, 31, 9, 5, 7);
    EXPECT_EQ(t.GetDayOfWeek(), 5) << "a Thursday";
    EXPECT_EQ(t.Format("%b %d, %Y"), "Oct 31, 1996");
    EXPECT_EQ(t.Format("%H:%M:%S"), "09:05:07");
    // October 31 is day 305 because 1996 is a leap year.
    EXPECT_EQ(t.Format("%a %A %B %m/%y %I%p %j %%"), "Thu Thursday October 10/96 09AM 305 %");
    EXPECT_EQ(CQuelTime(2000, 2, 29, 0, 0, 0).GetDayOfWeek(), 3);
    EXPECT_TRUE(CQuelTime(2000, 2, 29, 0, 0, 0).IsValid());
    // 1900 is divisible by 100 but not by 400, so it has no February 29; 2000 has one.
    EXPECT_FALSE(CQuelTime(1900, 2, 29, 0, 0, 0).IsValid());
    CQuelTime damaged(1996, 13, 99, 25, 61, -1);
    EXPECT_FALSE(damaged.IsValid());
    EXPECT_EQ(damaged.Format("%b %d"), "??? 99");
    EXPECT_TRUE(CQuelTime(1996, 1, 1, 0, 0, 0) < CQuelTime(1996, 1, 1, 0, 0, 1));
    EXPECT_EQ(CQuelTime(1970, 1, 1, 0, 0, 0).GetTotalSeconds(), 0);
}

} // namespace
