// The instrument record codecs: round trips, the conversions of each field and
// the edge cases of short data and full-length text fields.

#include "data/Chromatogram.h"
#include "link/protocol/AssayRecords.h"
#include "link/protocol/DisplayImage.h"
#include "link/protocol/IdentifyReply.h"
#include "link/protocol/IntMethodRecord.h"
#include "link/protocol/MethodRecord.h"
#include "link/protocol/SampleRecord.h"
#include "link/protocol/SetupRecord.h"
#include "link/protocol/StatusRecord.h"
#include "link/protocol/VocRecord.h"

#include "data/VOCAnalysis.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Puts the value together low byte first, whatever the byte order of the computer running the
// test. The result is unsigned; callers cast it for signed fields.
uint16_t U16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

// Builds the bits low byte first and copies them into a float, which avoids an unaligned or
// wrongly typed read at offsets such as 18. The top byte is widened before the shift so that it
// does not run into the sign bit of an int.
float F32(const uint8_t* at)
{
    uint32_t bits = at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Method record ---------------------------------------------------------

TEST(MethodRecord, CarriedFieldsRoundTripAndTheOthersStay)
{
    CMethod method;
    // The values differ from one another, so two swapped fields would be noticed. The last two
    // arguments are the ECD state and then the PID state, as the getters below confirm.
    method.SetMethod(
        123.4f, 2.5f, 33.3f, 12.1f, 14.75f, 61.2f, 47.9f, 7, kInjectSyringe, 250.5f, 3.5f, 20.0f, 2.0f, "A-P", 1, 2);
    MethodRecordBytes bytes = EncodeMethodRecord(method);

    // Times and oven temperatures travel as tenths in 16 bits: 123.4 becomes 1234. The pressure at
    // offset 8 is the exception, in hundredths: 14.75 becomes 1475.
    EXPECT_EQ(U16(&bytes[0]), 1234);
    EXPECT_EQ(U16(&bytes[2]), 25);
    EXPECT_EQ(U16(&bytes[4]), 333);
    EXPECT_EQ(U16(&bytes[6]), 121);
    EXPECT_EQ(U16(&bytes[8]), 1475);
    EXPECT_EQ(U16(&bytes[10]), 612);
    EXPECT_EQ(U16(&bytes[12]), 479);
    EXPECT_EQ(bytes[14], 1);
    EXPECT_EQ(bytes[15], 20);
    EXPECT_EQ(bytes[16], 4);
    EXPECT_EQ(bytes[17], 5);
    // The group rate and the injection volume travel as whole floats, so they are compared exactly
    // below, unlike the scaled fields.
    EXPECT_EQ(F32(&bytes[18]), 3.5f);
    EXPECT_EQ(F32(&bytes[22]), 250.5f);
    EXPECT_EQ(U16(&bytes[26]), 80);
    EXPECT_EQ(bytes[32], 0);
    EXPECT_EQ(bytes[33], 0);

    CMethod back;
    // These three are preset to values other than those in the encoded method (7, 2.0 and "A-P").
    // Finding them unchanged afterwards shows that decoding leaves fields outside the record
    // alone.
    back.SetGain(9);
    back.SetDilutionFactor(5.0f);
    back.SetBackFlushStr("2P");
    EXPECT_EQ(DecodeMethodRecord(bytes.data(), bytes.size(), back), 1);
    EXPECT_FLOAT_EQ(back.GetAnalysisTime(), 123.4f);
    EXPECT_FLOAT_EQ(back.GetInjectTime(), 2.5f);
    EXPECT_FLOAT_EQ(back.GetBackFlushTime(), 33.3f);
    EXPECT_FLOAT_EQ(back.GetPumpTime(), 12.1f);
    EXPECT_FLOAT_EQ(back.GetPressure(), 14.75f);
    EXPECT_FLOAT_EQ(back.GetOvenSetTemp(), 61.2f);
    EXPECT_FLOAT_EQ(back.GetECDOvenSetTemp(), 47.9f);
    EXPECT_EQ(back.GetInjectMethod(), kInjectSyringe);
    EXPECT_EQ(back.GetSampleRate(), 20.0f);
    EXPECT_EQ(back.GetSampleGrpRate(), 3.5f);
    EXPECT_EQ(back.GetInjectVolume(), 250.5f);
    EXPECT_EQ(back.GetECDState(), 1);
    EXPECT_EQ(back.GetPIDState(), 2);
    // Not carried.
    EXPECT_EQ(back.GetGain(), 9);
    EXPECT_EQ(back.GetDilutionFactor(), 5.0f);
    EXPECT_EQ(back.GetBackFlushStr(), "2P");
}

TEST(MethodRecord, InjectMethodOtherThanSyringeTravelsAsLoopAndAnyNonZeroByteIsSyringe)
{
    CMethod method;
    // The record has room for two kinds of injection, so method 2 is sent as 0 and its own number
    // is lost.
    method.SetInjectMethod(2);
    EXPECT_EQ(EncodeMethodRecord(method)[14], 0);
    MethodRecordBytes bytes = EncodeMethodRecord(CMethod());
    bytes[14] = 7;
    CMethod back;
    DecodeMethodRecord(bytes.data(), bytes.size(), back);
    EXPECT_EQ(back.GetInjectMethod(), kInjectSyringe);
}

// Values are clamped, not wrapped. -3.0 gives -30 tenths, below the unsigned range, and becomes 0.
// The pressure field is signed: -400.0 gives -40000 hundredths and stops at -32768.
TEST(MethodRecord, ValuesBeyondTheirFieldsSaturate)
{
    CMethod method;
    method.SetAnalysisTime(10000.0f); // 100000 tenths
    method.SetPumpTime(-3.0f);
    method.SetPressure(-400.0f);
    MethodRecordBytes bytes = EncodeMethodRecord(method);
    EXPECT_EQ(U16(&bytes[0]), 65535);
    EXPECT_EQ(U16(&bytes[6]), 0);
    EXPECT_EQ(static_cast<int16_t>(U16(&bytes[8])), -32768);
}

// One detector state, the bytes it is sent as, and the state those bytes decode to. The last can
// differ from the first, as it does for state 3.
struct StateCase
{
    unsigned char state;
    uint8_t pidOn, ecdOn, level;
    unsigned char back;
};

void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << "state " << static_cast<int>(c.state);
}

class MethodRecordStates : public ::testing::TestWithParam<StateCase>
{ };

// A state is split into an on byte and a level byte. The on value is 1 for the PID but 2 for the
// ECD, while the level is the same for both. Both detectors get the same state here, so one case
// covers bytes 28 to 31.
TEST_P(MethodRecordStates, TravelAsOnAndLevelBytes)
{
    const StateCase& c = GetParam();
    CMethod method;
    method.SetPIDState(c.state);
    method.SetECDState(c.state);
    MethodRecordBytes bytes = EncodeMethodRecord(method);
    EXPECT_EQ(bytes[28], c.pidOn);
    EXPECT_EQ(bytes[29], c.ecdOn);
    EXPECT_EQ(bytes[30], c.level);
    EXPECT_EQ(bytes[31], c.level);
    CMethod back;
    DecodeMethodRecord(bytes.data(), bytes.size(), back);
    EXPECT_EQ(back.GetPIDState(), c.back);
    EXPECT_EQ(back.GetECDState(), c.back);
}

// State 0 is off but still carries level 1; state 1 is on with level 0; state 2 is on with level
// 1. State 3 is sent like 2 and comes back as 2.
INSTANTIATE_TEST_SUITE_P(All, MethodRecordStates,
    ::testing::Values(StateCase { 0, 0, 0, 1, 0 }, StateCase { 1, 1, 2, 0, 1 }, StateCase { 2, 1, 2, 1, 2 },
        StateCase { 3, 1, 2, 1, 2 }));

// When receiving, any non-zero on byte means on. Exactly level 1 then gives state 2, and every
// other level gives state 1. An on byte of 0 gives state 0 even with level 1.
TEST(MethodRecord, ReceivedLevelOtherThanOneGivesState1)
{
    MethodRecordBytes bytes {};
    bytes[28] = 5; // on
    bytes[30] = 9; // a level that is neither 0 nor 1
    bytes[29] = 0; // ECD off whatever its level
    bytes[31] = 1;
    CMethod back;
    DecodeMethodRecord(bytes.data(), bytes.size(), back);
    EXPECT_EQ(back.GetPIDState(), 1);
    EXPECT_EQ(back.GetECDState(), 0);
}

TEST(MethodRecord, ShortDataReadsNoFurtherThanItsLength)
{
    MethodRecordBytes full = EncodeMethodRecord(CMethod());
    // Keeps bytes 0 to 9. The oven temperature starts at offset 10 and is the first field to be
    // lost.
    std::vector<uint8_t> cut(full.begin(), full.begin() + 10); // up to the oven temperature
    CMethod back;
    // The preset shows the difference from a field the record does not carry: a carried field
    // whose bytes are missing is set to 0 and does not keep its old value.
    back.SetOvenSetTemp(99.0f);
    EXPECT_EQ(DecodeMethodRecord(cut.data(), cut.size(), back), 0);
    EXPECT_FLOAT_EQ(back.GetAnalysisTime(), 60.0f);
    EXPECT_EQ(back.GetOvenSetTemp(), 0.0f); // missing bytes read as 0
    EXPECT_EQ(back.GetPIDState(), 0);
}

// Integration-method record ---------------------------------------------

TEST(IntMethodRecord, RoundTripAndLayout)
{
    CIntMethod m;
    m.SetFilterLevel(2);
    m.SetMode(0);
    m.SetManualSlopeUp(0.5f);
    m.SetManualSlopeDown(0.25f);
    m.SetManualMinHeight(1.5f);
    m.SetAutoSlopeUp(0.75f);
    m.SetAutoSlopeDown(0.125f);
    m.SetAutoMinHeight(2.5f);
    m.SetMinArea(3.25f);
    m.SetIntDelay(12);
    IntMethodRecordBytes bytes = EncodeIntMethodRecord(m);
    // The filter level is written twice, at bytes 0 and 2, with the mode between them.
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(F32(&bytes[4]), 0.5f);
    // Seven floats run from offset 4 to 31, with the minimum area last. The delay follows in
    // tenths: 12 becomes 120.
    EXPECT_EQ(F32(&bytes[28]), 3.25f);
    EXPECT_EQ(U16(&bytes[32]), 120);

    CIntMethod back;
    EXPECT_EQ(DecodeIntMethodRecord(bytes.data(), bytes.size(), back), 1);
    // Whole-object equality is possible because the values chosen are exact in binary and the
    // delay is a whole number.
    EXPECT_EQ(back, m);
}

TEST(IntMethodRecord, DelayIsTruncatedTowardZeroAndModeGoesThroughSetMode)
{
    IntMethodRecordBytes bytes = EncodeIntMethodRecord(CIntMethod());
    bytes[2] = 3; // the second filter byte is ignored
    // -255 tenths is -25.5, which gives -25 when cut toward zero; rounding down would give -26. In
    // the same way 259 gives 25 further down, not 26.
    int16_t delay = -255;
    std::memcpy(&bytes[32], &delay, 2);
    bytes[1] = 2; // SetMode(2) toggles
    CIntMethod back;
    // Starting from mode 1 makes the toggle visible as 0. The result of decoding a mode byte of 2
    // thus depends on what the target held before.
    back.SetMode(1);
    DecodeIntMethodRecord(bytes.data(), bytes.size(), back);
    EXPECT_EQ(back.GetIntDelay(), -25);
    EXPECT_EQ(back.GetMode(), 0);
    // Byte 0 still holds level 0, so the 3 put into byte 2 had no effect.
    EXPECT_EQ(back.GetFilterSetting(), 0);
    delay = 259;
    std::memcpy(&bytes[32], &delay, 2);
    // Byte 1 is still 2, so this decode toggles the mode once more; only the delay is checked
    // after it.
    DecodeIntMethodRecord(bytes.data(), bytes.size(), back);
    EXPECT_EQ(back.GetIntDelay(), 25);
}

// Sample record ---------------------------------------------------------

struct LiveCase
{
    // The length handed to the decoder, which is less than the size of the buffer behind it.
    size_t length;
    size_t samples;
};

void PrintTo(const LiveCase& c, std::ostream* os)
{
    *os << c.length << " bytes";
}

class LiveSampleLength : public ::testing::TestWithParam<LiveCase>
{ };

TEST_P(LiveSampleLength, GivesTheSampleCount)
{
    const LiveCase& c = GetParam();
    // The buffer is at least a header long, so the count bytes can be written, and it holds at
    // least one byte more than the decoder is told about. Reading past the given length would show
    // up as an extra sample.
    std::vector<uint8_t> bytes(std::max<size_t>(c.length + 1, kSampleHeaderSize), 0x11); // more than given
    bytes[36] = 0xFF; // a count that the live record's length overrides
    bytes[37] = 0x00;
    CSampleRecord record;
    CSampleRecord::DecodeLive(bytes.data(), c.length, record);
    EXPECT_EQ(record.samples.size(), c.samples);
    EXPECT_EQ(CSampleRecord::LiveSampleCount(c.length), c.samples);
    // Stamping writes the computed count into bytes 36 and 37 of the record, so it is done where a
    // whole header is present.
    if (c.length >= kSampleHeaderSize) {
        CSampleRecord::StampLiveSampleCount(bytes.data(), c.length);
        EXPECT_EQ(U16(&bytes[36]), c.samples);
    }
}

// The count is (length - 38) / 2 with a lone last byte dropped, so 39 gives 0 and 41 gives 1. It
// stops at 5000: 10040 bytes would hold 5001 samples.
INSTANTIATE_TEST_SUITE_P(Edges, LiveSampleLength,
    ::testing::Values(LiveCase { 0, 0 }, LiveCase { 20, 0 }, LiveCase { 38, 0 }, LiveCase { 39, 0 }, LiveCase { 40, 1 },
        LiveCase { 41, 1 }, LiveCase { 42, 2 }, LiveCase { 10038, 5000 }, LiveCase { 10040, 5000 }));

TEST(SampleRecord, RoundTripAndIntoTheChromatogram)
{
    CSampleRecord record;
    record.factor = 0.001f;
    record.maxIndex = 900;
    // The values run from -5000 to 24900, so both signs pass through the packing. The record holds
    // the packed form; unpacking happens in ApplyTo().
    for (int i = 0; i < 300; ++i)
        record.samples.push_back(static_cast<int16_t>(CChromatogram::PackSample(i * 100 - 5000)));
    std::vector<uint8_t> bytes = record.Encode();
    // A 38-byte header and 300 samples of two bytes each.
    ASSERT_EQ(bytes.size(), 38u + 600u);
    EXPECT_EQ(F32(&bytes[4]), 0.001f);
    EXPECT_EQ(U16(&bytes[34]), 900);
    EXPECT_EQ(U16(&bytes[36]), 300);

    CSampleRecord back;
    EXPECT_EQ(CSampleRecord::DecodeLog(bytes.data(), bytes.size(), back), 1);
    EXPECT_EQ(back.samples, record.samples);
    EXPECT_EQ(back.maxIndex, 900);

    CChromatogram chromatogram;
    back.ApplyTo(chromatogram);
    // The raw stop is the number of samples, while the maximum index is taken from its own header
    // field, so the two can differ.
    EXPECT_EQ(chromatogram.GetRawStop(), 300);
    EXPECT_EQ(chromatogram.GetMaxIndex(), 900);
    // Sample 10 was packed from 10 * 100 - 5000 = -4000, and ten times that is -40000. The result
    // no longer fits in 16 bits, so raw samples need a wider type than the record's.
    EXPECT_EQ(chromatogram.GetRawSamples()[10], 10 * (10 * 100 - 5000)); // factor 0.001 x 10000
}

TEST(SampleRecord, LogRecordTakesItsCountButNoMoreThanTheDataHolds)
{
    CSampleRecord record;
    record.samples.assign(50, 7);
    std::vector<uint8_t> bytes = record.Encode();
    CSampleRecord back;
    // 138 bytes less 21 leave 117, of which 79 follow the header: 39 whole samples. The header
    // still claims 50, hence the return value 0.
    EXPECT_EQ(CSampleRecord::DecodeLog(bytes.data(), bytes.size() - 21, back), 0); // 10 samples and a half missing
    EXPECT_EQ(back.samples.size(), 39u);
    // The count was 50, so its high byte is already 0 and changing the low one is enough. Data
    // beyond the count is ignored and is not an error.
    bytes[36] = 20; // fewer sent than present
    EXPECT_EQ(CSampleRecord::DecodeLog(bytes.data(), bytes.size(), back), 1);
    EXPECT_EQ(back.samples.size(), 20u);
    // One byte short of a header: nothing is decoded, and the 20 samples from the call before are
    // cleared.
    EXPECT_EQ(CSampleRecord::DecodeLog(bytes.data(), 37, back), 0);
    EXPECT_TRUE(back.samples.empty());
}

// Status record ---------------------------------------------------------

TEST(StatusRecord, FieldsAtTheirOffsetsWithTheirConversions)
{
    // Starting from zeros matters for the comparison at the end: bytes that belong to no field
    // come back from the encoder as 0.
    std::vector<uint8_t> bytes(kStatusRecordSize, 0);
    // Writes the low byte first. Negative values work too, since the casts keep the two's
    // complement bits: -40 is stored as 0xFFD8.
    auto put16 = [&](size_t at, int v) {
        bytes[at] = static_cast<uint8_t>(v);
        bytes[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto putF = [&](size_t at, float v) { std::memcpy(&bytes[at], &v, 4); };
    bytes[0] = 0x85;
    bytes[1] = 0x02;
    bytes[2] = 1;
    bytes[3] = 2;
    bytes[5] = 1;
    putF(6, 1.5f);
    putF(10, 12.25f);
    put16(14, 35);
    put16(16, -40);
    put16(20, 512);
    put16(22, -15);
    put16(24, 1234);
    put16(28, 1175);
    put16(38, 1);
    put16(40, 4095);
    put16(42, 2048);
    put16(44, 4096);
    bytes[67] = 1;
    put16(68, 7);
    put16(70, 45);
    put16(72, 90);
    putF(76, 0.02f);
    putF(80, 0.003f);
    putF(84, 0.4f);

    CStatusRecord r;
    ASSERT_EQ(CStatusRecord::Decode(bytes.data(), bytes.size(), r), 1);
    EXPECT_EQ(r.faults, 0x85);
    EXPECT_TRUE(r.IsDetectorPowerOff());
    EXPECT_FALSE(r.IsRunning());
    EXPECT_EQ(r.ecdFitted, 1);
    EXPECT_EQ(r.column, 2);
    EXPECT_EQ(r.injectionKind, 1);
    EXPECT_EQ(r.injectionVolume, 1.5f);
    EXPECT_EQ(r.signal, 12.25f);
    // The raw fields stay integers and the accessors scale them. Injection time and temperatures
    // are in tenths (35 is 3.5 s, -15 is -1.5), pressure and battery in hundredths (1175 is
    // 11.75).
    EXPECT_DOUBLE_EQ(r.InjectionTimeSeconds(), 3.5);
    EXPECT_DOUBLE_EQ(r.SignalOffset(), -40 * 0.24932845);
    EXPECT_DOUBLE_EQ(r.ColumnTemp(), 51.2);
    EXPECT_DOUBLE_EQ(r.DetectorTemp(), -1.5);
    EXPECT_DOUBLE_EQ(r.Pressure(), 12.34);
    EXPECT_DOUBLE_EQ(r.Battery(), 11.75);
    EXPECT_EQ(r.tuneStatus, 1);
    // The percentages take 4095 counts as 100, whereas 4096 counts make 5.0 volts, so the two
    // scales must not share a divisor.
    EXPECT_DOUBLE_EQ(r.TuneActualPercent(), 100.0);
    EXPECT_DOUBLE_EQ(r.TuneTargetPercent(), 2048 * 100.0 / 4095.0);
    EXPECT_DOUBLE_EQ(r.TuneVolts(), 5.0);
    EXPECT_EQ(r.detectorOn, 1);
    EXPECT_EQ(r.pressureResponseTime, 7);
    EXPECT_EQ(r.pressureDutyCycle, 45);
    EXPECT_EQ(r.ovenResponseTime, 90);
    EXPECT_EQ(r.pressureRipple, 0.02f);
    EXPECT_EQ(r.signalNoise, 0.003f);
    EXPECT_EQ(r.ovenRipple, 0.4f);

    // The encoder gives back the same bytes (bytes without a field were 0).
    auto again = r.Encode();
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), bytes);

    // Changing the state alone ends the power-off condition, although the fault byte is still
    // 0x85; both questions are answered from the state.
    r.state = kStateRunningTvoc;
    EXPECT_TRUE(r.IsRunning());
    EXPECT_FALSE(r.IsDetectorPowerOff());
}

TEST(StatusRecord, ShortRecordLeavesTheMissingFieldsZero)
{
    CStatusRecord full;
    full.faults = 3;
    full.battery = 1200;
    full.ovenRipple = 1.0f;
    auto bytes = full.Encode();
    CStatusRecord r;
    // 30 bytes reach just to the end of the battery field at 28 and 29, so that one is still read,
    // while the oven ripple at offset 84 is out of reach.
    EXPECT_EQ(CStatusRecord::Decode(bytes.data(), 30, r), 0);
    EXPECT_EQ(r.faults, 3);
    EXPECT_EQ(r.battery, 1200);
    EXPECT_EQ(r.ovenRipple, 0.0f);
}

// TVOC record, identify reply --------------------------------------------

TEST(VocRecord, RoundTripWithAFullLengthTag)
{
    CVOCAnalysis voc;
    voc.SetTemperatures(45.6f, -3.2f);
    voc.SetAnalysisNumber(321);
    ASSERT_EQ(voc.SetTime(2026, 3, 14, 15, 9, 26), 1);
    voc.SetConcentration(12.5f);
    voc.SetArea(987.25f);
    voc.SetTag("ELEVENCHARS"); // 11 characters: the whole field, no zero
    voc.SetStatus(0x41);
    VocRecordBytes bytes = EncodeVocRecord(voc);
    // The year is again an offset from 1900, so 2026 is 126. Month and day follow it; byte 12 lies
    // between the day and the hour at byte 13.
    EXPECT_EQ(bytes[9], 126);
    EXPECT_EQ(bytes[10], 3);
    EXPECT_EQ(bytes[11], 14);
    EXPECT_EQ(bytes[13], 15);
    // The tag takes bytes 58 to 68 and ends right before the status at 69, so the decoder must
    // stop after 11 characters by itself.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[58]), 11), "ELEVENCHARS");

    CVOCAnalysis back;
    EXPECT_EQ(DecodeVocRecord(bytes.data(), bytes.size(), back), 1);
    EXPECT_FLOAT_EQ(back.GetTemperature1(), 45.6f);
    EXPECT_FLOAT_EQ(back.GetTemperature2(), -3.2f);
    EXPECT_EQ(back.GetAnalysisNumber(), 321);
    EXPECT_EQ(back.GetTime(), voc.GetTime());
    EXPECT_EQ(back.GetConcentration(), 12.5f);
    EXPECT_EQ(back.GetArea(), 987.25f);
    EXPECT_EQ(back.GetTag(), "ELEVENCHARS");
    EXPECT_EQ(back.GetStatus(), 0x41);

    voc.SetTag("A TAG LONGER THAN ITS FIELD");
    bytes = EncodeVocRecord(voc);
    EXPECT_EQ(bytes[69], 0x41); // the status byte after the tag is untouched
    DecodeVocRecord(bytes.data(), bytes.size(), back);
    EXPECT_EQ(back.GetTag(), "A TAG LONGE");
}

TEST(IdentifyReply, SerialNumberUpToTheWholeField)
{
    auto bytes = EncodeIdentifyReply("PGX-0042");
    // Two zero bytes come before the serial number, which has a field of 16 characters.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(DecodeIdentifyReply(bytes.data(), bytes.size()), "PGX-0042");
    // 18 characters are given and the last two are dropped.
    bytes = EncodeIdentifyReply("0123456789ABCDEFGH");
    EXPECT_EQ(DecodeIdentifyReply(bytes.data(), bytes.size()), "0123456789ABCDEF");
    // Of 7 bytes, two are the lead-in, which leaves five characters. A length of 1 does not even
    // cover the lead-in and gives an empty string.
    EXPECT_EQ(DecodeIdentifyReply(bytes.data(), 7), "01234");
    EXPECT_EQ(DecodeIdentifyReply(bytes.data(), 1), "");
}

// Setup record ----------------------------------------------------------

TEST(SetupRecord, FieldsAndTheReplyKeepTheUnknownBytes)
{
    std::vector<uint8_t> bytes(kSetupRecordSize);
    // Seven shares no factor with 256, so the pattern does not repeat within 256 bytes. A byte
    // that was moved or overwritten is thereby told apart from its neighbours.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    bytes[0] = 1;
    bytes[1] = 0;
    bytes[2] = 25;
    bytes[3] = 0;
    bytes[4] = 3;
    bytes[5] = 0;
    // The tag field covers bytes 27 to 37. The zero after "SITE 7" ends the text early, so the
    // pattern bytes behind it must not show up in the tag.
    std::memcpy(&bytes[27], "SITE 7\0", 7);
    CSetupRecord r;
    ASSERT_EQ(CSetupRecord::Decode(bytes.data(), bytes.size(), r), 1);
    EXPECT_EQ(r.GetAutoCycle(), 1);
    EXPECT_EQ(r.GetDelay(), 25u);
    EXPECT_EQ(r.GetRunCount(), 3u);
    EXPECT_EQ(r.GetTag(), "SITE 7");

    // Integer division drops the units: 25 / 10 * 10 is 20.
    r.SetDelay(25 / 10 * 10);
    r.SetTag("0123456789A"); // 11 characters fill the field
    r.PrepareReply(CQuelTime(2026, 12, 18, 14, 5, 9));
    // This refers to the record's own bytes, so the checks after the later SetTag() call see its
    // effect without fetching them again.
    const auto& out = r.Bytes();
    EXPECT_EQ(U16(&out[2]), 20);
    EXPECT_EQ(out[6], 0);
    // Year from 1900, month, day, a zero, then hour, minute and second, at bytes 7 to 13.
    const uint8_t clock[7] = { 126, 12, 18, 0, 14, 5, 9 };
    EXPECT_EQ(std::memcmp(&out[7], clock, 7), 0);
    EXPECT_EQ(out[14], 0xFF);
    EXPECT_EQ(out[18], 0xFF);
    EXPECT_EQ(r.GetTag(), "0123456789A");
    EXPECT_EQ(r.GetClock(), CQuelTime(2026, 12, 18, 14, 5, 9));
    // These bytes sit next to the ones the reply changes, such as 15 to 17 between the two 0xFF
    // marks and 26 and 38 on either side of the tag. They have to go back to the instrument as
    // they came.
    for (size_t i : { size_t(15), size_t(16), size_t(17), size_t(19), size_t(26), size_t(38), size_t(217) })
        EXPECT_EQ(out[i], bytes[i]) << i;

    r.SetTag("AB"); // a shorter tag clears the rest of the field
    // Bytes 27 and 28 hold "AB" and 29 to 37 must be zero, or the rest of "0123456789A" would
    // remain readable. Byte 38 is already outside the field.
    EXPECT_EQ(out[29], 0);
    EXPECT_EQ(out[37], 0);
    EXPECT_EQ(out[38], bytes[38]);
}

// Display image ---------------------------------------------------------

TEST(DisplayImage, BandsAndThePanelsDoubledDots)
{
    std::vector<uint8_t> bytes(kDisplayImageSize, 0);
    // A byte holds eight dots of one column, with the topmost in bit 0, so this sets the dot at
    // (0,0).
    bytes[0] = 0x01;
    CDisplayImage image;
    ASSERT_EQ(CDisplayImage::Decode(bytes.data(), bytes.size(), image), 1);
    EXPECT_TRUE(image.GetDot(0, 0));
    EXPECT_FALSE(image.GetDot(0, 1));
    auto panel = image.ToPanelBitmap();
    // The panel bitmap is laid out differently: rows of 32 bytes, or 256 dots, with the leftmost
    // dot in the highest bit. Each dot of the image becomes a square of two by two.
    EXPECT_EQ(panel[0], 0xC0); // dots (0,0) and (1,0)
    EXPECT_EQ(panel[32], 0xC0); // dots (0,1) and (1,1)
    int set = 0;
    for (uint8_t b : panel)
        set += __builtin_popcount(b);
    // Counting all set bits shows that the one dot became four and that nothing else was set.
    EXPECT_EQ(set, 4);

    image.Clear();
    image.SetDot(127, 63, true);
    image.SetDot(5, 9, true);
    image.SetDot(200, 3, true); // outside: ignored
    // Bands are 128 bytes long and eight dots high. Row 63 is band 7, bit 7, hence 0x80; row 9 is
    // band 1, bit 1, hence 0x02.
    EXPECT_EQ(image.Bytes()[7 * 128 + 127], 0x80);
    EXPECT_EQ(image.Bytes()[1 * 128 + 5], 0x02);
    panel = image.ToPanelBitmap();
    EXPECT_EQ(panel[127 * 32 + 31], 0x03); // dots 254 and 255 of row 127
    // Dot (5,9) doubles to columns 10 and 11 of rows 18 and 19. Column 10 is in byte 1, third bit
    // from the left, and with its neighbour gives 0x30.
    EXPECT_EQ(panel[18 * 32 + 1], 0x30); // dots 10 and 11 of row 18

    // A single byte is enough to set the first column's top band; the dot was cleared above, so it
    // must come from this decode.
    CDisplayImage::Decode(bytes.data(), 1, image);
    EXPECT_TRUE(image.GetDot(0, 0));
}

// Assay transfer records -------------------------------------------------

TEST(AssayRecords, HeaderTitlePaddingAndCut)
{
    // The ID has 16 bits: 70000 - 65536 = 4464.
    CAssayHeaderRecord header { "BTEX.APP", static_cast<uint16_t>(70000 & 0xFFFF) };
    auto bytes = header.Encode();
    // The title is padded with blanks to 17 characters and closed by a zero. The length is passed
    // to std::string because the literal contains that zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 18), std::string("BTEX.APP         \0", 18));
    EXPECT_EQ(U16(&bytes[18]), 4464);
    CAssayHeaderRecord back;
    ASSERT_EQ(CAssayHeaderRecord::Decode(bytes.data(), bytes.size(), back), 1);
    EXPECT_EQ(back.title, "BTEX.APP");
    EXPECT_EQ(back.assayId, 4464);

    header.title = "A-TITLE-OF-TWENTY-C";
    bytes = header.Encode();
    // A title of 18 characters or more takes the last byte too, leaving no closing zero. The ID
    // right after it must stay intact.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 18), "A-TITLE-OF-TWENTY-");
    EXPECT_EQ(U16(&bytes[18]), 4464);
}

TEST(AssayRecords, CompoundRecordRoundTrip)
{
    CCompoundRecord c;
    c.name = "1,2,4-Trimethylbenzen"; // 21 characters: cut at 20
    c.averagingRuns = 3;
    c.curveType = 2;
    c.flags = 3;
    c.calibrationConc = 100.0f;
    c.retentionTime = 123.46f;
    c.window = 5.0f;
    c.pointConc[0] = 10.0f;
    c.pointArea[0] = 150.0f;
    c.pointConc[4] = 50.0f;
    c.pointArea[4] = 750.0f;
    c.kFactor = 1.25f;
    c.alarmLevel = 5.0f;
    auto bytes = c.Encode();
    // 123.46 s is 1234.6 tenths and is cut to 1234, not rounded to 1235. The decoded time below is
    // therefore 123.4.
    EXPECT_EQ(U16(&bytes[28]), 1234);
    // The byte after the 20 characters of the name is 0, so the 21st character was not written
    // there.
    EXPECT_EQ(bytes[20], 0);
    EXPECT_EQ(F32(&bytes[86]), 10.0f);
    CCompoundRecord back;
    ASSERT_EQ(CCompoundRecord::Decode(bytes.data(), bytes.size(), back), 1);
    EXPECT_EQ(back.name, "1,2,4-Trimethylbenze");
    EXPECT_EQ(back.averagingRuns, 3);
    EXPECT_EQ(back.curveType, 2);
    EXPECT_TRUE(back.IsCalibrationCompound());
    EXPECT_FLOAT_EQ(back.retentionTime, 123.4f);
    EXPECT_EQ(back.pointArea[4], 750.0f);
    EXPECT_EQ(back.kFactor, 1.25f);
    EXPECT_EQ(back.alarmLevel2, 10.0f);
    // An empty name puts a zero in the first byte; the last check of this test decodes such a
    // default record as the terminator of a list.
    EXPECT_TRUE(CCompoundRecord().Encode()[0] == 0);
    // Tenths that a float holds a little below their value still travel whole.
    for (float rt : { 0.7f, 2.3f, 4.1f, 99.9f, 6553.4f }) {
        // 0.7f is slightly below 0.7, so ten times it is about 6.9999999 and a plain cut would
        // send 6 where 7 is expected. The encoder has to absorb this small error and still cut
        // 1234.6 down to 1234.
        c.retentionTime = rt;
        EXPECT_EQ(U16(&c.Encode()[28]), static_cast<int>(std::lround(rt * 10.0))) << rt;
    }
    // The encoded bytes are a temporary that lives until the end of this statement, long enough
    // for the decoder to read them through the pointer.
    CCompoundRecord::Decode(CCompoundRecord().Encode().data(), kCompoundRecordSize, back);
    EXPECT_TRUE(back.IsTerminator());
}

} // namespace
