// The document's file commands by page kind, the instrument page's analysis
// files, the analysis check, the recent-file list, the close question and
// the document settings.

#include "DocumentTestSupport.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"
#include "document/GravikDoc.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Builds an analysis whose peaks sit at 10, 20, 30 and so on, so Analysis(3) ends at 30. The tests
// tell analyses apart by peak count alone, which is why files and memory are given different
// counts.
CChromatogram Analysis(int peaks)
{
    CChromatogram c;
    for (int i = 0; i < peaks; ++i)
        c.AddPeak(MakePeak(10.0f * static_cast<float>(i + 1), 5.0f));
    return c;
}

// The ASSERT ends just this helper when a save fails; the calling test runs on with the failure
// recorded, and its later peak counts may then fail as well.
void SaveAnalysisFile(const std::string& path, int peaks)
{
    CChromatogram c = Analysis(peaks);
    ASSERT_EQ(c.Save(CString(path)), 1);
}

// The tests compare the whole question for equality, so this wording, spelling included, has to
// match the document's text character for character.
CString Q(const CString& path)
{
    return "File " + path + " exits! Overwrite this file.";
}

} // namespace

// The document is not handed the scripted services; constructing ui is enough for its questions to
// arrive there. Since ui, dataMessages and dir are declared before doc, they are built first and
// destroyed after it, so they are still there while the document is being torn down.
class DocumentCommands : public ::testing::Test
{
protected:
    ScriptedUiServices ui;
    QuelMessageRecorder dataMessages;
    TempDir dir;
    CGravikDoc doc;
    FakePage assayPage { PageKindAssay };
    FakePage instrumentPage { PageKindInstrument };

    CString File(const char* name) const { return CString(dir.File(name)); }
};

// --- File New -----------------------------------------------------------------

TEST_F(DocumentCommands, FileNewResetsTheTablesAndKeepsTheAssayFields)
{
    doc.SetActivePage(&assayPage);
    doc.SetNotes("notes");
    doc.SetSerialNumber("PX-7");
    doc.SetColumnName(1, "DB-5");
    doc.SetAssayName("OLD.APP");
    doc.AddCompound(MakeCompound("Benzene", 10));
    doc.AddRefCompound(MakeCompound("Toluene", 20));
    CMethod method;
    // Any value other than 60 would do: the check after File New has to see the default come back,
    // not the value that was already there.
    method.SetAnalysisTime(999.0f);
    doc.SetMethod(method);
    doc.SetSampleFileName(1, "S.PID");
    doc.GetPIDSample().AddPeak(MakePeak(10, 10));
    // Read after the edits, because adding compounds raises the assay ID (CheckAnalysisTest goes
    // from 12 to 14 with two). Read earlier, it would not match the ID that File New leaves alone.
    int id = doc.GetAssayID();

    // Answers are used up in the order the questions come: No to saving, then No to ECD support.
    ui.answers = { IUiServices::IdNo, IUiServices::IdNo };
    doc.OnFileNew();
    ASSERT_EQ(ui.Texts(),
        (std::vector<CString> {
            "Assay has been modified! Save changes?", "Do you want to include support for the ECD?" }));
    EXPECT_EQ(ui.messages[1].buttons, IUiServices::YesNoCancel);
    EXPECT_EQ(ui.messages[1].icon, IUiServices::Exclamation);
    EXPECT_EQ(doc.GetECDSupport(), 0);
    EXPECT_EQ(doc.GetNotes(), "notes");
    EXPECT_EQ(doc.GetAssayID(), id);
    EXPECT_EQ(doc.GetSerialNumber(), "PX-7");
    EXPECT_EQ(doc.GetColumnName(1), "DB-5");
    // File New does not clear the modified flag itself. After No to saving, the flag is still set
    // although the tables are empty; a successful save is what clears it.
    EXPECT_EQ(doc.IsModified(), 1);
    EXPECT_EQ(doc.GetAssayName(), "");
    EXPECT_EQ(doc.GetCompoundCount(), 0);
    EXPECT_EQ(doc.GetRefCompoundCount(), 0);
    EXPECT_EQ(doc.GetMethod(0).GetAnalysisTime(), 60.0f);
    EXPECT_EQ(doc.GetSampleFileName(1), "");
    EXPECT_EQ(doc.GetPIDSample().GetPeakCount(), 0);
    EXPECT_EQ(assayPage.refreshes, 1);

    ui.messages.clear();
    // The assay still counts as modified, so the save question comes first again and needs its own
    // answer. The Yes belongs to the ECD question.
    ui.answers = { IUiServices::IdNo, IUiServices::IdYes };
    doc.OnFileNew();
    EXPECT_EQ(doc.GetECDSupport(), 1);
}

TEST_F(DocumentCommands, FileNewCancelledAtTheFirstQuestionChangesNothing)
{
    doc.SetActivePage(&assayPage);
    doc.AddCompound(MakeCompound("Benzene", 10));
    doc.SetAssayName("KEEP.APP");
    ui.answers = { IUiServices::IdCancel };
    doc.OnFileNew();
    // A single message shows that the ECD question is not reached once the first one is cancelled.
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(doc.GetCompoundCount(), 1);
    EXPECT_EQ(doc.GetAssayName(), "KEEP.APP");
    // Nothing in this test sets ECD support, so 1 is what a new document starts with. The
    // cancelled command has to leave it there.
    EXPECT_EQ(doc.GetECDSupport(), 1);
    EXPECT_EQ(assayPage.refreshes, 0);
}

TEST_F(DocumentCommands, FileNewSavesAModifiedAssayUnderItsName)
{
    doc.SetActivePage(&assayPage);
    doc.AddCompound(MakeCompound("Benzene", 10));
    doc.SetAssayName(File("BTEX.APP"));
    // The first Yes saves under the name the assay already has, so no file dialog needs scripting;
    // the second answers the ECD question.
    ui.answers = { IUiServices::IdYes, IUiServices::IdYes };
    doc.OnFileNew();
    EXPECT_TRUE(std::filesystem::exists(dir.File("BTEX.APP")));
    // Zero here, against 1 after answering No, shows that the save cleared the flag and that
    // emptying the tables did not set it again.
    EXPECT_EQ(doc.IsModified(), 0);
    EXPECT_EQ(doc.GetCompoundCount(), 0);
}

TEST_F(DocumentCommands, SavingAnUnnamedAssayAsksForAName)
{
    doc.SetActivePage(&assayPage);
    doc.AddCompound(MakeCompound("Benzene", 10));
    // Yes to saving, then the save dialog is cancelled: the command ends.
    ui.answers = { IUiServices::IdYes };
    doc.OnFileNew();
    // No file name is scripted, which the dialog reports as cancelled. The single message then
    // shows that the ECD question was not reached.
    EXPECT_EQ(ui.dialogTitles.size(), 1u);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(doc.GetCompoundCount(), 1);
    // A relative path, so this looks in the working directory: adding the extension to an empty
    // name and saving would leave a file called just ".APP" there.
    EXPECT_FALSE(std::filesystem::exists(".APP"));

    ui.answers = { IUiServices::IdYes, IUiServices::IdYes };
    // Chosen without an extension; the save adds it, and the file appears as NEW.APP.
    ui.files = { File("NEW") };
    doc.OnFileNew();
    EXPECT_TRUE(std::filesystem::exists(dir.File("NEW.APP")));
    EXPECT_EQ(doc.GetCompoundCount(), 0);
}

// --- OpenDocumentFile ---------------------------------------------------------------

TEST_F(DocumentCommands, OpeningASampleOnTheAssayPageAttachesItEvenWhenUnreadable)
{
    doc.SetActivePage(&assayPage);
    // Set beforehand to show that opening a sample leaves the page's own path on the assay.
    assayPage.path = "ASSAY.APP";
    // This file is not created, so reading has to fail. The lower-case extension still selects
    // slot 0, the ECD sample; the .PID file further down goes to slot 1.
    CString sample = File("S1.ecd");
    EXPECT_EQ(doc.OpenDocumentFile(sample), 0);
    // The return value 0 reports the failed read, yet the name is attached, the assay becomes
    // modified and the file enters the recent list. Callers cannot take 0 to mean that nothing
    // changed.
    EXPECT_EQ(doc.GetSampleFileName(0), sample);
    EXPECT_EQ(doc.IsModified(), 1);
    EXPECT_EQ(dataMessages.texts, std::vector<CString> { "Could not open file: " + sample + "!" });
    EXPECT_EQ(assayPage.path, "ASSAY.APP");
    EXPECT_EQ(assayPage.commits, 1);
    EXPECT_EQ(assayPage.refreshes, 1);
    EXPECT_EQ(doc.GetRecentFiles(), std::vector<CString> { sample });

    std::string pid = dir.File("S1.PID");
    SaveAnalysisFile(pid, 3);
    EXPECT_EQ(doc.OpenDocumentFile(CString(pid)), 1);
    EXPECT_EQ(doc.GetPIDSample().GetPeakCount(), 3);
    EXPECT_EQ(doc.GetSampleFileName(1), pid);
}

TEST_F(DocumentCommands, OpeningAnAssayAsksAboutTheModifiedOneAndRunsTheWizard)
{
    // A second document writes the assay file, so whatever doc holds later can have come only from
    // reading that file.
    CGravikDoc source;
    source.SetNotes("Read me");
    source.AddCompound(MakeCompound("Benzene", 10));
    std::string path = dir.File("NOTES.APM");
    ASSERT_EQ(source.SaveAssay(CString(path)), 1); // written as NOTES.APP
    std::string app = dir.File("NOTES.APP");

    int wizardRuns = 0;
    doc.SetAssayWizard([&] { ++wizardRuns; });
    doc.SetActivePage(&assayPage);
    doc.AddCompound(MakeCompound("Unsaved", 5));

    ui.answers = { IUiServices::IdCancel };
    EXPECT_EQ(doc.OpenDocumentFile(CString(app)), 0);
    // The wording differs from the question of File New and of closing, which says "has been
    // modified". The two texts are not interchangeable in these checks.
    EXPECT_EQ(ui.Texts(), std::vector<CString> { "Assay modified! Save changes?" });
    // FindCompound gives a position, so 0 means found as the first compound, not a failure.
    EXPECT_EQ(doc.FindCompound("Unsaved"), 0);
    EXPECT_EQ(assayPage.refreshes, 0);

    ui.messages.clear();
    ui.answers = { IUiServices::IdNo };
    // The page supplies the title: after the open, the document takes this text over and passes
    // the same text to the listener.
    assayPage.title = "NOTES.APP()";
    CString shownTitle;
    doc.SetTitleListener([&](const CString& title) { shownTitle = title; });
    EXPECT_EQ(doc.OpenDocumentFile(CString(app)), 1);
    // Benzene in first position shows that the opened assay replaced the unsaved one; had it been
    // appended, "Unsaved" would still hold position 0.
    EXPECT_EQ(doc.FindCompound("Benzene"), 0);
    EXPECT_EQ(doc.IsModified(), 0);
    // Counted over both attempts, so the cancelled open did not run the wizard.
    EXPECT_EQ(wizardRuns, 1);
    EXPECT_EQ(assayPage.path, app);
    EXPECT_EQ(doc.GetTitle(), "NOTES.APP()");
    EXPECT_EQ(shownTitle, "NOTES.APP()");
}

TEST_F(DocumentCommands, OpeningOnTheInstrumentPageLoadsBothAnalysesOfAName)
{
    // One peak against two, so that loading the files into each other's place would fail the
    // checks below.
    SaveAnalysisFile(dir.File("RUN1.ECD"), 1);
    SaveAnalysisFile(dir.File("RUN1.PID"), 2);
    doc.SetActivePage(&instrumentPage);
    EXPECT_EQ(doc.OpenDocumentFile(File("RUN1")), 1);
    EXPECT_EQ(doc.GetECDAnalysis().GetPeakCount(), 1);
    EXPECT_EQ(doc.GetPIDAnalysis().GetPeakCount(), 2);
    EXPECT_EQ(instrumentPage.path, File("RUN1"));
    // Loading analyses does not touch the assay, so closing or opening afterwards has no changes
    // to ask about.
    EXPECT_EQ(doc.IsModified(), 0);
}

TEST_F(DocumentCommands, OpenAnalysisByExtension)
{
    // The .gc extension is read as a PID analysis, and .ecd and .Pid show that letter case does
    // not matter. Rising counts from 4 to 6 prove that each open replaced what was loaded before.
    SaveAnalysisFile(dir.File("run1.gc"), 4);
    SaveAnalysisFile(dir.File("run2.ecd"), 5);
    SaveAnalysisFile(dir.File("run3.Pid"), 6);
    doc.OpenAnalysis(File("run1.gc"));
    EXPECT_EQ(doc.GetPIDAnalysis().GetPeakCount(), 4);
    doc.OpenAnalysis(File("run2.ecd"));
    EXPECT_EQ(doc.GetECDAnalysis().GetPeakCount(), 5);
    doc.OpenAnalysis(File("run3.Pid"));
    EXPECT_EQ(doc.GetPIDAnalysis().GetPeakCount(), 6);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(dataMessages.texts.empty());

    // No such file exists, yet the complaint is about the name: the extension is judged before the
    // file is looked for.
    doc.OpenAnalysis(File("run1.txt"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Invalid filename! Must be .PID or .ECD.");
    EXPECT_EQ(ui.messages[0].caption, "ERROR");
}

// --- SaveAnalysis ---------------------------------------------------------------------

TEST_F(DocumentCommands, SaveAnalysisUpperCasesTheExtension)
{
    doc.GetPIDAnalysis() = Analysis(2);
    doc.SaveAnalysis(File("RUN1.pid"));
    EXPECT_TRUE(std::filesystem::exists(dir.File("RUN1.PID")));
    // Holds only on a file system that distinguishes case; elsewhere RUN1.pid would be found as
    // RUN1.PID.
    EXPECT_FALSE(std::filesystem::exists(dir.File("RUN1.pid")));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DocumentCommands, SaveAnalysisWithoutEcdAsksButWritesOnlyThePidFile)
{
    SaveAnalysisFile(dir.File("RUN1.ECD"), 7);
    doc.SetInstrumentHasECD(0);
    doc.GetPIDAnalysis() = Analysis(2);
    doc.SaveAnalysis(File("RUN1"));
    // The question about the ECD file comes even though the instrument has no ECD and that file is
    // left alone. RUN1.PID does not exist yet, so it raises no question, and one text is the whole
    // list.
    EXPECT_EQ(ui.Texts(), std::vector<CString> { Q(File("RUN1.ECD")) });
    CChromatogram ecd;
    ASSERT_EQ(ecd.Load(File("RUN1.ECD"), 1), 1);
    // Seven peaks are the content written at the start of the test, so the ECD file was not
    // rewritten.
    EXPECT_EQ(ecd.GetPeakCount(), 7);
    CChromatogram pid;
    ASSERT_EQ(pid.Load(File("RUN1.PID"), 1), 1);
    EXPECT_EQ(pid.GetPeakCount(), 2);
}

TEST_F(DocumentCommands, SaveAnalysisOverwritesOnlyOnYes)
{
    SaveAnalysisFile(dir.File("RUN2.ECD"), 7);
    SaveAnalysisFile(dir.File("RUN2.PID"), 7);
    doc.SetInstrumentHasECD(1);
    doc.GetECDAnalysis() = Analysis(1);
    doc.GetPIDAnalysis() = Analysis(2);
    // A name without an extension saves both analyses, ECD first, and each existing file gets its
    // own question. Yes therefore goes to the ECD file and No to the PID file.
    ui.answers = { IUiServices::IdYes, IUiServices::IdNo };
    doc.SaveAnalysis(File("RUN2"));
    EXPECT_EQ(ui.Texts(), (std::vector<CString> { Q(File("RUN2.ECD")), Q(File("RUN2.PID")) }));
    CChromatogram c;
    c.Load(File("RUN2.ECD"), 1);
    EXPECT_EQ(c.GetPeakCount(), 1);
    c.Load(File("RUN2.PID"), 1);
    // Load replaces the peaks already in c: the count is the file's 7, not 1 + 7. It also shows
    // that the refused file kept its old content.
    EXPECT_EQ(c.GetPeakCount(), 7);

    // A new name asks nothing.
    ui.messages.clear();
    doc.SaveAnalysis(File("RUN3.ecd"));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(std::filesystem::exists(dir.File("RUN3.ECD")));
}

TEST_F(DocumentCommands, SaveAnalysisRefusals)
{
    doc.SetActivePage(&instrumentPage);
    instrumentPage.path = "RUN.ECD";
    doc.SetInstrumentHasECD(0);
    doc.SaveAnalysis(File("RUN.ECD"));
    EXPECT_EQ(ui.Texts(), std::vector<CString> { "No ECD data available to save!" });
    EXPECT_FALSE(std::filesystem::exists(dir.File("RUN.ECD")));
    // The two refusals treat the page's path differently: with no ECD data it stays, while an
    // invalid extension empties it, as the last check of this test shows.
    EXPECT_EQ(instrumentPage.path, "RUN.ECD");

    ui.messages.clear();
    doc.SaveAnalysis(File("RUN.TXT"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Invalid filename! Must be .PID or .ECD.");
    EXPECT_EQ(ui.messages[0].caption, "ERROR");
    EXPECT_EQ(instrumentPage.path, "");
}

// --- Save, Save As, Open, availability ---------------------------------------------

TEST_F(DocumentCommands, SaveWithoutAPathIsSaveAs)
{
    doc.SetActivePage(&assayPage);
    doc.AddCompound(MakeCompound("Benzene", 10));
    // The page keeps the name exactly as chosen, with .APM, while the file written and the
    // recent-file entry carry .APP. The two must not be compared directly.
    ui.files = { File("CHOSEN.APM") };
    doc.OnFileSave();
    EXPECT_EQ(ui.dialogTitles, std::vector<CString> { "Save As" });
    EXPECT_TRUE(std::filesystem::exists(dir.File("CHOSEN.APP")));
    EXPECT_EQ(assayPage.path, File("CHOSEN.APM"));
    EXPECT_EQ(doc.GetRecentFiles(), std::vector<CString> { File("CHOSEN.APP") });
    EXPECT_EQ(doc.IsModified(), 0);

    // Refused by the page: nothing.
    assayPage.accept = 0;
    doc.AddCompound(MakeCompound("Toluene", 20));
    doc.OnFileSave();
    EXPECT_EQ(doc.IsModified(), 1);
    assayPage.accept = 1;
    // The page now has a path, so this save goes ahead without a dialog; the title count stays at
    // the one from the first save.
    doc.OnFileSave();
    EXPECT_EQ(doc.IsModified(), 0);
    EXPECT_EQ(ui.dialogTitles.size(), 1u);
}

TEST_F(DocumentCommands, SaveOnTheInstrumentPageWritesTheAnalyses)
{
    doc.SetActivePage(&instrumentPage);
    instrumentPage.path = File("RUN9.PID");
    doc.GetPIDAnalysis() = Analysis(3);
    doc.OnFileSave();
    EXPECT_TRUE(std::filesystem::exists(dir.File("RUN9.PID")));
    // On this page the recent list receives the analysis path; the assay is not part of the save.
    EXPECT_EQ(doc.GetRecentFiles(), std::vector<CString> { File("RUN9.PID") });
}

TEST_F(DocumentCommands, FileOpenUsesThePageFilterAndPath)
{
    SaveAnalysisFile(dir.File("LIVE.PID"), 2);
    doc.SetActivePage(&instrumentPage);
    ui.files = { File("LIVE.PID") };
    doc.OnFileOpen();
    EXPECT_EQ(ui.dialogTitles, std::vector<CString> { "Open" });
    EXPECT_EQ(doc.GetPIDAnalysis().GetPeakCount(), 2);
    EXPECT_EQ(instrumentPage.commits, 2); // before the dialog and on opening

    // The scripted file name was used up by the first open, so this dialog counts as cancelled and
    // adds nothing to the recent list.
    doc.OnFileOpen(); // cancelled
    EXPECT_EQ(doc.GetRecentFiles().size(), 1u);
}

TEST_F(DocumentCommands, CommandAvailabilityByPageKind)
{
    using C = IFrameDocument::Command;
    // One flag stands for two commands each: newOpen for New and Open, save for Save and Save As.
    struct Case
    {
        int kind;
        bool newOpen;
        bool save;
    };
    // Open is unavailable on the instrument page, yet FileOpenUsesThePageFilterAndPath calls it
    // there successfully. Availability is advice to the caller; OnFileOpen does not enforce it.
    for (Case c : { Case { PageKindAssay, true, true }, Case { PageKindLog, false, false },
             Case { PageKindInstrument, false, true }, Case { PageKindCompound, false, true } }) {
        FakePage page(c.kind);
        doc.SetActivePage(&page);
        EXPECT_EQ(doc.IsCommandEnabled(C::CmdFileNew), c.newOpen) << c.kind;
        EXPECT_EQ(doc.IsCommandEnabled(C::CmdFileOpen), c.newOpen) << c.kind;
        EXPECT_EQ(doc.IsCommandEnabled(C::CmdFileSave), c.save) << c.kind;
        EXPECT_EQ(doc.IsCommandEnabled(C::CmdFileSaveAs), c.save) << c.kind;
    }
}

// --- CheckAnalysis -------------------------------------------------------------------

class CheckAnalysisTest : public DocumentCommands
{
protected:
    // Starts from an analysis that matches the assay, so each test changes just what it is about.
    // Two added compounds raise the ID from 12 to 14, which the analysis is given; its name is the
    // assay's without the directory.
    void SetUp() override
    {
        doc.SetAssayName("C:\\DATA\\BTEX.APP");
        doc.SetAssayID(12);
        doc.AddCompound(MakeCompound("Benzene", 10)); // assay ID 13
        doc.AddCompound(MakeCompound("Toluene", 20)); // 14
        analysis.SetAssayName("BTEX.APP");
        analysis.SetAssayID(14);
        // Four factors but two compounds: positions 0 and 1 belong to the library, 2 and 3 do not.
        // With 2.0 everywhere, a reset to 1.0 shows exactly which positions were touched.
        for (int i = 0; i < 4; ++i)
            analysis.SetKFactor(i, 2.0f);
    }

    CChromatogram analysis;
};

TEST_F(CheckAnalysisTest, MatchingAnalysisIsAcceptedUnchanged)
{
    EXPECT_EQ(doc.CheckAnalysis(analysis, 0), 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(analysis.GetKFactor(0), 2.0f);
}

TEST_F(CheckAnalysisTest, QuestionsAboutTheAssay)
{
    struct Case
    {
        CString assayName;
        int assayID;
        const char* question;
    };
    // Each row departs from the matching analysis in one point: no name, another name, the same
    // name in lower case, or an ID one behind. The lower-case row shows that names are compared
    // with case, unlike file extensions.
    const Case cases[] = {
        { "", 14,
            "No Assay was used with this analysis! Calibration information may not be correct - Do you still "
            "wish to continue?" },
        { "VOC.APP", 14, "Analysis used a different Assay! Use this Assay anyway?" },
        { "btex.app", 14, "Analysis used a different Assay! Use this Assay anyway?" },
        { "BTEX.APP", 13, "Analysis used a different version of Assay! Use this Assay anyway?" },
    };
    for (const Case& c : cases) {
        for (int answer : { IUiServices::IdNo, IUiServices::IdYes }) {
            // A fresh copy for every answer, because Yes rewrites the name, ID and factors; on a
            // shared object the next round would find a match and ask nothing.
            CChromatogram a = analysis;
            a.SetAssayName(c.assayName.c_str());
            a.SetAssayID(c.assayID);
            ui.messages.clear();
            ui.answers = { answer };
            int result = doc.CheckAnalysis(a, 0);
            ASSERT_EQ(ui.Texts(), std::vector<CString> { c.question });
            EXPECT_EQ(ui.messages[0].buttons, IUiServices::YesNo);
            if (answer == IUiServices::IdNo) {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(a.GetAssayName(), c.assayName);
                EXPECT_EQ(a.GetAssayID(), c.assayID);
                EXPECT_EQ(a.GetKFactor(0), 2.0f);
            } else {
                EXPECT_EQ(result, 1);
                EXPECT_EQ(a.GetAssayName(), "BTEX.APP");
                EXPECT_EQ(a.GetAssayID(), 14);
                // The positions of the current library lose the instrument's factors.
                EXPECT_EQ(a.GetKFactor(0), 1.0f);
                EXPECT_EQ(a.GetKFactor(1), 1.0f);
                // The library has two compounds, so position 2 lies beyond it and keeps the
                // instrument's factor.
                EXPECT_EQ(a.GetKFactor(2), 2.0f);
            }
        }
    }
}

TEST_F(CheckAnalysisTest, InstrumentQuestionOnlyWithBothSerialNumbers)
{
    const char* question = "This Assay was not intended to be used with the Instrument used to acquire these results. "
                           "Continuing may cause compounds to be improperly identified! Do you wish to continue?";
    analysis.SetInstrument("PX-2");
    EXPECT_EQ(doc.CheckAnalysis(analysis, 0), 1); // assay for any instrument
    EXPECT_TRUE(ui.messages.empty());

    doc.SetSerialNumber("PX-1");
    ui.answers = { IUiServices::IdNo };
    // The second argument, 1, skips the assay questions but not this one about the instrument.
    // Refusing leaves the factors as they were.
    EXPECT_EQ(doc.CheckAnalysis(analysis, 1), 0);
    EXPECT_EQ(ui.Texts(), std::vector<CString> { question });
    EXPECT_EQ(analysis.GetKFactor(0), 2.0f);

    ui.messages.clear();
    ui.answers = { IUiServices::IdYes };
    EXPECT_EQ(doc.CheckAnalysis(analysis, 0), 1); // then the assay matches
    EXPECT_EQ(ui.messages.size(), 1u);

    analysis.SetInstrument("PX-1");
    ui.messages.clear();
    EXPECT_EQ(doc.CheckAnalysis(analysis, 0), 1);
    // An analysis without a serial number is accepted silently, just as an assay without one was
    // at the start.
    analysis.SetInstrument("");
    EXPECT_EQ(doc.CheckAnalysis(analysis, 0), 1);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(CheckAnalysisTest, SkippingTheAssayQuestionsTiesTheAnalysis)
{
    // The directory and the trailing spaces are dropped before the name is given to the analysis,
    // so "/data/BTEX  " becomes "BTEX". No extension is added.
    doc.SetAssayName("/data/BTEX  ");
    analysis.SetAssayName("OTHER.APP");
    // The names differ, which would raise a question with 0 as the second argument. With 1 the
    // analysis is tied to the assay as if the user had said Yes, including the reset of the first
    // two factors.
    EXPECT_EQ(doc.CheckAnalysis(analysis, 1), 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(analysis.GetAssayName(), "BTEX");
    EXPECT_EQ(analysis.GetKFactor(0), 1.0f);
    EXPECT_EQ(analysis.GetKFactor(3), 2.0f);
}

// --- closing, recent files, settings ------------------------------------------------

TEST_F(DocumentCommands, CloseQuestion)
{
    EXPECT_TRUE(doc.CanCloseFrame());
    EXPECT_TRUE(ui.messages.empty());

    doc.SetActivePage(&assayPage);
    doc.AddCompound(MakeCompound("Benzene", 10));
    ui.answers = { IUiServices::IdCancel };
    EXPECT_FALSE(doc.CanCloseFrame());
    EXPECT_EQ(ui.Texts(), std::vector<CString> { "Assay has been modified! Save changes?" });
    // No lets the window close but does not save, so the assay is still modified and the question
    // comes again below.
    ui.answers = { IUiServices::IdNo };
    EXPECT_TRUE(doc.CanCloseFrame());

    // Yes: commit and save; a save that fails keeps the window.
    doc.SetAssayName(File("missing/A.APP"));
    ui.answers = { IUiServices::IdYes };
    EXPECT_FALSE(doc.CanCloseFrame());
    // One commit after four close attempts: Cancel and No leave the page's edits uncommitted, and
    // only Yes takes them in.
    EXPECT_EQ(assayPage.commits, 1);
    doc.SetAssayName(File("A.APP"));
    ui.answers = { IUiServices::IdYes };
    EXPECT_TRUE(doc.CanCloseFrame());
    EXPECT_TRUE(std::filesystem::exists(dir.File("A.APP")));
}

TEST(RecentFiles, FourMostRecentKeptInTheSettings)
{
    ScriptedUiServices ui;
    MemorySettings settings;
    {
        CGravikDoc doc(&settings);
        // After five paths the list is 5, 4, 3, 2, with 1 pushed out. Adding 3 again moves it to
        // the front instead of duplicating it, giving 3, 5, 4, 2.
        for (const char* path : { "/a/1.APP", "/a/2.APP", "/a/3.APP", "/a/4.APP", "/a/5.APP", "/a/3.APP" })
            doc.AddToRecentFileList(path);
        EXPECT_EQ(doc.GetRecentFiles(), (std::vector<CString> { "/a/3.APP", "/a/5.APP", "/a/4.APP", "/a/2.APP" }));
    }
    EXPECT_EQ((settings.values[{ "Recent File List", "File1" }]), "/a/3.APP");
    // The first document is gone by now, so this one can have the list only from the settings,
    // where File1 is the newest.
    CGravikDoc again(&settings);
    EXPECT_EQ(again.GetRecentFiles().size(), 4u);
    EXPECT_EQ(again.GetRecentFiles()[3], "/a/2.APP");
}

TEST(DocumentSettings, ReadAtConstructionWrittenAtDestruction)
{
    ScriptedUiServices ui;
    MemorySettings settings;
    settings.values[{ "", "Assay" }] = "/nowhere/GONE.APP";
    settings.values[{ "", "ProgramDirectory" }] = "/opt/orvane";
    // Mixed and lower case on purpose: both spellings are understood on reading, although the
    // document writes capitals.
    settings.values[{ "", "DialOnAlarm" }] = "True";
    settings.values[{ "", "DialOnFault" }] = "false";
    settings.values[{ "", "AlarmPhoneNumber" }] = "555 0100";
    {
        CGravikDoc doc(&settings);
        EXPECT_EQ(doc.GetAssayName(), "/nowhere/GONE.APP");
        EXPECT_EQ(doc.GetProgramDirectory(), "/opt/orvane");
        EXPECT_TRUE(doc.GetDialOnAlarm());
        EXPECT_FALSE(doc.GetDialOnFault());
        EXPECT_EQ(doc.GetAlarmPhoneNumber(), "555 0100");
        // The start opens the assay; it is gone, so the name is dropped.
        doc.OnNewDocument();
        EXPECT_EQ(doc.GetAssayName(), "");
        EXPECT_EQ(ui.messages.size(), 1u);
        // Both switches are turned to the opposite of what was read, so the values found
        // afterwards must have been written by the document.
        doc.SetDialOnFault(true);
        doc.SetDialOnAlarm(false);
    }
    EXPECT_EQ((settings.values[{ "", "Assay" }]), "");
    EXPECT_EQ((settings.values[{ "", "DialOnAlarm" }]), "FALSE");
    // The trailing space is part of the stored value, making it as long as "FALSE". The comparison
    // is exact, so trimming it on writing would fail here.
    EXPECT_EQ((settings.values[{ "", "DialOnFault" }]), "TRUE ");
    EXPECT_EQ((settings.values[{ "", "ProgramDirectory" }]), "/opt/orvane");
}

TEST_F(DocumentCommands, AFailedSaveKeepsTheModifiedAssay)
{
    doc.SetActivePage(&assayPage);
    doc.AddCompound(MakeCompound("Unsaved", 5));
    doc.SetAssayName(File("missing/A.APP"));
    assayPage.path = File("missing/A.APP");
    ui.answers = { IUiServices::IdYes };
    doc.OnFileNew();
    EXPECT_EQ(doc.GetCompoundCount(), 1);
    EXPECT_EQ(assayPage.path, ""); // emptied by the failed save

    // The failed save emptied the path, so it is put back to make the next save fail in the same
    // place.
    assayPage.path = File("missing/A.APP");
    ui.messages.clear();
    ui.answers = { IUiServices::IdYes };
    EXPECT_EQ(doc.OpenDocumentFile(File("OTHER.APP")), 0);
    // OTHER.APP does not exist either, but no message speaks of it: the open stops at the failed
    // save, before it gets to the new file.
    EXPECT_EQ(ui.Texts(), (std::vector<CString> { "Assay modified! Save changes?", "Could not save Assay file!" }));
    EXPECT_EQ(doc.FindCompound("Unsaved"), 0);
}
