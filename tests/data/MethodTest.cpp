/*
 * Checks the analysis method: its back flush formula, the passing of its values in and out,
 * comparison, archiving and printing. The formula tests run on a new method's defaults, while most
 * of the others start from Distinct(), which sets values that can be told apart. Layouts with
 * missing lines are made by writing a current record and cutting lines out of its text, so the
 * reader is tried on real output.
 */
#include "data/Method.h"

#include "ArchiveKinds.h"
#include "RecordingPrinter.h"
#include "quelio/ArchiveString.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>

namespace {

// One formula with the value and error code it must leave. A failed formula still yields a value,
// so both are checked: A/0 keeps 60 and reports 2, A+X keeps 60 and reports 1.
struct FormulaCase
{
    const char* text;
    float value;
    FORMULAERROR error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormulaCase. Without it, failures would show the raw bytes of the struct.
void PrintTo(const FormulaCase& c, std::ostream* os)
{
    *os << "\"" << c.text << "\"";
}

class BackFlushFormula : public ::testing::TestWithParam<FormulaCase>
{ };

TEST_P(BackFlushFormula, EvaluatesLeftToRight)
{
    CMethod m; // A 60, I 1, P 10
    const FormulaCase& c = GetParam();
    EXPECT_EQ(m.EvaluateFormula(c.text), c.value) << c.text;
    EXPECT_EQ(m.GetFormulaError(), c.error) << c.text;
}

// There is no operator precedence: 2+3*4 is (2+3)*4 = 20 and A-P*2 is (60-10)*2 = 100. A number or
// variable before a parenthesis multiplies it, so 2(A+I) is 2*61 = 122. A missing closing
// parenthesis is accepted, and a stray one ends the evaluation, so A)+P stays 60.
INSTANTIATE_TEST_SUITE_P(Examples, BackFlushFormula,
    ::testing::Values(FormulaCase { "P", 10.0f, 0 }, FormulaCase { "(A+I)/2", 30.5f, 0 },
        FormulaCase { "A*-1", -60.0f, 0 }, FormulaCase { "A-P*2", 100.0f, 0 }, FormulaCase { "2+3*4", 20.0f, 0 },
        FormulaCase { "A/0", 60.0f, 2 }, FormulaCase { "-A", 60.0f, 0 }, FormulaCase { "A+X", 60.0f, 1 },
        FormulaCase { "A+X+(1)", 60.0f, 0 }, FormulaCase { "2(A+I)", 122.0f, 0 }, FormulaCase { "A-2.5", 57.5f, 0 },
        FormulaCase { "+.5*4", 2.0f, 0 }, FormulaCase { "A P", 10.0f, 1 }, FormulaCase { "A)+P", 60.0f, 0 },
        FormulaCase { "(A+I", 61.0f, 0 }, FormulaCase { "*A", 60.0f, 1 }, FormulaCase { "", 0.0f, 0 }));

TEST(Method, DefaultFormulaGivesThePumpTimeAsBackFlushTime)
{
    CMethod m;
    m.SetPumpTime(12.5f);
    EXPECT_EQ(m.EvaluateBackFlushFormula(), 12.5f);
    EXPECT_EQ(m.GetBackFlushTime(), 12.5f);
}

TEST(Method, DeeplyNestedFormulaNeitherCrashesNorLosesTheValue)
{
    CMethod m;
    // One stack frame per parenthesis could exhaust the stack at this depth, so nesting must not
    // cost unbounded recursion. The second text has no operand at all and gives 0.
    std::string text = std::string(200000, '(') + "A" + std::string(200000, ')');
    EXPECT_EQ(m.EvaluateFormula(text.c_str()), 60.0f);
    EXPECT_EQ(m.EvaluateFormula(std::string(200000, '(').c_str()), 0.0f);
}

CMethod Distinct()
{
    CMethod m;
    // The arguments are positional and many share a type, so the eleven float values all differ;
    // two swapped ones would show up in the tests that read them back.
    m.SetMethod(
        123.5f, 2.25f, 33.0f, 14.0f, 11.5f, 71.0f, 88.0f, 7, kInjectSyringe, 0.5f, 3.0f, 30.0f, 2.5f, "A-P*2", 1, 3);
    return m;
}

TEST(Method, SetMethodAndGetMethodCarryEveryValueInOrder)
{
    CMethod m = Distinct();
    float f[11] = {};
    unsigned char gain = 0, ecd = 0, pid = 0;
    INJMTH inject = 0;
    CString formula;
    // Gain and inject method sit between the seventh and eighth float, so f[0] to f[6] come before
    // them and f[7] to f[10] after.
    m.GetMethod(&f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &gain, &inject, &f[7], &f[8], &f[9], &f[10], &formula,
        &ecd, &pid);
    const float expected[11] = { 123.5f, 2.25f, 33.0f, 14.0f, 11.5f, 71.0f, 88.0f, 0.5f, 3.0f, 30.0f, 2.5f };
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(f[i], expected[i]) << i;
    EXPECT_EQ(gain, 7);
    EXPECT_EQ(m.GetGain(), 7.0f);
    EXPECT_EQ(inject, kInjectSyringe);
    EXPECT_EQ(formula, "A-P*2");
    EXPECT_EQ(ecd, 1);
    EXPECT_EQ(pid, 3);
}

TEST(Method, ComparisonIgnoresGainAndInjectVolumeOnly)
{
    CMethod a = Distinct(), b = Distinct();
    b.SetGain(1);
    b.SetInjectVolume(99.0f);
    EXPECT_TRUE(a == b);
    b.SetBackFlushStr("A-P*2 ");
    EXPECT_TRUE(a != b) << "the formula is compared as exact text";
    // The assignment makes both equal again, so the next inequality can only come from the oven
    // temperature.
    b = a;
    b.SetECDOvenSetTemp(1.0f);
    EXPECT_TRUE(a != b);
}

class MethodArchive : public ::testing::TestWithParam<ArchiveKind>
{ };

TEST_P(MethodArchive, RoundTripsIncludingGainAndInjectVolume)
{
    for (INJMTH inject : { kInjectLoop, kInjectSyringe }) {
        CMethod written = Distinct();
        written.SetInjectMethod(inject);
        ArchiveRoundTrip trip(GetParam());
        CQuelArchive& in = trip.WriteThenRead([&](CQuelArchive& out) { written.ArchiveOut(out); });
        CMethod read;
        read.ArchiveIn(in);
        EXPECT_TRUE(read == written);
        // Equality ignores gain and inject volume, so losing either in the archive would go
        // unnoticed without these separate checks.
        EXPECT_EQ(read.GetGain(), written.GetGain());
        EXPECT_EQ(read.GetInjectVolume(), written.GetInjectVolume());
        EXPECT_EQ(read.GetInjectMethod(), inject);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, MethodArchive, ::testing::Values(ArchiveKind::File, ArchiveKind::String),
    [](const auto& info) { return ArchiveKindName(info.param); });

// The method block of a record followed by another block, with the value
// lines of the given labels removed (an older layout).
CString OlderLayout(const CMethod& m, std::initializer_list<const char*> removed)
{
    CArchiveString out;
    out.WriteBlockName("Method");
    m.ArchiveOut(out);
    // The following block lets a test see whether the reader stopped at the end of the method or
    // ran on into the next name.
    out.WriteBlockName("Next");
    CString text = out.GetString();
    for (const char* label : removed) {
        size_t at = text.find(CString("\"") + label + "\"");
        EXPECT_NE(at, CString::npos) << label;
        // The length runs from the opening quote of the label through the line end: with the label
        // at 100 and the line end at 120, 22 characters go, and the next line moves up to 100.
        text.erase(at, text.find("\r\n", at) + 2 - at);
    }
    return text;
}

// A method read from a file never takes a value that is not a finite number:
// the field keeps its value and is named.
TEST(Method, ValuesThatAreNotNumbersAreRefusedAndNamed)
{
    for (const char* word : { "nan", "inf", "-inf" }) {
        SCOPED_TRACE(word);
        CMethod written;
        written.SetAnalysisTime(120.0f);
        CArchiveString out;
        written.ArchiveOut(out);
        std::string text = out.GetString();
        const size_t at = text.find("\"AnalysisTime\" 120");
        ASSERT_NE(at, std::string::npos) << text;
        // The 18 characters are the quoted label (14), the blank and the three digits of 120.
        text.replace(at, 18, std::string("\"AnalysisTime\" ") + word);
        // The position is looked up only after the first replacement, because that one may change
        // the length of the text before it.
        const size_t pressure = text.find("\"Pressure\" ");
        text.replace(text.find(' ', pressure) + 1, text.find('\r', pressure) - text.find(' ', pressure) - 1, word);
        CArchiveString in { CString(text) };
        CMethod read;
        // 300 is neither the written 120 nor the default 60, so finding it after the read proves
        // that the field was left alone.
        read.SetAnalysisTime(300.0f);
        read.ArchiveIn(in);
        EXPECT_EQ(read.GetAnalysisTime(), 300.0f);
        EXPECT_TRUE(std::isfinite(read.GetPressure()));
        EXPECT_EQ(read.GetRefusedFields(), "AnalysisTime, Pressure");
        EXPECT_TRUE(read.NonFiniteFields().empty());
    }
    CMethod set;
    // The setter takes the value as it is, unlike reading from an archive, and NonFiniteFields()
    // then names the field.
    set.SetSampleRate(NAN);
    EXPECT_EQ(set.NonFiniteFields(), "SampleRate");
}

TEST(Method, ReadsLayoutWithoutTheEcdOvenTemperature)
{
    CArchiveString in(OlderLayout(Distinct(), { "ECDOvenSetTemp" }));
    CString name;
    // The block name comes before the method's own lines and has to be consumed first, as
    // ArchiveIn starts at the values.
    in.ReadBlockName(&name);
    CMethod read;
    // A value that the record does not hold marks the field: it must survive, while the fields
    // checked below are still read properly.
    read.SetECDOvenSetTemp(-5.0f);
    read.ArchiveIn(in);
    EXPECT_EQ(read.GetECDOvenSetTemp(), -5.0f);
    EXPECT_EQ(read.GetGain(), 7.0f);
    EXPECT_EQ(read.GetInjectMethod(), kInjectSyringe);
    EXPECT_EQ(read.GetPIDState(), 3);
}

TEST(Method, ReadsLayoutWithoutTheStatesAndFindsTheNextBlock)
{
    CArchiveString in(OlderLayout(Distinct(), { "ECDState", "PIDState" }));
    CString name;
    in.ReadBlockName(&name);
    CMethod read;
    // The written states were 1 and 3, so zeros after the read mean that nothing was taken for
    // them. Looking for the absent labels must not use up the next block's name, or ReadBlockName
    // would not find it below.
    read.SetECDState(0);
    read.SetPIDState(0);
    read.ArchiveIn(in);
    EXPECT_EQ(read.GetBackFlushStr(), "A-P*2");
    EXPECT_EQ(read.GetECDState(), 0);
    EXPECT_EQ(read.GetPIDState(), 0);
    EXPECT_EQ(in.ReadBlockName(&name), 1);
    EXPECT_EQ(name, "Next");
}

TEST(Method, InjectWordOtherThanLoopReadsAsSyringe)
{
    CMethod loop;
    CArchiveString out;
    loop.ArchiveOut(out);
    CString text = out.GetString();
    // The six characters include both quotes. Only the exact word Loop selects the loop, which is
    // also the default, so a syringe here results from the read.
    text.replace(text.find("\"Loop\""), 6, "\"loop\"");
    CArchiveString in(text);
    CMethod read;
    read.ArchiveIn(in);
    EXPECT_EQ(read.GetInjectMethod(), kInjectSyringe);
}

TEST(Method, PrintLinesByInjectMethodAndStateSelection)
{
    CMethod m;
    m.SetPIDState(1);
    m.SetECDState(0);
    RecordingPrinter p;
    m.Print(p, 3);
    // Back Flush shows the stored 20.0 although the default formula would give the pump time,
    // 10.0: printing does not evaluate the formula.
    const std::vector<std::string> expected = {
        "METHOD:\n",
        "Analysis Time\t60.0   S\n",
        "PumpTime     \t10.0   S\n",
        "Back Flush   \t20.0   S\n",
        "Temperature  \t50.0   C\n",
        "Pressure     \t10.0   psi\n",
        "Inject       \tLoop,  1.0    Sec\n",
        "ECD State    \tDisabled\n",
        "PID State    \tLow Sense\n",
    };
    EXPECT_EQ(p.Texts(), expected);
    EXPECT_EQ(p.Entries()[0].kind, RecordingPrinter::Kind::Bold);
    EXPECT_EQ(p.Entries()[0].indent, 0);
    EXPECT_EQ(p.Entries()[1].indent, 5);
    EXPECT_EQ(p.Entries().back().kind, RecordingPrinter::Kind::Blank);

    struct Case
    {
        unsigned char which;
        bool ecd, pid;
    };
    // The selection is a bit mask: 1 prints the PID line, 2 the ECD line, 3 both, and 0 or 4
    // neither.
    for (Case c :
        { Case { 0, false, false }, Case { 1, false, true }, Case { 2, true, false }, Case { 4, false, false } }) {
        p.Clear();
        m.Print(p, c.which);
        auto texts = p.Texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "ECD State    \tDisabled\n"), c.ecd ? 1 : 0);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "PID State    \tLow Sense\n"), c.pid ? 1 : 0);
    }

    p.Clear();
    m.SetInjectMethod(kInjectSyringe);
    m.SetPIDState(9);
    // With selection 1 the ECD line is absent, so the PID line moves up to index 7. A state
    // without a name of its own prints as UNKNOWN.
    m.Print(p, 1);
    EXPECT_EQ(p.Texts()[6], "Inject       \tSyringe, 10.0   uL\n");
    EXPECT_EQ(p.Texts()[7], "PID State    \tUNKNOWN\n");
}

} // namespace
