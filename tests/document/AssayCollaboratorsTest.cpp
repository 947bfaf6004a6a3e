// The document's collaborators used on their own, without a document or UI
// services: the assay's library rules and record reading, calibration from a
// sample and the compound of an instrument record.

#include "DocumentTestSupport.h"
#include "ScriptedUiServices.h"
#include "document/Assay.h"
#include "document/PeakIdentifier.h"
#include "link/protocol/AssayRecords.h"
#include "quelio/ArchiveString.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include <tuple>

TEST(AssayOnItsOwn, LibraryRulesReportInsteadOfAsking)
{
    ScriptedUiServices ui; // records anything shown: nothing may be
    CAssay assay;
    const int d = CAssay::kDetectorECD;
    ASSERT_EQ(assay.AddCompound(d, 2, MakeCompound("Lindane", 30)), 1);
    ASSERT_EQ(assay.AddCompound(d, 2, MakeCompound("Aldrin", 20)), 1);
    EXPECT_EQ(assay.AddCompound(d, 2, MakeCompound("Aldrin", 40)), 0);
    EXPECT_EQ(assay.GetAssayID(), 2);
    EXPECT_EQ(assay.GetLibrary(d, 2)[0].GetName(), "Aldrin");
    // Other tables are untouched.
    EXPECT_TRUE(assay.GetLibrary(CAssay::kDetectorPID, 2).empty());

    EXPECT_EQ(assay.UpdateCompound(d, 2, 0, MakeCompound("Lindane", 25)), 0); // name of the other entry
    EXPECT_EQ(assay.UpdateCompound(d, 2, 5, MakeCompound("Endrin", 25)), -1);
    EXPECT_EQ(assay.UpdateCompound(d, 2, 0, assay.GetLibrary(d, 2)[0]), 1);
    EXPECT_EQ(assay.GetAssayID(), 2);
    EXPECT_EQ(assay.UpdateCompound(d, 2, 0, MakeCompound("Endrin", 35)), 1);
    EXPECT_EQ(assay.GetLibrary(d, 2)[1].GetName(), "Endrin"); // re-sorted
    EXPECT_EQ(assay.GetLargestLibrarySize(), 2);

    assay.CopyLibToRefLib();
    EXPECT_EQ(assay.GetRefLibrary(d, 2).size(), 2u);
    EXPECT_EQ(assay.AddRefCompound(d, 2, MakeCompound("Endrin", 1)), 0);
    EXPECT_TRUE(ui.messages.empty());
}

TEST(AssayOnItsOwn, ReadingReportsEachDroppedDuplicateWhereItIsRead)
{
    CArchiveString out;
    // Written by hand: an assay cannot hold a duplicate itself.
    out.WriteBlockName("Library - PID A");
    out << "ColumnName" << CString("A") << "\r\n";
    out << "CompoundCount" << 3 << "\r\n";
    MakeCompound("Benzene", 10).ArchiveOut(out);
    MakeCompound("Benzene", 20).ArchiveOut(out);
    MakeCompound("Toluene", 30).ArchiveOut(out);
    out.WriteBlockName("RefLibrary - PID A");
    out << "CompoundCount" << 2 << "\r\n";
    MakeCompound("Xylene", 10).ArchiveOut(out);
    MakeCompound("Xylene", 10).ArchiveOut(out);

    CArchiveString in(out.GetString());
    CAssay assay;
    int reported = 0;
    EXPECT_EQ(assay.ArchiveIn(in, [&reported] { ++reported; }), 2);
    EXPECT_EQ(reported, 2);
    EXPECT_EQ(assay.GetLibrary(CAssay::kDetectorPID, 0).size(), 2u);
    EXPECT_EQ(assay.GetRefLibrary(CAssay::kDetectorPID, 0).size(), 1u);
    EXPECT_EQ(assay.IsModified(), 0);
}

TEST(AssayOnItsOwn, ReadingPlacesEachCompoundAsAddCompoundDoes)
{
    // Written by hand out of order, with equal and missing (NaN) times and a
    // second block of the same name, which starts the library again.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<const char*, float>> written = { { "C", 30 }, { "N1", nan }, { "A", 10 }, { "D", 40 },
        { "B", 30 }, { "E", 20 }, { "N2", nan }, { "F", 50 } };
    CArchiveString out;
    out.WriteBlockName("Library - PID A");
    out << "ColumnName" << CString("A") << "\r\n";
    out << "CompoundCount" << 1 << "\r\n";
    MakeCompound("Gone", 5).ArchiveOut(out);
    out.WriteBlockName("Library - PID A");
    out << "ColumnName" << CString("A") << "\r\n";
    out << "CompoundCount" << static_cast<int>(written.size()) << "\r\n";
    CAssay expected;
    for (const auto& [name, rt] : written) {
        MakeCompound(name, rt).ArchiveOut(out);
        expected.AddCompound(CAssay::kDetectorPID, 0, MakeCompound(name, rt));
    }

    CArchiveString in(out.GetString());
    CAssay assay;
    EXPECT_EQ(assay.ArchiveIn(in, {}), 0);
    std::vector<CString> names, expectedNames;
    for (const CLibraryCompound& c : assay.GetLibrary(CAssay::kDetectorPID, 0))
        names.push_back(c.GetName());
    for (const CLibraryCompound& c : expected.GetLibrary(CAssay::kDetectorPID, 0))
        expectedNames.push_back(c.GetName());
    EXPECT_EQ(names, expectedNames);
}

TEST(PeakIdentifierCalibration, CalibratesTheCalibrationCompoundsFromTheirPeaks)
{
    std::vector<CLibraryCompound> library;
    library.push_back(MakeCompound("Benzene", 20)); // no curve yet: the point is added
    CLibraryCompound toluene = MakeCompound("Toluene", 40);
    toluene.AddFitPoint(500.0f, 100.0f); // the calibration standard (100 ppm) gave 500 mV.s
    toluene.RecalcFit();
    library.push_back(toluene);
    CLibraryCompound reference = MakeCompound("Xylene", 60);
    reference.SetCalCompound(0);
    library.push_back(reference);
    library.push_back(MakeCompound("Styrene", 80)); // no peak of that name

    CChromatogram sample;
    for (auto [name, rt, area] : { std::tuple { "Benzene", 20.5f, 250.0f }, std::tuple { "Toluene", 40.0f, 400.0f },
             std::tuple { "Xylene", 60.0f, 90.0f } }) {
        CPeak p = MakePeak(rt, area);
        p.SetName(name);
        sample.AddPeak(p);
    }
    EXPECT_EQ(CPeakIdentifier::Calibrate(library, sample), 2);
    ASSERT_EQ(library[0].GetFitCount(), 2);
    EXPECT_FLOAT_EQ(library[0].GetConcentration(250.0f, 1), 100.0f);
    EXPECT_FLOAT_EQ(library[0].GetRetentionTime(), 20.5f);
    EXPECT_FLOAT_EQ(library[1].GetKFactor(), 500.0f / 400.0f);
    EXPECT_FLOAT_EQ(library[1].GetConcentration(400.0f, 1), 100.0f);
    EXPECT_EQ(library[2].GetFitCount(), 1); // not a calibration compound
    EXPECT_EQ(library[3].GetFitCount(), 1);

    // The calibrated library reads the sample's own peaks back at the standard.
    CChromatogram again;
    again.AddPeak(MakePeak(20.5f, 250.0f));
    again.AddPeak(MakePeak(40.0f, 400.0f));
    CPeakIdentifier(library).Identify(again);
    EXPECT_EQ(again.PeakAt(0)->GetName(), "Benzene");
    EXPECT_FLOAT_EQ(again.PeakAt(1)->GetConcentration(), 100.0f);
}

TEST(LibraryCompound, FromRecordGivesBackTheCompoundThatWasSent)
{
    CLibraryCompound c;
    c.SetFields("Ethylbenzene", 12.5f, 88.0f, 1, 1, 3, 20.0f, 4.5f, kCalibrateClosest, 1);
    c.AddFitPoint(100.0f, 10.0f);
    c.AddFitPoint(250.0f, 20.0f);
    c.SetKFactor(0.9f);
    c.RecalcFit();
    CLibraryCompound back = CLibraryCompound::FromRecord(c.ToRecord());
    EXPECT_EQ(back, c);

    // A record of the instrument's own making starts at its first real point.
    CCompoundRecord r;
    r.name = "Hexane";
    r.retentionTime = 21.5f;
    r.window = 4.0f;
    r.pointConc[0] = 5.0f;
    r.pointArea[0] = 100.0f;
    CLibraryCompound hexane = CLibraryCompound::FromRecord(r);
    EXPECT_EQ(hexane.GetFitCount(), 2);
    EXPECT_FLOAT_EQ(hexane.GetConcentration(200.0f, 1), 10.0f);
    EXPECT_EQ(hexane.GetCalCompound(), 0);
    EXPECT_EQ(hexane.GetCalibrateOn(), kCalibrateClosest);
}
