// The log page's Integration Method command: the shared Integration Method
// dialog edits the loaded analysis's method, and OK integrates it again.

#include "ReviewPageFixture.h"
#include "dialogs/IntMethodDlg.h"
#include "document/GravikDoc.h"
#include "review/LogView.h"
#include "review/ReviewCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

class LogIntMethodTest : public ReviewPageTest
{
protected:
    void LoadPage()
    {
        ReviewAnalysis fields;
        fields.peaks = { { "Benzene", 1, 10, 2 } };
        ASSERT_TRUE(WriteReviewAnalysis(Data("A.PID"), fields));
        // Made here, in the data directory the fixture made current.
        m_page = std::make_unique<CLogView>();
        m_page->Create(nullptr, QRect(0, 0, 1000, 640), 335, &doc);
        m_page->OnInitialUpdate();
    }

    CGravikDoc doc;
    std::unique_ptr<CLogView> m_page;
};

TEST_F(LogIntMethodTest, OkStoresTheMethodAndReintegrates)
{
    LoadPage();
    CLogView& page = *m_page;
    int opened = 0;
    page.SetIntMethodEditor([&opened](CIntMethod& method, QWidget*) {
        ++opened;
        method.SetIntDelay(7);
        return opened == 2 ? 1 : 0; // cancelled the first time
    });
    page.OnCommand(ReviewCommand::IntegrationMethod);
    EXPECT_EQ(page.GetAnalysis().GetIntDelay(), 0);
    EXPECT_EQ(page.GetAnalysis().FindPeak("Benzene"), 0);
    page.OnCommand(ReviewCommand::IntegrationMethod);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(page.GetAnalysis().GetIntDelay(), 7);
    EXPECT_EQ(page.GetAnalysis().FindPeak("Benzene"), -1); // integrated again
}

TEST_F(LogIntMethodTest, TheAssayPagesDialogEditsTheLoadedAnalysis)
{
    LoadPage();
    CLogView& page = *m_page;
    CIntMethod before;
    page.GetAnalysis().GetIntMethod(&before);
    QString title;
    bool refusedFirst = false;
    // The dialog is modal: it is worked from the event loop it runs.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CIntMethodDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        dialog->findChild<QCheckBox*>("automatic")->setChecked(false);
        auto* slopeUp = dialog->findChild<QLineEdit*>("slopeUp");
        slopeUp->setText("0.0005"); // below the range: OK is refused
        dialog->accept();
        refusedFirst = dialog->isVisible() && !m_ui.messages.empty();
        slopeUp->setText("1.5");
        dialog->findChild<QLineEdit*>("intDelay")->setText("12");
        dialog->findChild<QComboBox*>("filter")->setCurrentIndex(3);
        dialog->accept();
    });
    page.OnCommand(ReviewCommand::IntegrationMethod);
    EXPECT_EQ(title, QStringLiteral("Integration Method"));
    EXPECT_TRUE(refusedFirst);
    CIntMethod after;
    page.GetAnalysis().GetIntMethod(&after);
    EXPECT_EQ(after.GetMode(), 0);
    EXPECT_FLOAT_EQ(after.GetManualSlopeUp(), 1.5f);
    EXPECT_FLOAT_EQ(after.GetAutoSlopeUp(), before.GetAutoSlopeUp());
    EXPECT_EQ(after.GetIntDelay(), 12);
    EXPECT_EQ(after.GetFilterSetting(), 3);
}

} // namespace
