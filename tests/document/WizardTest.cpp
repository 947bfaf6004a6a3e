// The assay wizard: step 1, the co-elution test and the choices.

#include "DocumentTestSupport.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"
#include "document/AssayWizardDialogs.h"
#include "document/GravikDoc.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Runs the assay wizard without windows: a scripted dialog object records what the wizard asks and
// answers from a queue. The tests fill libraries with close retention times, queue choices, run
// the wizard and compare the times that are left. Each co-elution question offers two neighbouring
// compounds, and the choice decides which of them are removed. A cancel leads to the abort
// question, which the scripted ui answers from its own queue. Step 1 shows the assay's notes, so
// the co-elution steps count from 2.
class ScriptedWizardDialogs : public IAssayWizardDialogs
{
public:
    int ShowNotes(const CString& notes) override
    {
        shownNotes.push_back(notes);
        return continueStep1;
    }
    int AskCoElution(int step, const CString& first, const CString& second) override
    {
        steps.push_back({ step, first, second });
        // A question beyond the script counts as a cancel, so a test with too few choices ends up
        // at the abort question.
        if (choices.empty())
            return ChoiceCancel;
        int c = choices.front();
        choices.pop_front();
        return c;
    }

    struct Step
    {
        int step;
        CString first, second;
    };
    std::vector<CString> shownNotes;
    std::vector<Step> steps;
    std::deque<int> choices;
    int continueStep1 = 1;
};

const char* kAbortQuestion = "Aborting Assay Wizard now will leave co-elutions in the application. Are you sure you "
                             "want to abort now?";

class Wizard : public ::testing::Test
{
protected:
    // Names carry the column letter and a running number, so column 1 gets b0, b1 and so on. The
    // filled library stays selected.
    void Library(int detector, int column, std::vector<float> times)
    {
        doc.SetDetector(detector);
        doc.SetColumn(column);
        int n = 0;
        for (float t : times)
            doc.AddCompound(MakeCompound(QuelFormat("%c%d", 'a' + column, n++), t));
    }
    std::vector<float> Times(int detector, int column)
    {
        std::vector<float> t;
        for (const CLibraryCompound& c : doc.GetLibrary(detector, column))
            t.push_back(c.GetRetentionTime());
        return t;
    }

    ScriptedUiServices ui;
    ScriptedWizardDialogs dialogs;
    CGravikDoc doc;
};

TEST_F(Wizard, CoElutionBoundsAreExcluded)
{
    // Gaps of 0.9, 1.0 and -1.0: just the first is a co-elution, as a distance of exactly 1.0 on
    // either side is outside the window.
    Library(1, 0, { 100.0f, 100.9f });
    Library(1, 1, { 100.0f, 101.0f });
    Library(1, 2, { 100.0f, 99.0f });
    // Cleared after the libraries are filled, so that the modified flag and the ID checked below
    // show the wizard's work alone.
    doc.SetModified(0);
    int id = doc.GetAssayID();
    dialogs.choices = { IAssayWizardDialogs::ChoiceFirst };
    doc.RunWizard(dialogs);
    ASSERT_EQ(dialogs.steps.size(), 1u);
    EXPECT_EQ(dialogs.steps[0].step, 2);
    EXPECT_EQ(dialogs.steps[0].first, "a0");
    EXPECT_EQ(dialogs.steps[0].second, "a1");
    EXPECT_EQ(Times(1, 0), std::vector<float> { 100.0f });
    EXPECT_EQ(Times(1, 1).size(), 2u);
    EXPECT_EQ(Times(1, 2).size(), 2u);
    // Each removed compound raises the assay ID by one; here a1 was removed.
    EXPECT_EQ(doc.GetAssayID(), id + 1);
    EXPECT_EQ(doc.IsModified(), 1);
}

TEST_F(Wizard, ChoicesRemoveTheOtherCompounds)
{
    struct Case
    {
        std::deque<int> choices;
        std::vector<float> left;
        int steps;
        int idRise;
    };
    using D = IAssayWizardDialogs;
    const Case cases[] = {
        { { D::ChoiceFirst, D::ChoiceFirst }, { 100.0f }, 2, 2 }, // steps 2 and 3
        { { D::ChoiceNone }, { 100.8f }, 1, 2 }, // 100.8 alone, nothing to compare
        { { D::ChoiceSecond, D::ChoiceSecond }, { 100.8f }, 2, 2 }, // 100.5 then compared with 100.8
    };
    for (const Case& c : cases) {
        // A new document for each case, since the wizard removes compounds and raises the ID.
        ScriptedWizardDialogs d;
        CGravikDoc fresh;
        fresh.SetColumn(1);
        fresh.SetDetector(0);
        for (float t : { 100.0f, 100.5f, 100.8f })
            fresh.AddCompound(MakeCompound(QuelFormat("x%g", static_cast<double>(t)), t));
        // Selects PID while the co-elutions are in ECD, so the wizard has to change the selection
        // and put it back.
        fresh.SetDetector(1);
        int id = fresh.GetAssayID();
        d.choices = c.choices;
        fresh.RunWizard(d);
        std::vector<float> left;
        for (const CLibraryCompound& compound : fresh.GetLibrary(0, 1))
            left.push_back(compound.GetRetentionTime());
        EXPECT_EQ(left, c.left);
        ASSERT_EQ(static_cast<int>(d.steps.size()), c.steps);
        // Step 1 belongs to the notes, so the last of n questions carries the number n + 1.
        EXPECT_EQ(d.steps.back().step, c.steps + 1);
        EXPECT_EQ(fresh.GetAssayID(), id + c.idRise);
        EXPECT_EQ(fresh.GetDetector(), 1); // selection restored
        EXPECT_EQ(fresh.GetColumn(), 1);
    }
}

TEST_F(Wizard, CancelAsksAndAbortKeepsEarlierRemovals)
{
    Library(0, 0, { 50.0f, 50.1f }); // ECD first
    // C is filled before B, yet the wizard goes through the columns in order: B is asked about
    // first and C is not reached before the abort.
    Library(1, 2, { 100.0f, 100.5f });
    Library(1, 1, { 200.0f, 200.5f });
    // ECD A: first; PID B: cancel + No (asked again), then cancel + Yes.
    dialogs.choices
        = { IAssayWizardDialogs::ChoiceFirst, IAssayWizardDialogs::ChoiceCancel, IAssayWizardDialogs::ChoiceCancel };
    ui.answers = { IUiServices::IdNo, IUiServices::IdYes };
    doc.RunWizard(dialogs);
    ASSERT_EQ(dialogs.steps.size(), 3u);
    EXPECT_EQ(dialogs.steps[1].first, "b0");
    EXPECT_EQ(dialogs.steps[2].first, "b0");
    // The repeated question takes a new number: ECD A is step 2, B is step 3 and, asked again
    // after the No, step 4.
    EXPECT_EQ(dialogs.steps[2].step, 4);
    EXPECT_EQ(ui.Texts(), (std::vector<CString> { kAbortQuestion, kAbortQuestion }));
    // Aborting does not undo: the removal in ECD A stays, while the pair in PID B is left as it
    // was.
    EXPECT_EQ(Times(0, 0), std::vector<float> { 50.0f });
    EXPECT_EQ(Times(1, 1).size(), 2u);
    EXPECT_EQ(Times(1, 2).size(), 2u); // never reached
}

TEST_F(Wizard, StepOneShowsNotesAndCancelCanStillContinue)
{
    doc.SetNotes("Master assay\r\nresolve the xylenes");
    Library(1, 0, { 100.0f, 100.5f });

    dialogs.continueStep1 = 0;
    ui.answers = { IUiServices::IdYes };
    doc.StartWizard(dialogs);
    EXPECT_EQ(dialogs.shownNotes, std::vector<CString> { doc.GetNotes() });
    EXPECT_TRUE(dialogs.steps.empty()); // aborted: nothing changed
    EXPECT_EQ(Times(1, 0).size(), 2u);

    // continueStep1 is still 0, so step 1 is cancelled again. This time No to the abort question
    // carries on to the co-elutions.
    ui.answers = { IUiServices::IdNo };
    dialogs.choices = { IAssayWizardDialogs::ChoiceSecond };
    doc.StartWizard(dialogs);
    EXPECT_EQ(dialogs.steps.size(), 1u);
    EXPECT_EQ(Times(1, 0), std::vector<float> { 100.5f });
}

TEST_F(Wizard, RunsAfterOpeningAnAssayWithNotesOnly)
{
    TempDir dir;
    FakePage page;
    doc.SetActivePage(&page);
    doc.UseWizardDialogs(&dialogs);
    // Both files hold the same co-elution, so the notes are the only thing that decides whether
    // opening runs the wizard.
    Library(1, 0, { 100.0f, 100.5f });
    CString plain(dir.File("PLAIN.APP"));
    ASSERT_EQ(doc.SaveAssay(plain), 1);
    doc.SetNotes("Pick one xylene");
    CString noted(dir.File("NOTED.APP"));
    ASSERT_EQ(doc.SaveAssay(noted), 1);

    dialogs.choices = { IAssayWizardDialogs::ChoiceFirst };
    doc.SetNotes("");
    ASSERT_EQ(doc.OpenDocumentFile(plain), 1);
    EXPECT_TRUE(dialogs.shownNotes.empty());
    ASSERT_EQ(doc.OpenDocumentFile(noted), 1);
    EXPECT_EQ(dialogs.shownNotes, std::vector<CString> { "Pick one xylene" });
    EXPECT_EQ(dialogs.steps.size(), 1u);
    // The wizard runs after loading, and its removal leaves the freshly opened assay modified.
    EXPECT_EQ(doc.IsModified(), 1);
}

} // namespace
