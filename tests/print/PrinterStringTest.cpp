/*
 * Checks the plain text that CPrinterString collects from print calls, comparing it mostly as
 * whole strings so that each blank and line feed counts. A call formats its text or takes it as it
 * is, places it by margin, indent and tab stops, and appends it to the string that GetPrintString
 * returns. Further tests cover formats looked up by id, underlining, blank lines and the list of
 * stops. The last one sets the base CPrinter, which prints nothing, against a string printer
 * called through a base reference.
 */
#include "print/PrinterString.h"
#include "data/StringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PrinterString, LinesComeOutInOrderAndClearEmpties)
{
    CPrinterString printer;
    EXPECT_EQ(printer.PrintLine(0, "first %d\n", 1), 1);
    // Wrapping the literal in CString picks the form that takes text as it is; a bare literal is a
    // format. The missing line feed is supplied.
    EXPECT_EQ(printer.PrintLine(0, CString("second")), 1);
    EXPECT_EQ(printer.GetPrintString(), "first 1\nsecond\n");

    printer.ClearPrintString();
    EXPECT_EQ(printer.GetPrintString(), "");
    printer.PrintLine(2, "third\n");
    EXPECT_EQ(printer.GetPrintString(), "  third\n");
}

struct LayoutCase
{
    const char* what;
    int margin;
    // Left empty, the default stops apply.
    std::vector<int> tabs;
    int indent;
    const char* text;
    // Includes the line feed that ends the last line, even where text has none.
    const char* expected;
};

// Google Test finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.what;
}

class PrinterStringLayout : public testing::TestWithParam<LayoutCase>
{ };

TEST_P(PrinterStringLayout, LaysOutLine)
{
    const LayoutCase& c = GetParam();
    CPrinterString printer;
    printer.SetLeftMargin(c.margin);
    for (int tab : c.tabs)
        printer.AddTab(tab);
    printer.PrintLine(c.indent, CString(c.text));
    EXPECT_EQ(printer.GetPrintString(), c.expected) << c.what;
}

// Tabs count columns from where the text starts, after margin and indent. "Date" with its blanks
// fills 9 columns and so stands on a stop; the tab goes on to 18, and with an indent of 5 "May"
// starts at column 23. With stops 21 and 28, "12.5" starts at 21, ends at 25 and gets 3 blanks.
// The test names use the index because the descriptions contain blanks.
INSTANTIATE_TEST_SUITE_P(Cases, PrinterStringLayout,
    testing::Values(LayoutCase { "margin and indent add up", 5, {}, 3, "x\n", "        x\n" },
        LayoutCase { "negative indent and margin count as 0", -4, {}, -2, "x", "x\n" },
        LayoutCase { "text without a line feed is one line", 0, {}, 0, "abc", "abc\n" },
        LayoutCase { "empty text prints an empty line", 0, {}, 4, "", "    \n" },
        LayoutCase { "each line feed ends a line, all lines indented", 1, {}, 1, "a\n\nb\n", "  a\n  \n  b\n" },
        LayoutCase { "CR before LF is dropped", 0, {}, 0, "a\r\nb\r\n", "a\nb\n" },
        LayoutCase { "default stops every 9 columns from the text start", 0, {}, 5, "Date     \tMay\n",
            "     Date              May\n" },
        LayoutCase { "a tab on a stop moves to the next one", 0, {}, 0, "123456789\tX", "123456789         X\n" },
        LayoutCase {
            "set stops are used in order", 0, { 21, 28 }, 0, "Name\t12.5\tCal", "Name                 12.5   Cal\n" },
        LayoutCase { "stops are measured from the indent, not the margin", 4, { 6 }, 2, "ab\tc", "      ab    c\n" },
        LayoutCase { "past the last stop a tab is one blank", 0, { 4 }, 0, "abcd\tx\ty", "abcd x y\n" },
        LayoutCase { "UTF-8 characters take one column each", 0, {}, 0, "\xC2\xB5g\tx", "\xC2\xB5g       x\n" },
        LayoutCase { "a byte that is not UTF-8 takes one column", 0, {}, 0, "25\xB0\tx", "25\xB0      x\n" }),
    [](const testing::TestParamInfo<LayoutCase>& info) { return "Case" + std::to_string(info.index); });

TEST(PrinterString, PeakTableColumnsLineUpUnderTheirHeaders)
{
    // The report's own formats with the default stops: every header label
    // starts where its number field starts.
    CPrinterString printer;
    printer.SetLeftMargin(5);
    // Two tabs follow the name because the header text is shorter than the row's: the first
    // reaches column 27, the second 36. The row's number and name fill 28 columns, so its single
    // tab reaches 36 as well. From there the stops at 45, 54, 63 and 72 serve both lines.
    printer.PrintLine(5, " # Name                \t\tConc \tArea  \tHeight\tR.T.\tStatus \n");
    printer.PrintLine(
        5, "%2i %-25s\t %6.1f\t%7.3f\t%8.1f\t%7.1f\t%6s\n", 1, "Benzene", 12.34, 5.678, 45.6, 123.4, "ALARM");
    const std::string text = printer.GetPrintString();
    const std::string header = text.substr(0, text.find('\n'));
    const std::string row = text.substr(text.find('\n') + 1);
    // Each field is right-aligned in its width; its first column is the label's.
    EXPECT_EQ(header.find("Conc"), row.find("   12.3"));
    EXPECT_EQ(header.find("Area"), row.find("  5.678"));
    EXPECT_EQ(header.find("Height"), row.find("    45.6"));
    EXPECT_EQ(header.find("R.T."), row.find("  123.4"));
    EXPECT_EQ(header.find("Status"), row.find(" ALARM"));
}

TEST(PrinterString, BoldIsPlainAndUnderlineAddsARuleUnderTheWholeText)
{
    CPrinterString printer;
    printer.SetLeftMargin(2);
    printer.PrintBoldLine(0, "RESULTS:\n");
    // The rule is as wide as the text in columns, not bytes: "Date", a blank, the two-byte micro
    // sign and two blanks make 8 dashes. It takes the same margin and indent as the text.
    printer.PrintUnderLine(1, CString("Date \xC2\xB5  \n"));
    // Empty text still prints its indented line, but no rule.
    printer.PrintUnderLine(1, CString());
    printer.PrintBoldLine(0, "%s\n", "end");
    EXPECT_EQ(printer.GetPrintString(),
        "  RESULTS:\n"
        "   Date \xC2\xB5  \n"
        "   --------\n"
        "   \n"
        "  end\n");
}

TEST(PrinterString, TextFormsAreNeverFormats)
{
    CPrinterString printer;
    // Read as a format, this would ask for arguments that were never passed.
    printer.PrintLine(0, CString("Window%d 100%s %n"));
    printer.PrintBoldLine(0, CString("50%"));
    printer.PrintUnderLine(0, CString("%%"));
    EXPECT_EQ(printer.GetPrintString(), "Window%d 100%s %n\n50%\n%%\n--\n");
}

TEST(PrinterString, FormatIdFormsTakeTheirFormatFromTheStringTable)
{
    constexpr unsigned alarmLine = 61001;
    // The text brings 10 blanks of its own, so with an indent of 5 the first line starts with 15.
    // It has no line feed; the printer adds one.
    QuelRegisterString(alarmLine, "          *** The compound %s caused the ALARM *** ");
    CPrinterString printer;
    EXPECT_EQ(printer.PrintLine(5, alarmLine, "Benzene"), 1);
    EXPECT_EQ(printer.PrintBoldLine(0, alarmLine, "Toluene"), 1);
    EXPECT_EQ(printer.PrintUnderLine(0, 61002u), 0); // no such string: nothing printed
    // A typed variable, so that the call picks the format overload; a null format prints nothing
    // and returns 0.
    const char* noFormat = nullptr;
    EXPECT_EQ(printer.PrintLine(0, noFormat), 0);
    EXPECT_EQ(printer.GetPrintString(),
        "               *** The compound Benzene caused the ALARM *** \n"
        "          *** The compound Toluene caused the ALARM *** \n");
}

TEST(PrinterString, BlankLinesRoundUpToWholeLines)
{
    // Zero and negative counts add nothing, yet the call still returns 1.
    const std::pair<float, const char*> cases[]
        = { { 0.5f, "\n" }, { 1.0f, "\n" }, { 1.5f, "\n\n" }, { 2.0f, "\n\n" }, { 0.0f, "" }, { -3.0f, "" } };
    for (const auto& [lines, expected] : cases) {
        CPrinterString printer;
        EXPECT_EQ(printer.BlankLines(lines), 1);
        EXPECT_EQ(printer.GetPrintString(), expected) << lines;
    }
    CPrinterString printer;
    // Far beyond the range of int, where a plain conversion would be undefined, so the count has
    // to be limited first. Each blank line is one character, which makes the size equal the number
    // of lines.
    printer.BlankLines(1e30f);
    EXPECT_EQ(printer.GetPrintString().size(), size_t(CLinePrinter::MaxBlankLines));
}

TEST(PrinterString, TabStopsAreKeptSortedAndUnique)
{
    CPrinterString printer;
    // Out of order and with 21 twice, to show both the sorting and the dropped duplicate.
    int stops[] = { 38, 21, 28, 21 };
    EXPECT_EQ(printer.AddTabs(stops, 4), 1);
    EXPECT_EQ(printer.GetTabs(), (std::vector<int> { 21, 28, 38 }));
    // A stop has to be above 0, and a null array is refused whatever its count; neither call
    // changes the list.
    EXPECT_EQ(printer.AddTab(0), 0);
    EXPECT_EQ(printer.AddTabs(nullptr, 2), 0);
    EXPECT_EQ(printer.RemoveTab(28), 1);
    // The stop is already gone, so the second removal returns 0.
    EXPECT_EQ(printer.RemoveTab(28), 0);
    EXPECT_EQ(printer.GetTabs(), (std::vector<int> { 21, 38 }));
    printer.RemoveAllTabs();
    EXPECT_TRUE(printer.GetTabs().empty());
}

TEST(Printer, BasePrintsNothingAndReportsZero)
{
    CPrinter base;
    CString text("x");
    // The unsigned argument selects the form that takes a string id.
    EXPECT_EQ(base.PrintLine(0, 1u), 0);
    EXPECT_EQ(base.PrintLine(0, "x %d", 1), 0);
    EXPECT_EQ(base.PrintLine(0, text), 0);
    EXPECT_EQ(base.PrintBoldLine(0, 1u), 0);
    EXPECT_EQ(base.PrintBoldLine(0, "x"), 0);
    EXPECT_EQ(base.PrintBoldLine(0, text), 0);
    EXPECT_EQ(base.PrintUnderLine(0, 1u), 0);
    EXPECT_EQ(base.PrintUnderLine(0, "x"), 0);
    EXPECT_EQ(base.PrintUnderLine(0, text), 0);
    EXPECT_EQ(base.BlankLines(1.0f), 0);

    // Through the base type a string printer's operations are the ones called.
    CPrinterString strings;
    CPrinter& printer = strings;
    EXPECT_EQ(printer.PrintLine(1, "%s", "a"), 1);
    EXPECT_EQ(printer.PrintUnderLine(0, text), 1);
    EXPECT_EQ(printer.BlankLines(0.5f), 1);
    // Indent 1 puts a blank before "a", the underlined "x" brings a rule of one dash, and half a
    // blank line rounds up to a whole one.
    EXPECT_EQ(strings.GetPrintString(), " a\nx\n-\n\n");
}

} // namespace
