// Identification and quantitation of peaks with the current library.

#include "DocumentTestSupport.h"
#include "ScriptedUiServices.h"
#include "document/GravikDoc.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

// A chromatogram with "Unknown" peaks of (retention time, area).
CChromatogram WithPeaks(std::initializer_list<std::pair<float, float>> peaks)
{
    CChromatogram c;
    for (const auto& [rt, area] : peaks)
        c.AddPeak(MakePeak(rt, area));
    return c;
}

// Reads the name without a null check, so i must be the index of an existing peak.
CString NameOf(const CChromatogram& c, int i)
{
    return c.PeakAt(i)->GetName();
}

// A compound whose curve gives concentration = area / 10.
CLibraryCompound Calibrated(const CString& name, float rt, int mode = kCalibrateClosest, float alarm = 100.0f)
{
    CLibraryCompound c = MakeCompound(name, rt, 3.0f, mode, alarm);
    // With the origin this makes a straight line through (1000, 100): area 500 reads as 50.
    c.AddFitPoint(1000.0f, 100.0f);
    c.RecalcFit();
    return c;
}

} // namespace

class Identification : public ::testing::Test
{
protected:
    ScriptedUiServices ui;
    CGravikDoc doc;
};

TEST_F(Identification, EachPeakGoesToTheClosestCompound)
{
    doc.AddCompound(MakeCompound("X", 100.0f));
    doc.AddCompound(MakeCompound("Y", 104.0f));
    // 101 lies in both windows, 1 from X and 3 from Y; 103.5 is 0.5 from Y and already outside X,
    // whose window ends at 103.
    CChromatogram c = WithPeaks({ { 101.0f, 10.0f }, { 103.5f, 10.0f } });
    doc.Identify(c);
    EXPECT_EQ(NameOf(c, 0), "X");
    EXPECT_EQ(NameOf(c, 1), "Y");
}

TEST_F(Identification, EqualDistancesGoToTheEarlierLibraryPosition)
{
    doc.AddCompound(MakeCompound("Early", 100.0f));
    doc.AddCompound(MakeCompound("Late", 102.0f));
    // The peak is 1 away from both compounds and inside both windows, so the order of adding
    // decides.
    CChromatogram c = WithPeaks({ { 101.0f, 10.0f } });
    doc.Identify(c);
    EXPECT_EQ(NameOf(c, 0), "Early");
}

TEST_F(Identification, WindowBoundsAreExcluded)
{
    doc.AddCompound(MakeCompound("X", 100.0f, 5.0f));
    // 100 x (1 + 0.05) and 100 x (1 - 0.05) exactly, as the window test computes them.
    float high = 100.0f * (1.0f + 5.0f * 0.01f);
    float low = 100.0f * (1.0f - 5.0f * 0.01f);
    CChromatogram c = WithPeaks({ { high, 10.0f }, { low, 10.0f } });
    doc.Identify(c);
    EXPECT_EQ(NameOf(c, 0), "Unknown");
    EXPECT_EQ(NameOf(c, 1), "Unknown");
}

TEST_F(Identification, ACompoundIsMatchedOnceAndOnlyWithThePeakItWouldChoose)
{
    doc.AddCompound(MakeCompound("X", 100.0f));
    // The first peak's best candidate is X, but X would choose the second.
    CChromatogram c = WithPeaks({ { 98.0f, 10.0f }, { 100.5f, 10.0f }, { 101.0f, 10.0f } });
    // All three peaks lie in the window from 97 to 103, at distances 2, 0.5 and 1. X chooses the
    // second; the third finds X already used and stays unknown.
    doc.Identify(c);
    EXPECT_EQ(NameOf(c, 0), "Unknown");
    EXPECT_EQ(NameOf(c, 1), "X");
    EXPECT_EQ(NameOf(c, 2), "Unknown");
}

TEST_F(Identification, LargestModeTakesTheLargestUnknownPeakInTheWindow)
{
    doc.AddCompound(MakeCompound("Big", 100.0f, 3.0f, kCalibrateLargest));
    // Both peaks lie between 97 and 103. The first is nearer, but area 50 beats area 5 in this
    // mode.
    CChromatogram c = WithPeaks({ { 100.1f, 5.0f }, { 102.0f, 50.0f } });
    doc.Identify(c);
    EXPECT_EQ(NameOf(c, 0), "Unknown");
    EXPECT_EQ(NameOf(c, 1), "Big");
}

TEST_F(Identification, PeaksBelowTheMinimumAreaAreNeverIdentified)
{
    doc.AddCompound(MakeCompound("Closest", 100.0f));
    doc.AddCompound(MakeCompound("Largest", 200.0f, 3.0f, kCalibrateLargest));
    // An area equal to the minimum is large enough: 5.0 is taken at 201, while 4.9 is passed over
    // even at the exact retention time.
    CChromatogram c = WithPeaks({ { 100.0f, 4.9f }, { 200.0f, 4.9f }, { 201.0f, 5.0f } });
    c.SetMinArea(5.0f);
    doc.Identify(c);
    EXPECT_EQ(NameOf(c, 0), "Unknown");
    EXPECT_EQ(NameOf(c, 1), "Unknown");
    // Largest mode: the largest peak of the window, when big enough.
    EXPECT_EQ(NameOf(c, 2), "Largest");

    CChromatogram small = WithPeaks({ { 200.0f, 4.0f } });
    small.SetMinArea(5.0f);
    // Called directly, to show that the largest-peak pass applies the minimum itself.
    doc.IdentifyLargest(small);
    EXPECT_EQ(NameOf(small, 0), "Unknown");
}

TEST_F(Identification, IdentifiedPeaksAreLeftAloneByASecondRun)
{
    doc.AddCompound(MakeCompound("X", 100.0f));
    CChromatogram c = WithPeaks({ { 100.0f, 10.0f } });
    doc.Identify(c);
    doc.DeleteCompound("X");
    doc.AddCompound(MakeCompound("Z", 100.0f));
    // The peak is now named X, so this run skips it although X has left the library and Z would
    // fit exactly.
    doc.Identify(c);
    EXPECT_EQ(NameOf(c, 0), "X");
}

TEST_F(Identification, AnalysisKFactorReplacesTheCompoundsOwnBelowPosition25)
{
    for (int i = 0; i < 31; ++i) {
        // Positions 0 to 30 sit at times 100 to 700 in steps of 20, so the peak at 700 belongs to
        // position 30.
        CLibraryCompound k = Calibrated(QuelFormat("C%02d", i), 100.0f + 20.0f * static_cast<float>(i));
        k.SetKFactor(3.0f);
        doc.AddCompound(k);
    }
    CChromatogram c = WithPeaks({ { 100.0f, 100.0f }, { 700.0f, 100.0f } });
    // The curve turns area 100 into 10. Position 0 is scaled by the analysis factor, 10 x 2 = 20
    // instead of 30; position 30 keeps its own, 10 x 3 = 30.
    c.SetKFactor(0, 2.0f);
    doc.Identify(c);
    EXPECT_EQ(NameOf(c, 0), "C00");
    EXPECT_FLOAT_EQ(c.PeakAt(0)->GetConcentration(), 20.0f); // 2 x area, own k-factor ignored
    EXPECT_EQ(NameOf(c, 1), "C30");
    EXPECT_FLOAT_EQ(c.PeakAt(1)->GetConcentration(), 30.0f); // own k-factor

    // A k-factor of exactly 1.0 means "none": the compound's own applies.
    EXPECT_FLOAT_EQ(doc.GetPeakConcentration(c, 1, 100.0f), 30.0f);
}

TEST_F(Identification, AlarmOnlyAboveTheAlarmLevel)
{
    // Area 500 gives concentration 50 for both calibrated compounds. That equals the level 50
    // here, which raises no alarm, but exceeds the 49 of the next one. The two also use different
    // modes, so both ways of matching are covered.
    doc.AddCompound(Calibrated("AtLevel", 100.0f, kCalibrateClosest, 50.0f));
    doc.AddCompound(Calibrated("Above", 200.0f, kCalibrateLargest, 49.0f));
    doc.AddCompound(Calibrated("Empty", 300.0f, kCalibrateClosest, 0.5f));
    CChromatogram c = WithPeaks({ { 100.0f, 500.0f }, { 200.0f, 500.0f } });
    CPeak flagged = MakePeak(300.0f, 500.0f);
    // Presets status bits that identification has to wipe, not merely add to.
    flagged.SetStatus(CPeak::kCalibration | CPeak::kAlarm2);
    c.AddPeak(flagged);
    // Replaces the calibrated "Empty" with one that has no second point; its concentration is then
    // 0, below the level of 0.5.
    CLibraryCompound origin = MakeCompound("Empty", 300.0f, 3.0f, kCalibrateClosest, 0.5f);
    doc.UpdateCompound(doc.FindCompound("Empty"), origin); // curve with the origin only
    doc.Identify(c);
    EXPECT_FLOAT_EQ(c.PeakAt(0)->GetConcentration(), 50.0f);
    EXPECT_EQ(c.PeakAt(0)->GetStatus(), 0);
    EXPECT_EQ(c.PeakAt(1)->GetStatus(), CPeak::kAlarm);
    EXPECT_EQ(NameOf(c, 2), "Empty");
    EXPECT_EQ(c.PeakAt(2)->GetConcentration(), 0.0f);
    EXPECT_EQ(c.PeakAt(2)->GetStatus(), 0); // other bits cleared
}
