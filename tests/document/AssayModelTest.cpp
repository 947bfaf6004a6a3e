// The assay tables of the document: library order, names, the assay ID and
// modified-flag rules, reference libraries, selections and methods.

#include "DocumentTestSupport.h"
#include "ScriptedUiServices.h"
#include "document/GravikDoc.h"

#include <gtest/gtest.h>

namespace {

// Exercises the tables held in memory by CGravikDoc, without files. Adding, changing or deleting a
// library entry raises the assay ID, while edits to reference libraries and methods set the
// modified flag but leave the ID alone. Editing calls act on the selected detector and column; the
// tests move that selection and then read the tables directly by detector and column. Names
// reduces a list to its names, so one comparison checks both content and order.
std::vector<CString> Names(const std::vector<CLibraryCompound>& list)
{
    std::vector<CString> names;
    for (const CLibraryCompound& c : list)
        names.push_back(c.GetName());
    return names;
}

} // namespace

class AssayModel : public ::testing::Test
{
protected:
    // Declared before doc, so it is constructed first and destroyed last and is there for the
    // document's whole life.
    ScriptedUiServices ui;
    CGravikDoc doc;
};

TEST_F(AssayModel, NewDocument)
{
    // Later tests rely on these defaults: they add entries without selecting anything and read
    // them back from GetLibrary(1, 0).
    EXPECT_EQ(doc.GetDetector(), CGravikDoc::kDetectorPID);
    EXPECT_EQ(doc.GetColumn(), 0);
    EXPECT_EQ(doc.GetECDSupport(), 1);
    EXPECT_EQ(doc.GetAssayID(), 0);
    EXPECT_EQ(doc.IsModified(), 0);
    EXPECT_EQ(doc.GetWizardWindow(), 1.0f);
    EXPECT_EQ(doc.GetRefLibWindow(), 20.0f);
}

TEST_F(AssayModel, LibraryIsSortedByRetentionTimeNewestFirstAmongEqualTimes)
{
    ASSERT_EQ(doc.AddCompound(MakeCompound("Thirty", 30)), 1);
    ASSERT_EQ(doc.AddCompound(MakeCompound("Ten", 10)), 1);
    ASSERT_EQ(doc.AddCompound(MakeCompound("Twenty", 20)), 1);
    // With Ten, Twenty and Thirty in the list, the second entry at time 20 goes to index 1, before
    // the equal one and not after it.
    ASSERT_EQ(doc.AddCompound(MakeCompound("Twenty again", 20)), 1);
    EXPECT_EQ(Names(doc.GetLibrary(1, 0)), (std::vector<CString> { "Ten", "Twenty again", "Twenty", "Thirty" }));
    EXPECT_EQ(doc.GetAssayID(), 4);
    EXPECT_EQ(doc.IsModified(), 1);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(AssayModel, NamesCompareCaseSensitively)
{
    ASSERT_EQ(doc.AddCompound(MakeCompound("Benzene", 10)), 1);
    EXPECT_EQ(doc.AddCompound(MakeCompound("BENZENE", 11)), 1);
    EXPECT_EQ(doc.FindCompound("benzene"), -1);
    // Time 11 sorts behind 10, hence index 1.
    EXPECT_EQ(doc.FindCompound("BENZENE"), 1);

    // The name alone decides: a different time does not make the entry new. The refused call
    // returns 0 and leaves the ID at 2.
    EXPECT_EQ(doc.AddCompound(MakeCompound("Benzene", 50)), 0);
    EXPECT_EQ(doc.GetCompoundCount(), 2);
    EXPECT_EQ(doc.GetAssayID(), 2);
    EXPECT_EQ(ui.Texts(), std::vector<CString> { "Error! Compound already in library." });
}

TEST_F(AssayModel, UpdateCompoundReplacesOnlyWhatDiffers)
{
    doc.AddCompound(MakeCompound("Benzene", 10));
    doc.AddCompound(MakeCompound("Toluene", 20));
    // The two additions have set the flag, so it is cleared to make the effect of UpdateCompound
    // visible.
    doc.SetModified(0);
    int id = doc.GetAssayID();

    // Storing an entry equal to the present one must count as no change.
    doc.UpdateCompound(0, doc.GetCompound(0));
    EXPECT_EQ(doc.GetAssayID(), id);
    EXPECT_EQ(doc.IsModified(), 0);

    // A copy, because GetCompound returns a reference to a shared working compound that the next
    // lookup overwrites.
    CLibraryCompound changed = doc.GetCompound("Benzene");
    changed.SetAlarmLevel(5.0f);
    changed.SetRetentionTime(30.0f); // re-sorted
    doc.UpdateCompound(0, changed);
    // Two fields changed and the entry moved, yet the ID rises by one: a replacement is not
    // counted as a deletion plus an addition.
    EXPECT_EQ(doc.GetAssayID(), id + 1);
    EXPECT_EQ(doc.IsModified(), 1);
    EXPECT_EQ(Names(doc.GetLibrary(1, 0)), (std::vector<CString> { "Toluene", "Benzene" }));
    EXPECT_EQ(doc.GetCompound("Benzene").GetAlarmLevel(), 5.0f);

    // Outside the list: nothing.
    doc.UpdateCompound(2, changed);
    EXPECT_EQ(doc.GetAssayID(), id + 1);
}

TEST_F(AssayModel, UpdateCompoundToTheNameOfAnotherEntryKeepsBoth)
{
    doc.AddCompound(MakeCompound("Benzene", 10));
    doc.AddCompound(MakeCompound("Toluene", 20));
    int id = doc.GetAssayID();
    // The name clash has to be found before the old entry is removed; otherwise Benzene would be
    // lost when Toluene is refused.
    doc.UpdateCompound(0, MakeCompound("Toluene", 12));
    EXPECT_EQ(Names(doc.GetLibrary(1, 0)), (std::vector<CString> { "Benzene", "Toluene" }));
    EXPECT_EQ(doc.GetAssayID(), id);
    EXPECT_EQ(ui.Texts(), std::vector<CString> { "Error! Compound already in library." });
}

TEST_F(AssayModel, DeleteCompound)
{
    doc.AddCompound(MakeCompound("Benzene", 10));
    doc.AddCompound(MakeCompound("Toluene", 20));
    int id = doc.GetAssayID();
    // Neither an index past the end nor a name in the wrong case deletes anything, and the ID
    // stays.
    EXPECT_EQ(doc.DeleteCompound(5), 0);
    EXPECT_EQ(doc.DeleteCompound("toluene"), 0);
    EXPECT_EQ(doc.GetAssayID(), id);
    EXPECT_EQ(doc.DeleteCompound("Toluene"), 1);
    // With Toluene gone, index 0 is Benzene, the last entry. The two successful deletions account
    // for the ID rising by 2.
    EXPECT_EQ(doc.DeleteCompound(0), 1);
    EXPECT_EQ(doc.GetCompoundCount(), 0);
    EXPECT_EQ(doc.GetAssayID(), id + 2);
}

TEST_F(AssayModel, WorkingCompoundOutsideTheListOnlyLosesItsName)
{
    doc.AddCompound(MakeCompound("Benzene", 42));
    // Loads Benzene into the working compound, so that the failed lookup below has an older time
    // to leave behind.
    EXPECT_EQ(doc.GetCompound(0).GetRetentionTime(), 42.0f);
    // Index 7 does not exist, so the name is emptied and the time of 42 stays. Callers have to
    // test the name, not the other fields, to see whether a lookup succeeded.
    CLibraryCompound& w = doc.GetCompound(7);
    EXPECT_EQ(w.GetName(), "");
    EXPECT_EQ(w.GetRetentionTime(), 42.0f);
    // A failed lookup by name gives back the same object as one by index.
    EXPECT_EQ(&doc.GetCompound("Nothing"), &w);
    EXPECT_EQ(doc.GetRefCompound(0).GetName(), "");
}

TEST_F(AssayModel, ReferenceLibraries)
{
    doc.AddRefCompound(MakeCompound("Zeta", 50));
    doc.AddRefCompound(MakeCompound("Alpha", 10));
    EXPECT_EQ(doc.AddRefCompound(MakeCompound("Alpha", 11)), 0);
    EXPECT_EQ(Names(doc.GetRefLibrary(1, 0)), (std::vector<CString> { "Zeta", "Alpha" })); // order added
    EXPECT_EQ(doc.GetAssayID(), 0);
    EXPECT_EQ(doc.IsModified(), 1);

    doc.SetModified(0);
    // Column 2 has no reference entries, which makes the next call a clear of an empty list.
    doc.SetColumn(2);
    doc.ClearRefLibrary(); // empty already: still modified
    EXPECT_EQ(doc.IsModified(), 1);
    doc.SetColumn(0);
    doc.ClearRefLibrary();
    EXPECT_EQ(doc.GetRefCompoundCount(), 0);
}

TEST_F(AssayModel, CopyLibToRefLibAddsWhatIsMissingOnce)
{
    doc.AddCompound(MakeCompound("Benzene", 10));
    doc.AddCompound(MakeCompound("Toluene", 20));
    // Same name as the library entry but time 99 instead of 20, to show that copying does not
    // overwrite what is there.
    CLibraryCompound old = MakeCompound("Toluene", 99);
    doc.AddRefCompound(old);
    // A second table is filled under another selection because the copy has to cover the tables of
    // both detectors, not just the selected one.
    doc.SetDetector(0);
    doc.SetColumn(2);
    doc.AddCompound(MakeCompound("Lindane", 300));
    int id = doc.GetAssayID();

    doc.CopyLibToRefLib();
    // Toluene was there before; Benzene is added behind it, without sorting.
    EXPECT_EQ(Names(doc.GetRefLibrary(1, 0)), (std::vector<CString> { "Toluene", "Benzene" }));
    EXPECT_EQ(doc.GetRefLibrary(1, 0)[0].GetRetentionTime(), 99.0f); // left as it was
    EXPECT_EQ(Names(doc.GetRefLibrary(0, 2)), std::vector<CString> { "Lindane" });
    EXPECT_EQ(doc.GetDetector(), 0);
    EXPECT_EQ(doc.GetColumn(), 2);

    // A repeated copy finds the names present and passes over them without a message.
    doc.CopyLibToRefLib();
    EXPECT_EQ(doc.GetRefLibrary(1, 0).size(), 2u);
    EXPECT_EQ(doc.GetRefLibrary(0, 2).size(), 1u);
    EXPECT_EQ(doc.GetAssayID(), id);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(AssayModel, SelectionsOutOfRangeAreIgnored)
{
    // The setters return the previous selection, also when the new value is refused: SetColumn(3)
    // gives 2 and column 2 stays.
    EXPECT_EQ(doc.SetColumn(2), 0);
    EXPECT_EQ(doc.SetColumn(3), 2);
    EXPECT_EQ(doc.GetColumn(), 2);
    EXPECT_EQ(doc.SetColumn(-1), 2);
    EXPECT_EQ(doc.SetDetector(0), 1);
    EXPECT_EQ(doc.SetDetector(2), 0);
    EXPECT_EQ(doc.GetDetector(), 0);
    // The two parts are checked separately: detector 5 is ignored while column 1 is taken.
    doc.RestoreSelection({ 5, 1 });
    EXPECT_EQ(doc.GetDetector(), 0);
    EXPECT_EQ(doc.GetColumn(), 1);
}

TEST_F(AssayModel, LibrariesAreKeptPerDetectorAndColumn)
{
    for (int det = 0; det < 2; ++det)
        for (int col = 0; col < 3; ++col) {
            doc.SetDetector(det);
            doc.SetColumn(col);
            // The name carries its table, so "C12" is detector 1, column 2. Equal times rule out
            // sorting as a cause of differences.
            doc.AddCompound(MakeCompound(QuelFormat("C%d%d", det, col), 10));
        }
    EXPECT_EQ(Names(doc.GetLibrary(0, 1)), std::vector<CString> { "C01" });
    EXPECT_EQ(Names(doc.GetLibrary(1, 2)), std::vector<CString> { "C12" });
    doc.SetDetector(1);
    doc.SetColumn(0);
    EXPECT_EQ(doc.FindCompound("C00"), -1);
    EXPECT_EQ(doc.FindCompound("C10"), 0);
}

TEST_F(AssayModel, MethodsSetTheModifiedFlagOnlyWhenTheyChange)
{
    doc.SetColumn(1);
    // A default method equals the one already stored, so nothing changes and the flag stays clear.
    doc.SetMethod(CMethod());
    doc.SetIntMethod(CIntMethod());
    EXPECT_EQ(doc.IsModified(), 0);

    CMethod method;
    method.SetAnalysisTime(300.0f);
    doc.SetMethod(method);
    EXPECT_EQ(doc.IsModified(), 1);
    EXPECT_EQ(doc.GetMethod(1).GetAnalysisTime(), 300.0f);
    // The other column keeps the default analysis time of 60.
    EXPECT_EQ(doc.GetMethod(0).GetAnalysisTime(), 60.0f);

    doc.SetModified(0);
    doc.SetDetector(0);
    CIntMethod intMethod;
    intMethod.SetMinArea(5.0f);
    doc.SetIntMethod(intMethod);
    EXPECT_EQ(doc.IsModified(), 1);
    EXPECT_EQ(doc.GetIntMethod(0, 1).GetMinArea(), 5.0f);
    // Same column, other detector: the integration method there is untouched.
    EXPECT_EQ(doc.GetIntMethod(1, 1).GetMinArea(), 0.0f);
    EXPECT_EQ(doc.GetAssayID(), 0);
}

TEST_F(AssayModel, AssayFileTitleAcceptsBothSeparators)
{
    doc.SetAssayName("C:\\DATA\\BTEX.APP");
    EXPECT_EQ(doc.GetAssayFileTitle(), "BTEX.APP");
    doc.SetAssayName("/home/field/assays/VOC.APP");
    EXPECT_EQ(doc.GetAssayFileTitle(), "VOC.APP");
    // Without a separator the whole name is the title.
    doc.SetAssayName("PLAIN.APP");
    EXPECT_EQ(doc.GetAssayFileTitle(), "PLAIN.APP");
}

TEST_F(AssayModel, SampleFileNameFollowsTheDetector)
{
    doc.SetSampleFileName(0, "S1.ECD");
    doc.SetSampleFileName(1, "S1.PID");
    // The call without an argument uses the selected detector, at first PID (1).
    EXPECT_EQ(doc.GetSampleFileName(), "S1.PID");
    doc.SetDetector(0);
    EXPECT_EQ(doc.GetSampleFileName(), "S1.ECD");
}
