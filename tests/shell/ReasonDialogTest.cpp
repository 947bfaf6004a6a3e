// The reason dialog driven through its widgets.

#include "shell/ReasonDialog.h"
#include "shell/QtUiServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// Checks that the OK button follows the reason box, and that AskReason returns 1 with the reason
// stored on OK and 0 on cancel. The first test types into a shown dialog directly. The second goes
// through the blocking service call, so each answer is queued before the call is made.
TEST(ReasonDialog, ARequiredReasonKeepsOkDisabledUntilOneIsTypedOrChosen)
{
    CReasonDialog dialog("Re-integrating A.PID.", { "baseline drift", "wrong assay" }, true);
    dialog.show();
    QPushButton* ok = dialog.GetButtons()->button(QDialogButtonBox::Ok);
    QComboBox* box = dialog.GetReasonBox();
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(box->lineEdit(), "   ");
    EXPECT_FALSE(ok->isEnabled()) << "blanks are no reason";
    QTest::keyClicks(box->lineEdit(), "peak split by hand ");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dialog.GetReason(), QStringLiteral("peak split by hand"));

    box->lineEdit()->clear();
    EXPECT_FALSE(ok->isEnabled());
    // Still two entries: typing does not add to the list, so index 1 is the second reason passed
    // in, "wrong assay".
    ASSERT_EQ(box->count(), 2);
    box->setCurrentIndex(1);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dialog.GetReason(), QStringLiteral("wrong assay"));

    CReasonDialog optional("Editing the notes.", {}, false);
    EXPECT_TRUE(optional.GetButtons()->button(QDialogButtonBox::Ok)->isEnabled());
}

TEST(ReasonDialog, TheProgramsServicesAskWithItAndCancelRefuses)
{
    QtUiServices services;
    // Must be called before each AskReason. The zero timer fires only once the dialog's own event
    // loop runs, and by then the dialog is the active modal widget.
    auto answer = [](bool accept) {
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<CReasonDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (!accept) {
                dialog->reject();
                return;
            }
            QTest::keyClicks(dialog->GetReasonBox()->lineEdit(), "calibration redone");
            QTest::keyClick(dialog->GetReasonBox()->lineEdit(), Qt::Key_Return);
        });
    };
    CString reason = "old";
    answer(true);
    EXPECT_EQ(services.AskReason("Deleting A.PID.", { "earlier" }, true, reason), 1);
    EXPECT_EQ(reason, "calibration redone");
    answer(false);
    EXPECT_EQ(services.AskReason("Deleting A.PID.", {}, true, reason), 0);
}
