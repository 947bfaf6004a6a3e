// The Notifications dialog, driven as a person would: what OK stores where
// (the password in the secret file, never in Orvane.conf), what it refuses,
// and the test button.

#include "link/notify/NotificationsDlg.h"
#include "link/notify/NotificationCenter.h"
#include "link/notify/NotificationsModel.h"
#include "link/startup/SettingsStore.h"

#include "QtTestSupport.h"
#include "TempDir.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Widgets need a QApplication, and Qt allows one at a time, so the tests share this one. It keeps
// references to argc and argv, which is why both are static and outlive the call. The object is
// not deleted, so no widget or static can outlast it.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = { name, nullptr };
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Members are destroyed in reverse order, so the center goes before the store and the temporary
// directory whose files it was given.
class NotificationsDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        // The roots are static state of the settings store. m_store is a fixture member and so is
        // already constructed when they are redirected here, before a test body uses it.
        CSettingsStore::SetConfigRoots(m_dir.File("user"), m_dir.File("system"));
        m_center = std::make_unique<CNotificationCenter>(QString::fromStdString(m_dir.File("data")),
            std::make_unique<CFileSecretStore>(QString::fromStdString(m_dir.File("data/secrets.json"))));
    }
    // Puts the static roots back, so that a later test in the same process does not inherit paths
    // in a directory that is gone.
    void TearDown() override { CSettingsStore::ResetConfigRoots(); }

    // Finds a widget by its object name and type. The names are therefore part of what the dialog
    // has to keep: renaming a field there makes these tests fail with the missing name in the
    // output.
    template<class W> static W* Field(QDialog& dialog, const char* name)
    {
        W* widget = dialog.findChild<W*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Clears the field, then sends real key events, so validators and change signals act as they
    // do for a person. An empty text just leaves the field cleared.
    static void Type(QDialog& dialog, const char* name, const QString& text)
    {
        QLineEdit* edit = Field<QLineEdit>(dialog, name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    TempDir m_dir;
    CSettingsStore m_store;
    std::unique_ptr<CNotificationCenter> m_center;
};

TEST_F(NotificationsDialog, OkStoresTheSettingsAndKeepsThePasswordOutOfTheSettingsFile)
{
    CNotificationsModel model(*m_center, m_store);
    // The callback supplies the instrument's serial number. It is used when a test notification is
    // built, as the second test shows.
    CNotificationsDlg dialog(model, [] { return QString("P1234"); });
    Type(dialog, "server", "mail.example.org");
    Type(dialog, "user", "orvane");
    Type(dialog, "password", "pa55 word");
    Type(dialog, "sender", "orvane@example.org");
    Type(dialog, "alarmRecipients", "ops@example.org; lab@example.org");
    Type(dialog, "communicationWebhooks", "https://127.0.0.1:8443/hook");
    Type(dialog, "token", "hook-token-7");
    Field<QSpinBox>(dialog, "alarmHoldOff")->setValue(45);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << dialog.GetMessage().toStdString();

    // Settings are loaded into a fresh object, so the checks see what went through the store and
    // not what the dialog or model still holds.
    CNotificationSettings stored;
    stored.Load(m_store);
    EXPECT_EQ(stored.smtpServer, "mail.example.org");
    EXPECT_EQ(
        stored.Rule(NotificationRuleKind::Alarm).recipients, QStringList({ "ops@example.org", "lab@example.org" }));
    EXPECT_EQ(stored.Rule(NotificationRuleKind::Alarm).holdOffMinutes, 45);
    EXPECT_EQ(
        stored.Rule(NotificationRuleKind::Communication).webhooks, QStringList({ "https://127.0.0.1:8443/hook" }));
    // The running center has to take the new settings as well, without being created again.
    EXPECT_EQ(m_center->GetSettings().smtpServer, "mail.example.org");

    // The file itself is read as text, so a secret stored under any key would be found. Searching
    // for "pa55" alone still matches if the blank in the password were escaped.
    QFile conf(QString::fromStdString(m_store.GetUserFile()));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    const QByteArray settingsText = conf.readAll();
    EXPECT_TRUE(settingsText.contains("SmtpServer=mail.example.org"));
    EXPECT_FALSE(settingsText.contains("pa55")) << settingsText.toStdString();
    EXPECT_FALSE(settingsText.contains("hook-token")) << settingsText.toStdString();
    QString secret;
    ASSERT_TRUE(m_center->Secrets().Read(SecretName::SmtpPassword, secret));
    EXPECT_EQ(secret, "pa55 word");

    // Opened again: the password is not shown, only that one is stored.
    CNotificationsModel again(*m_center, m_store);
    // The serial callback is left empty because the test button is not pressed in this dialog.
    CNotificationsDlg second(again, {});
    EXPECT_TRUE(Field<QLineEdit>(second, "password")->text().isEmpty());
    EXPECT_TRUE(Field<QLineEdit>(second, "password")->placeholderText().contains("stored"));
    // Without a desktop secret store the dialog says where the secrets are.
    bool warned = false;
    for (const QLabel* label : second.findChildren<QLabel*>())
        warned = warned || label->text().contains("No desktop secret store is running");
    EXPECT_TRUE(warned);
}

TEST_F(NotificationsDialog, OkRefusesWhatCannotBeUsedAndTheTestButtonSaysWhatItQueued)
{
    CNotificationsModel model(*m_center, m_store);
    CNotificationsDlg dialog(model, [] { return QString("P1234"); });
    // The dialog must be shown first; otherwise isVisible() below could not tell a refused OK from
    // an accepted one.
    dialog.show();
    QTest::mouseClick(dialog.TestButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.GetMessage(), "No e-mail recipient or webhook URL is set.");

    Type(dialog, "faultRecipients", "not-an-address");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.GetMessage().contains("\"not-an-address\" is not an e-mail address."))
        << dialog.GetMessage().toStdString();
    // A refused OK must leave the store as it was, so the Fault rule still has no recipient.
    CNotificationSettings stored;
    stored.Load(m_store);
    EXPECT_TRUE(stored.Rule(NotificationRuleKind::Fault).recipients.isEmpty());

    // Removes the refused address, so that the two webhooks below are the only targets: 0
    // addresses + 2 URLs = 2 recipients.
    Type(dialog, "faultRecipients", "");
    // The URLs are separated by a blank here, the addresses in the first test by a semicolon; both
    // have to split into two entries.
    Type(dialog, "alarmWebhooks", "https://127.0.0.1:9/a https://127.0.0.1:9/b");
    QTest::mouseClick(dialog.TestButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.GetMessage(), "Test notification queued for 2 recipients.");
    // One entry is queued per URL. The size is asserted because the next lines index the list.
    ASSERT_EQ(m_center->GetPending().size(), 2u);
    EXPECT_EQ(m_center->GetPending()[0].event.kind, NotificationKind::Test);
    EXPECT_EQ(m_center->GetPending()[0].event.serial, "P1234");
}

} // namespace
