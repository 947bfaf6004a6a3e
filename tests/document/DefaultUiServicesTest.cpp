// The UI services in force when none are installed: nothing is agreed to
// without a user, and what would have been asked or shown is logged.

#include "DocumentTestSupport.h"
#include "TempDir.h"
#include "document/GravikDoc.h"
#include "services/UiServices.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace {

struct AskCase
{
    int buttons;
    int expected;
};

void PrintTo(const AskCase& c, std::ostream* os)
{
    *os << "buttons " << c.buttons;
}

class DefaultUiServices : public ::testing::TestWithParam<AskCase>
{
protected:
    // Whatever a test before left installed, these tests run on the default.
    void SetUp() override { m_previous = SetUiServices(nullptr); }
    void TearDown() override { SetUiServices(m_previous); }

private:
    IUiServices* m_previous = nullptr;
};

} // namespace

TEST_P(DefaultUiServices, RefusesAndLogsTheQuestion)
{
    testing::internal::CaptureStderr();
    int answer = UiServices().Ask("Overwrite everything?", "Caption", GetParam().buttons, IUiServices::Question);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, GetParam().expected);
    EXPECT_NE(log.find("Overwrite everything?"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Buttons, DefaultUiServices,
    ::testing::Values(AskCase { IUiServices::YesNo, IUiServices::IdNo },
        AskCase { IUiServices::YesNoCancel, IUiServices::IdCancel },
        AskCase { IUiServices::OKCancel, IUiServices::IdCancel }, AskCase { IUiServices::OK, IUiServices::IdOk }));

TEST(DefaultUiServicesUse, MessagesAreLoggedAndFileDialogsCancelled)
{
    IUiServices* previous = SetUiServices(nullptr);
    testing::internal::CaptureStderr();
    UiServices().Show("Could not save Assay file!", CString(), IUiServices::Exclamation);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Could not save Assay file!"), std::string::npos);
    EXPECT_TRUE(UiServices().ChooseOpenFile("Open", "", "").empty());
    EXPECT_TRUE(UiServices().ChooseSaveFile("Save As", "", "").empty());
    SetUiServices(previous);
}

// A caller that forgot to install real services discards and overwrites
// nothing.
TEST(DefaultUiServicesUse, TheDocumentKeepsWhatItWouldHaveAskedAbout)
{
    IUiServices* previous = SetUiServices(nullptr);
    TempDir dir;
    testing::internal::CaptureStderr();
    {
        CGravikDoc doc;
        doc.AddCompound(MakeCompound("Benzene", 10));
        ASSERT_EQ(doc.IsModified(), 1);
        doc.OnFileNew(); // "Save changes?" is cancelled
        EXPECT_EQ(doc.GetCompoundCount(), 1);
        EXPECT_FALSE(doc.CanCloseFrame());

        CChromatogram kept;
        kept.AddPeak(MakePeak(10.0f, 5.0f));
        ASSERT_EQ(kept.Save(CString(dir.File("RUN.PID"))), 1);
        doc.SaveAnalysis(CString(dir.File("RUN.PID"))); // "Overwrite?" is refused
        CChromatogram read;
        read.Load(CString(dir.File("RUN.PID")), 1);
        EXPECT_EQ(read.GetPeakCount(), 1);
        doc.SetModified(0);
    }
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Assay has been modified! Save changes?"), std::string::npos) << log;
    EXPECT_NE(log.find("Overwrite this file."), std::string::npos) << log;
    SetUiServices(previous);
}
