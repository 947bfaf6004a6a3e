// The assay report as text.

#include "DocumentTestSupport.h"
#include "ScriptedUiServices.h"
#include "data/Printer.h"
#include "document/GravikDoc.h"
#include "print/PrinterString.h"

#include <gtest/gtest.h>

namespace {

// Prints the assay report into a string and searches it for whole lines, blanks included, so that
// a shifted table column fails the test. The document is filled through its selection, which
// printing must leave as it was. A printer that reports it is not printing must receive no text.
bool Has(const CString& text, const char* line)
{
    return text.find(line) != CString::npos;
}

TEST(AssayReport, PrintsDetectorsColumnsAndCompoundTables)
{
    ScriptedUiServices ui;
    CGravikDoc doc;
    doc.SetAssayName("C:\\ASSAYS\\BTEX.APP");
    doc.SetColumnName(1, "DB-5");
    doc.SetDetector(CGravikDoc::kDetectorPID);
    doc.SetColumn(1);
    CLibraryCompound benzene = MakeCompound("Benzene", 123.4f, 3.0f, kCalibrateClosest, 0.5f);
    benzene.SetAveraging(1);
    benzene.SetAveragingRuns(3);
    // One added point is enough for a curve, because the origin is printed as a point of its own.
    // Toluene gets none, so no curve may follow it.
    benzene.AddFitPoint(250.0f, 10.0f);
    doc.AddCompound(benzene);
    doc.AddCompound(MakeCompound("Toluene", 150.0f, 5.0f, kCalibrateLargest, 200.0f));
    // Moves the selection away from the filled table, to show later that printing leaves it on ECD
    // and column 2.
    doc.SetDetector(CGravikDoc::kDetectorECD);
    doc.SetColumn(2);

    EXPECT_EQ(doc.GetAssayReportTitle(), "ASSAY REPORT: C:\\ASSAYS\\BTEX.APP");
    // Counts calls of the progress callback; the test asks for at least one and leaves the exact
    // number open.
    int pumps = 0;
    CPrinterString printer;
    doc.PrintAssayReport(printer, [&] { ++pumps; });
    CString text = printer.GetPrintString();

    size_t ecd = text.find("DETECTOR: ECD\n");
    size_t pid = text.find("DETECTOR: PID\n");
    ASSERT_NE(ecd, CString::npos);
    ASSERT_NE(pid, CString::npos);
    // The ECD heading is printed first even though no ECD library has entries; empty columns are
    // left out, not empty detectors.
    EXPECT_LT(ecd, pid);
    // Only the PID B library has compounds, so only that column is printed.
    EXPECT_EQ(text.find("COLUMN A:"), CString::npos);
    size_t column = text.find("COLUMN B:  DB-5\n");
    ASSERT_NE(column, CString::npos);
    EXPECT_GT(column, pid);
    EXPECT_TRUE(Has(text, "METHOD:"));
    EXPECT_TRUE(Has(text, "INTEGRATION METHOD:"));
    EXPECT_TRUE(Has(text, "LIBRARY:"));
    // Each header starts where its values start.
    EXPECT_TRUE(Has(text, "Compound Name        R.T.(s)   Cal         Alarm      Window% Calibration method\n"))
        << text;
    // Benzene: 100 ppm calibration, 0.5 ppm alarm shown as 500 ppb, averaging.
    EXPECT_TRUE(Has(text, "Benzene               123.4     100 PPM     500 PPB      3    Closest, average 3 runs\n"))
        << text;
    // Alarm levels choose their own unit: 200 stays in PPM while 0.5 above becomes 500 PPB.
    EXPECT_TRUE(Has(text, "Toluene               150.0     100 PPM     200 PPM      5    Largest, no averaging\n"))
        << text;
    EXPECT_TRUE(Has(text, "Curve fit:           Linear\n")) << text;
    EXPECT_TRUE(Has(text, "  Area(mVs)          Conc\n"));
    EXPECT_TRUE(Has(text, "0.0000                 0.00 PPB\n")) << text; // the origin
    EXPECT_TRUE(Has(text, " 250.0                10.00 PPM\n")) << text;
    // Searching from the first "Toluene" onwards leaves out Benzene's curve, which is printed
    // directly below its own line.
    EXPECT_EQ(text.find("Curve fit:", text.find("Toluene")), CString::npos); // one point: no curve
    EXPECT_GT(pumps, 0);
    EXPECT_EQ(doc.GetDetector(), CGravikDoc::kDetectorECD);
    EXPECT_EQ(doc.GetColumn(), 2);
    EXPECT_EQ(ui.busyDepth, 0);
}

TEST(AssayReport, NothingWhenThePrinterIsNotPrinting)
{
    class NotPrinting : public CPrinterString
    {
    public:
        // Stands for a print job that is not running; the report must check this before it writes
        // its first line.
        int IsPrinting() const override { return 0; }
    };
    CGravikDoc doc;
    doc.SetColumn(2);
    NotPrinting printer;
    doc.PrintAssayReport(printer);
    EXPECT_TRUE(printer.GetPrintString().empty());
    // The selection stays unchanged on this early way out as well.
    EXPECT_EQ(doc.GetColumn(), 2);
}

} // namespace
