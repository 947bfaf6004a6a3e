// The texts the instrument page shows: status panel values and their
// alignment, result cells and sorting, and the diagnostics text.

#include "link/instrument/FaultCycler.h"
#include "link/instrument/ResultsList.h"
#include "link/instrument/StatusDiagnostics.h"
#include "link/instrument/StatusPanelTexts.h"
#include "link/protocol/StatusRecord.h"

#include "data/Chromatogram.h"

#include <gtest/gtest.h>

namespace {

// Fills one status record, runs it through the panel's setters and reads each text back by its
// index. The record holds scaled integers, and the expected strings fix the scales: pressure 1234
// is in hundredths and gives 12.34, column temperature 503 is in tenths and gives 50.3, and
// battery 1187 is in hundredths and rounds from 11.87 to 11.9.
TEST(StatusPanelTexts, FormatsEachValueFromTheStatusRecord)
{
    CStatusRecord s;
    s.pressure = 1234;
    s.columnTemp = 503;
    s.battery = 1187;
    s.injectionKind = 0;
    s.injectionTime = 25;
    s.detectorTemp = 451;
    s.tuneStatus = 1;
    s.signal = 123.4f;
    s.signalOffset = 80;
    s.tuneTarget = 4095;
    s.tuneActual = 2048;
    s.tuneVoltage = 4096;
    CStatusPanelTexts t;
    t.SetCommon(s);
    t.SetPid(s);
    EXPECT_EQ(t.Get(CStatusPanelTexts::Pressure), "12.34 psi");
    EXPECT_EQ(t.Get(CStatusPanelTexts::ColumnTemp), "50.3 C");
    EXPECT_EQ(t.Get(CStatusPanelTexts::Battery), "11.9 V");
    EXPECT_EQ(t.Get(CStatusPanelTexts::Injection), "2.5 sec");
    EXPECT_EQ(t.Get(CStatusPanelTexts::PidTemp), "45.1");
    EXPECT_EQ(t.Get(CStatusPanelTexts::PidStatus), "Tuning");
    EXPECT_EQ(t.Get(CStatusPanelTexts::PidSignal), "123");
    EXPECT_EQ(t.Get(CStatusPanelTexts::PidOffset), "20");
    EXPECT_EQ(t.Get(CStatusPanelTexts::TuneTarget), "100.0");
    EXPECT_EQ(t.Get(CStatusPanelTexts::TuneActual), "50.0");
    // The three decimals tell the divisor apart: 4096 * 5 / 4096 gives 5.000, while dividing by
    // 4095 would give 5.001. The one-decimal tune percentages above read the same with either
    // divisor.
    EXPECT_EQ(t.Get(CStatusPanelTexts::TuneVolts), "5.000");
    // Kind 0 showed the injection time with "sec"; kind 1 shows the volume with "ul". Only SetPid
    // runs again here, so the injection text has to be refreshed by SetPid and not just by
    // SetCommon.
    s.injectionKind = 1;
    s.injectionVolume = 0.5f;
    s.tuneStatus = 7;
    t.SetPid(s);
    EXPECT_EQ(t.Get(CStatusPanelTexts::Injection), "0.5 ul");
    EXPECT_EQ(t.Get(CStatusPanelTexts::PidStatus), "^ON");
    // tuneStatus is still 7, which gave "^ON" for the PID; the ECD text turns to "^OFF" because it
    // follows detectorOn.
    s.detectorOn = 0;
    t.SetEcd(s);
    EXPECT_EQ(t.Get(CStatusPanelTexts::EcdStatus), "^OFF");
}

// The cases sit on both sides of each format change: -9.89 and 99.99 keep four decimals, while
// -9.9 and 100.0 are already rounded to whole numbers, so -9.9 becomes "-10". Alignment is derived
// from the text alone: a number, signed or not, goes right, a leading caret centres and is removed
// before drawing, and other text, the empty one included, goes left.
TEST(StatusPanelTexts, SignalFormatAndAlignmentRules)
{
    struct Case
    {
        double mV;
        const char* text;
    };
    for (const Case& c : { Case { -9.89, "-9.8900" }, Case { -9.9, "-10" }, Case { 99.99, "99.9900" },
             Case { 100.0, "100" }, Case { 0, "0.0000" } })
        EXPECT_EQ(CStatusPanelTexts::FormatSignal(c.mV), c.text) << c.mV;
    EXPECT_EQ(CStatusPanelTexts::AlignmentOf("12.3"), CStatusPanelTexts::AlignRight);
    EXPECT_EQ(CStatusPanelTexts::AlignmentOf("-1"), CStatusPanelTexts::AlignRight);
    EXPECT_EQ(CStatusPanelTexts::AlignmentOf("^ON"), CStatusPanelTexts::AlignCentre);
    EXPECT_EQ(CStatusPanelTexts::DrawnText("^ON"), "ON");
    EXPECT_EQ(CStatusPanelTexts::AlignmentOf("Tuning"), CStatusPanelTexts::AlignLeft);
    EXPECT_EQ(CStatusPanelTexts::AlignmentOf(""), CStatusPanelTexts::AlignLeft);
}

TEST(StatusDiagnostics, LinesInOrderWithTheColumnLetterCode)
{
    CStatusRecord s;
    s.column = 2;
    s.detectorOn = 1;
    s.faults = 0x11;
    s.tuneStatus = 2;
    s.tuneTarget = 300;
    s.tuneActual = 200;
    s.tuneVoltage = 100;
    const CString text = BuildStatusDiagnostics(s);
    // Column 2 is written as the character code of its letter: 65 for A plus 2 is 67, the code of
    // C.
    EXPECT_NE(text.find("\"Column\" 67\r\n"), CString::npos) << text;
    EXPECT_NE(text.find("\"State(ON/OFF)\" \"ON\"\r\n"), CString::npos) << text;
    EXPECT_NE(text.find("\"TuneParms(Status,Target,Actual,ControlV)\" 2 300 200 100\r\n"), CString::npos) << text;
    EXPECT_EQ(text.find("\"Fault\" 17\r\n"), 0u) << text;
    const char* order[] = { "Fault", "Pressure(psi)", "ColumnTemp(C)", "Battery(V)", "State(ON/OFF)", "DetTemp(C)",
        "Signal(mV)", "TuneParms", "Column", "PressureResponseTime(S)", "PressureDutyCycle(%)", "PressureRipple(psi)",
        "OvenResponseTime(->1%,S)", "OvenRipple(C)", "SignalNoise(mV)" };
    // Each search starts at the previous hit, so a label out of order is not found. It also keeps
    // "Column" from matching the earlier "ColumnTemp(C)" line, since the labels are compared as
    // prefixes after the opening quote.
    size_t at = 0;
    for (const char* label : order) {
        const size_t found = text.find(CString("\"") + label, at);
        ASSERT_NE(found, CString::npos) << label;
        at = found;
    }
}

// Precision falls as the value grows, at a fixed width of 8: three decimals below 10, one from 10,
// none from 100. With the flag true, 0.0004 gives an empty cell, but -5 is still printed; with
// false, zero is printed as 0.000.
TEST(ResultsList, CellTextsIconsAndNumberFormat)
{
    struct Case
    {
        double value;
        const char* text;
    };
    for (const Case& c : { Case { 0.0004, "" }, Case { 0.001, "   0.001" }, Case { 9.9994, "   9.999" },
             Case { 10, "    10.0" }, Case { 99.94, "    99.9" }, Case { 100, "     100" }, Case { -5, "  -5.000" } })
        EXPECT_EQ(CResultsList::FormatNumber(c.value, true), c.text) << c.value;
    EXPECT_EQ(CResultsList::FormatNumber(0, false), "   0.000");

    CResultEntry e;
    e.number = 3;
    e.name = "Benzene";
    e.retentionTime = 61.25f;
    e.pid = false;
    e.status = 0x03;
    EXPECT_EQ(CResultsList::CellText(e, 1), " 3");
    EXPECT_EQ(CResultsList::CellText(e, 2), "ECD");
    // 61.25 is an exact binary tie, and the expected text takes it to the even digit, 61.2.
    EXPECT_EQ(CResultsList::CellText(e, 3), "  61.2");
    // Status 0x03 has both low bits set and reads "ALARM", so bit 0 wins over bit 1, which alone
    // gives "ALARM2" and icon index -1.
    EXPECT_EQ(CResultsList::CellText(e, 7), "ALARM");
    EXPECT_EQ(CResultsList::IconOf(e), 2);
    e.status = 0x02;
    EXPECT_EQ(CResultsList::CellText(e, 7), "ALARM2");
    EXPECT_EQ(CResultsList::IconOf(e), -1);
    e.status = 0x0C;
    EXPECT_EQ(CResultsList::CellText(e, 7), "CAL");
    EXPECT_EQ(CResultsList::IconOf(e), 1);
    e.status = 0x04;
    EXPECT_EQ(CResultsList::IconOf(e), 0);
}

TEST(ResultsList, SortsByCellTextWithoutCaseThenByName)
{
    CChromatogram chrom;
    const char* names[] = { "toluene", "Benzene", "Xylene", "acetone" };
    const float conc[] = { 5.0f, 12.0f, 5.0f, 150.0f };
    for (int i = 0; i < 4; ++i) {
        CPeak p;
        p.SetName(names[i]);
        p.SetConcentration(conc[i]);
        p.SetRetentionTime(10.0f * (i + 1));
        chrom.AddPeak(p);
    }
    CResultsList list;
    list.AddPeaks(chrom, true);
    // Plain character order would put "Benzene" and "Xylene" ahead of the lower-case names; the
    // expected order holds only when case is ignored.
    list.Sort(0);
    std::vector<CString> order;
    for (const CResultEntry& e : list.Entries())
        order.push_back(e.name);
    EXPECT_EQ(order, (std::vector<CString> { "acetone", "Benzene", "toluene", "Xylene" }));
    // Numbers compare as formatted text: "   5.000" < "    12.0" is false (blank before digit).
    list.Sort(4);
    order.clear();
    for (const CResultEntry& e : list.Entries())
        order.push_back(e.name);
    EXPECT_EQ(order, (std::vector<CString> { "acetone", "Benzene", "toluene", "Xylene" }));
    // The list numbers peaks in the order they were added, and the number travels with its entry:
    // toluene was added first and is still 1 in third place. It precedes Xylene because their
    // equal 5.000 texts fall back to the name.
    EXPECT_EQ(list.Entries()[2].number, 1);
}

// EXPECT_STREQ compares the characters; EXPECT_EQ on C strings would compare pointers.
TEST(FaultCycler, FaultTexts)
{
    EXPECT_STREQ(CFaultCycler::FaultText(4), "Lamp error.");
    EXPECT_STREQ(CFaultCycler::FaultText(5), "Low battery voltage");
    EXPECT_STREQ(CFaultCycler::FaultText(7), "Baseline is over range.");
}

} // namespace
