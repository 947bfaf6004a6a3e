// The assay's optional quality-control block: absent unless limits are set,
// read back exactly, skipped harmlessly when damaged, never sent.

#include "DocumentTestSupport.h"
#include "document/Assay.h"
#include "document/AssayQcCompounds.h"
#include "print/PrinterString.h"
#include "quelio/ArchiveString.h"

#include <gtest/gtest.h>

namespace {

// Checks how CAssay carries quality-control limits through its text record and into the evaluation
// list and the printed report. MakeAssay and SomeLimits supply a small assay and matching limits;
// Text writes the record that ArchiveIn then reads, sometimes after the test has altered it. The
// limits refer to a compound by detector, column and name, so those must agree between the two
// helpers.
CAssay MakeAssay()
{
    CAssay assay;
    CLibraryCompound toluene = MakeCompound("Toluene", 158.0f);
    toluene.StoreFitPoint(500, 50);
    assay.AddCompound(CAssay::kDetectorPID, 0, toluene);
    assay.AddCompound(CAssay::kDetectorPID, 1, MakeCompound("Toluene", 190.0f));
    return assay;
}

CString Text(CAssay& assay)
{
    CArchiveString out;
    assay.ArchiveOut(out);
    return out.GetString();
}

CQcLimits SomeLimits()
{
    CQcLimits limits;
    limits.checkDiffMax = 30;
    limits.confirmWindow = 45;
    // Edit returns a reference into limits, so the assignments below land there directly. This
    // entry gets no reporting limit and the one for column 1 gets nothing else, which leaves both
    // a derived and a typed value for the evaluation test.
    CQcCompoundLimits& t = limits.Edit(CAssay::kDetectorPID, 0, "Toluene");
    t.nominal = 80;
    t.mdl = 0.25f;
    t.replicates = { 1.0f, 1.1f, 0.9f, 1.05f, 0.95f, 1.08f, 0.92f };
    limits.Edit(CAssay::kDetectorPID, 1, "Toluene").reportingLimit = 2;
    return limits;
}

TEST(AssayQcBlock, WrittenOnlyWithLimitsAndReadBack)
{
    CAssay plain = MakeAssay();
    CString without = Text(plain);
    EXPECT_EQ(without.find("Quality Control"), CString::npos);

    CAssay limited = MakeAssay();
    int id = limited.GetAssayID();
    limited.SetQcLimits(SomeLimits());
    EXPECT_EQ(limited.IsModified(), 1);
    EXPECT_EQ(limited.GetAssayID(), id); // limits are not a library change
    CString with = Text(limited);
    size_t block = with.find("[Quality Control]");
    ASSERT_NE(block, CString::npos);
    EXPECT_LT(block, with.find("[Sample Chromatograms (Embedded)]"));
    // Apart from the block the record is the same.
    size_t end = with.find("\r\n[", block + 1);
    // Cuts the block out of the text. end is the line break before the next header, and adding 2
    // skips it, so that header moves to exactly where the removed block began.
    EXPECT_EQ(CString(with.substr(0, block) + with.substr(end + 2)), without);

    CAssay read;
    CArchiveString in(with);
    read.ArchiveIn(in);
    EXPECT_EQ(read.GetQcLimits(), SomeLimits());
    EXPECT_EQ(read.GetLibrary(CAssay::kDetectorPID, 0).size(), 1u);

    // Reading an assay without the block drops the limits held before.
    CArchiveString plainIn(without);
    // Uses the assay that already holds limits, because an empty one could not show that they are
    // dropped.
    read.ArchiveIn(plainIn);
    EXPECT_FALSE(read.GetQcLimits().IsSet());
}

TEST(AssayQcBlock, DamagedBlockIsReadAsFarAsItGoes)
{
    CAssay assay = MakeAssay();
    CString text = Text(assay);
    // The damaged block is spliced in where an undamaged one would be written, ahead of the
    // embedded samples.
    size_t at = text.find("[Sample Chromatograms (Embedded)]");
    CString damaged = CString(text.substr(0, at))
        + "[Quality Control]\r\n"
          "\"Limits\" 0.99 \"x\"\r\n" // cut short: the rest keep their defaults
          "\"Future\" 1 2 3\r\n" // unknown line
          "\"Compound\" \"FID\" \"A\" \"Toluene\" 1 2 3 0\r\n" // unknown detector
          "\"Compound\" \"PID\" \"A\" \"Toluene\" 0 0 0.3 99999 1 2\r\n" // count larger than the line
          "\"Compound\" \"PID\" \"A\" \"Toluene\" 5 5 5 0\r\n" // the same compound again: the first stays
        + CString(text.substr(at));
    CAssay read;
    CArchiveString in(damaged);
    read.ArchiveIn(in);
    const CQcLimits& limits = read.GetQcLimits();
    EXPECT_FLOAT_EQ(limits.r2Min, 0.99f);
    // Reading the Limits line stopped at "x", after 0.99 had been stored, so this limit still has
    // its default of 20.
    EXPECT_FLOAT_EQ(limits.checkDiffMax, 20.0f);
    // Of the three Compound lines one is kept: the FID line has an unknown detector and the last
    // repeats a compound already read.
    ASSERT_EQ(limits.compounds.size(), 1u);
    EXPECT_FLOAT_EQ(limits.compounds[0].mdl, 0.3f);
    // The line announces 99999 replicates but holds two, and those two are taken.
    EXPECT_EQ(limits.compounds[0].replicates, (std::vector<float> { 1, 2 }));
    // The blocks after it are still read.
    EXPECT_EQ(read.GetLibrary(CAssay::kDetectorPID, 1).size(), 1u);
}

TEST(AssayQcBlock, CompoundsForTheEvaluation)
{
    CAssay assay = MakeAssay();
    assay.SetQcLimits(SomeLimits());
    std::vector<CQcCompound> list = QcCompoundsOf(assay);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].column, 0);
    EXPECT_FLOAT_EQ(list[0].nominal, 80.0f); // typed
    EXPECT_FLOAT_EQ(list[0].mdl, 0.25f);
    // No reporting limit was typed for this column, so it follows from the detection limit: 3 x
    // 0.25 = 0.75.
    EXPECT_FLOAT_EQ(list[0].reportingLimit, 0.75f); // 3 x MDL
    // The list points at the assay's own library entry and not at a copy, so it must not be used
    // after that library changes or the assay is gone.
    EXPECT_EQ(list[0].curve, &assay.GetLibrary(CAssay::kDetectorPID, 0)[0]);
    // Nothing was typed as nominal value for column 1, so the concentration of the compound itself
    // is used.
    EXPECT_FLOAT_EQ(list[1].nominal, 100.0f); // the calibration concentration
    EXPECT_FLOAT_EQ(list[1].reportingLimit, 2.0f); // typed
    EXPECT_FLOAT_EQ(list[1].mdl, 0.0f);
}

TEST(AssayQcBlock, ReportShowsCalibrationStatisticsOnlyWithLimits)
{
    CAssay assay;
    CLibraryCompound bent = MakeCompound("Toluene", 158.0f);
    // Area divided by concentration is 10, 10.4 and 10 for the three points. Their mean is 10.13
    // and their sample standard deviation 0.231, which gives the 2.28 % expected in the last line.
    bent.SetFitType(FitQuadratic);
    bent.StoreFitPoint(100, 10);
    bent.StoreFitPoint(520, 50);
    bent.StoreFitPoint(1000, 100);
    assay.AddCompound(CAssay::kDetectorPID, 0, bent);
    CPrinterString plain;
    assay.PrintAssayReport(plain);
    // Printed before limits are set, to show that calibration statistics stay out of the plain
    // report.
    EXPECT_EQ(plain.GetPrintString().find("r^2"), CString::npos);

    CQcLimits limits;
    // Chosen between the two deviations checked below: 1.03 % passes and 2.68 % is marked as
    // outside.
    limits.pointErrorMax = 2.5f; // the 50 ppm level is 2.68 % off (expected_statistics.py)
    assay.SetQcLimits(limits);
    CPrinterString printer;
    assay.PrintAssayReport(printer);
    const CString text = printer.GetPrintString();
    EXPECT_NE(text.find("10.00 PPM  -1.03 %\n"), CString::npos) << text;
    EXPECT_NE(text.find("50.00 PPM  +2.68 %  OUTSIDE\n"), CString::npos) << text;
    EXPECT_NE(text.find("r^2 0.9990  r 0.9995  RF mean 10.13  RF %RSD 2.28 %: FAIL\n"), CString::npos) << text;
}

} // namespace
