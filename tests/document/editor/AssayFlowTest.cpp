// One chemist's job from start to end on the real page: a new assay, a
// sample analysis attached, three compounds added from its peaks, one
// calibrated further, saved, opened again and sent to the simulated
// instrument over a pseudo-terminal, with the transfer popup closing at 100 %.

#include "EditorTestSupport.h"
#include "QtTestSupport.h"
#include "TempDir.h"

#include "document/editor/TransferPopup.h"
#include "peregrix-sim/PeregrixSim.h"
#include "peregrix-sim/SimInstrument.h"
#include "quelio/AfxInstrumentLink.h"
#include "quelio/Link.h"
#include "quelio/QuelIOSerial.h"

#include <QPushButton>
#include <QTableWidget>

#include <filesystem>

// Takes one assay through its whole life with a single document and page, each stage using what
// the one before left behind. Compounds and calibration points are entered through dialogs,
// written to a file, and read back after a new assay has emptied the document. The send then goes
// through the real serial link to a simulated instrument, whose received header and library are
// compared with what was typed. The link must be open and attached to both the document and the
// page before the send button is clicked.
TEST_F(AssayPage, NewAssayFromSampleSavedReopenedAndSentToTheInstrument)
{
    TempDir dir;
    CChromatogram run;
    DemoAssay::FillSample(run);
    const std::string runPath = dir.File("RUN1.PID");
    ASSERT_EQ(run.Save(runPath), 1);

    ui.answers = { IUiServices::IdNo }; // no ECD support
    doc.OnFileNew();
    // Without ECD support the list offers the three PID columns alone.
    ASSERT_EQ(List()->count(), 3);
    ASSERT_EQ(doc.OpenDocumentFile(runPath), 1);
    ASSERT_EQ(page->GetShownSample()->GetPeakCount(), 7);
    // An unnamed assay shows nothing before the parentheses, which hold the sample's name; the
    // star marks unsaved changes.
    EXPECT_EQ(page->GetPageTitle(), "(RUN1.PID) *");

    struct
    {
        const char* name;
        const char* peak;
    } adds[] = { { "Benzene", "1" }, { "Toluene", "2" }, { "o-Xylene", "5" } };
    for (const auto& add : adds) {
        // The handler has to be set before the click below, since the dialog opens and closes
        // within that click.
        OnNextDialog([&](QDialog* dialog) {
            dialog->findChild<QComboBox*>("compoundName")->setEditText(add.name);
            SetText(dialog, "peakNumber", add.peak);
            SetText(dialog, "concentration", "100");
            dialog->accept();
        });
        Child<QPushButton>("add")->click();
    }
    ASSERT_EQ(doc.GetCompoundCount(), 3);
    EXPECT_EQ(Tree()->topLevelItemCount(), 3);
    EXPECT_EQ(Tree()->topLevelItem(2)->text(0), "o-Xylene");

    SelectInTree("Toluene");
    OnNextDialog([](QDialog* dialog) {
        SetText(dialog, "concentration", "250");
        dialog->accept();
    });
    Child<QPushButton>("store")->click();
    // Three rows: the origin, the 100 ppm point from adding the compound, and the new one at 250.
    EXPECT_EQ(Child<QTableWidget>("calibration")->rowCount(), 3);

    const std::string assayPath = dir.File("FIELD.APP");
    ui.files = { assayPath.c_str() };
    doc.OnFileSave(); // no name yet: asks for one; the page stores the new point first
    ASSERT_TRUE(std::filesystem::exists(assayPath));
    EXPECT_FALSE(doc.IsModified());

    // Empties the document, so that everything checked after reopening must have come from the
    // file.
    ui.answers = { IUiServices::IdNo };
    doc.OnFileNew();
    ASSERT_EQ(doc.OpenDocumentFile(assayPath), 1);
    ASSERT_EQ(doc.GetCompoundCount(), 3);
    SelectInTree("Toluene");
    EXPECT_EQ(page->GetPageCompound().GetFitCount(), 3);

    CSimOptions options;
    // Matches the assay, which has no ECD support; otherwise the send would ask about the detector
    // and leave a message.
    options.ecdFitted = false;
    options.statusIntervalMs = 200;
    CPeregrixSim sim(options);
    std::string error;
    ASSERT_EQ(sim.Start(error), 1) << error;
    ASSERT_EQ(AfxBeginCommunications(sim.DevicePath().c_str(), 9600), 1);
    CAfxInstrumentLink link;
    doc.SetAssayLink(&link);
    page->SetTransferLink(
        [] { return AfxGetSendStatus(); }, [] { AfxAbortCommunications(); }, [] { return AfxGetLink().IsOpen(); });
    // Stays -1 until the popup reports its end, so the wait below can tell "not finished" from
    // both outcomes.
    int finished = -1;
    QObject::connect(page->GetTransferPopup(), &CTransferPopup::Finished, [&](int completed) { finished = completed; });

    ui.messages.clear();
    Child<QPushButton>("send")->click();
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_TRUE(page->GetTransferPopup()->IsRunning());
    EXPECT_TRUE(WaitFor([&] { return finished != -1; }, 30000));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(page->GetTransferPopup()->GetPercentSent(), 100);
    EXPECT_FALSE(page->GetTransferPopup()->isVisible());

    EXPECT_EQ(sim.Instrument().GetAssayHeader().title, "FIELD.APP");
    const auto library = sim.Instrument().GetLibrary(CSimInstrument::kPid, 0);
    ASSERT_EQ(library.size(), 3u);
    EXPECT_EQ(library[1].name, "Toluene");
    // Index 2 is the third point, after the origin and 100, so the stored calibration has reached
    // the instrument.
    EXPECT_EQ(library[1].pointConc[2], 250.0f);

    // The link is local while the document belongs to the fixture, so it is detached before it
    // goes out of scope.
    doc.SetAssayLink(nullptr);
    AfxEndCommunications();
}
