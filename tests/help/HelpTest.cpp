// The user guide and the help in the program: every topic the menus and the
// pages open has its heading in the guide, F1 and the pages' help commands
// open the viewer there, the viewer's contents, history and search work, and
// every message the program can show is explained in the troubleshooting
// chapter.

#include "CreateDocument.h"
#include "CreatePages.h"
#include "MessageScanner.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"
#include "help/GuideBrowser.h"
#include "help/HelpGuide.h"
#include "help/HelpService.h"
#include "help/HelpTopicCommand.h"
#include "help/HelpViewer.h"
#include "link/instrument/InstrumentPicture.h"
#include "link/instrument/RealTimeController.h"
#include "link/instrument/RealTimeView.h"
#include "link/startup/AppCommandLine.h"
#include "link/startup/GravikApp.h"
#include "link/startup/SettingsStore.h"
#include "shell/MainFrame.h"
#include "shell/QtAppShell.h"
#include "shell/QuelFormView.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <set>

// GoogleTest finds this printer through the namespace of QString, so it has to stay outside the
// unnamed namespace below. It makes a failed comparison show readable text.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The program's main window with its real document and pages, as the
// program makes it for pictures: no port opened, no settings written.
class ProgramWindow
{
public:
    ProgramWindow()
    {
        // The roots point into the temporary directory before InitInstance runs, so the user's own
        // settings play no part in the tests.
        CSettingsStore::SetConfigRoots(m_dir.File("user"), m_dir.File("system"));
        m_app.SetOpenLinkAtStart(false);
        // The document factory captures this, so the shell must not outlive the ProgramWindow.
        m_shell = std::make_unique<CQtAppShell>(
            m_app, [this]() { return CreateDocument(m_app, false); }, CreatePage);
        m_shell->SetShowFrame(false);
        // GoogleTest's fatal assertions cannot be used in a constructor, so the result is kept and
        // each test asserts Ok() before it touches the window.
        m_ok = m_app.InitInstance(CAppCommandLine::Parse({ "--data-dir", m_dir.Path().string() }), *m_shell) == 1;
    }
    ~ProgramWindow()
    {
        // Takes things down in the reverse order of the constructor: window, shell, then the
        // settings roots. The application is a member declared before the shell and so is still
        // alive here.
        m_shell->DestroyMainWindow();
        m_shell.reset();
        CSettingsStore::ResetConfigRoots();
    }
    // Frame() is dereferenced without a check elsewhere, so a missing main window counts as a
    // failed start too.
    bool Ok() const { return m_ok && Frame(); }
    CMainFrame* Frame() const { return m_shell->GetMainFrame(); }
    void ShowTab(int tab)
    {
        // Takes the first tab bar found below the view, which must exist. The events are processed
        // so that the page change is complete when the caller goes on.
        Frame()->GetView()->findChild<QTabBar*>()->setCurrentIndex(tab);
        QApplication::processEvents();
    }

private:
    // Members are built in this order and destroyed in reverse: the directory and the scripted UI
    // services are there before the application and outlast it.
    TempDir m_dir;
    ScriptedUiServices m_ui;
    CGravikApp m_app;
    std::unique_ptr<CQtAppShell> m_shell;
    bool m_ok = false;
};

// Every action below menu (sub-menus included) that carries a help topic.
void CollectTopics(const QMenu* menu, std::map<QString, QString>& topics)
{
    // emplace keeps the first entry, so a topic reachable from several menus is reported with the
    // place where it was met first. Actions without a topic, such as separators, are left out.
    for (const QAction* action : menu->actions()) {
        if (action->menu())
            CollectTopics(action->menu(), topics);
        else if (const QString topic = HelpTopicCommand::TopicOf(action); !topic.isEmpty())
            topics.emplace(topic, menu->title() + " > " + action->text());
    }
}

// The topics of the main window's menus, of every menu a page holds, and
// the topics F1 opens on each page.
std::map<QString, QString> ProgramTopics(ProgramWindow& window)
{
    std::map<QString, QString> topics;
    for (const QAction* item : window.Frame()->menuBar()->actions())
        if (item->menu())
            CollectTopics(item->menu(), topics);
    CGravikView* view = window.Frame()->GetView();
    for (int tab = 0; tab < view->GetPageCount(); ++tab) {
        CQuelFormView* page = view->GetPage(tab);
        for (const QMenu* menu : page->findChildren<QMenu*>())
            CollectTopics(menu, topics);
        // The status panel's picture menus are made as they open.
        if (auto* instrument = qobject_cast<CRealTimeView*>(page)) {
            // The ECD region is passed over when the controller reports no ECD; for the other
            // regions a menu must open.
            for (int region :
                { InstrumentPicture::PidRegion, InstrumentPicture::EcdRegion, InstrumentPicture::ColumnRegion }) {
                if (region == InstrumentPicture::EcdRegion && !instrument->Controller()->IsEcdPresent())
                    continue;
                bool opened = false;
                // Queued before the menu is shown, because the handler has to run in the event
                // loop that ShowPictureMenu spins while its menu is up. It reads the topics and
                // closes the menu, which lets the call return. Its captures are locals of this
                // loop turn, so it must have run by then.
                QTimer::singleShot(0, [&] {
                    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                        opened = true;
                        CollectTopics(menu, topics);
                        menu->close();
                    }
                });
                instrument->ShowPictureMenu(region, instrument->mapToGlobal(QPoint(10, 10)));
                // Without this check a menu that failed to open would merely leave its topics out,
                // and the tests would pass with less covered.
                EXPECT_TRUE(opened) << "picture menu " << region;
            }
        }
        // If a menu has already supplied the same topic, its entry stays and the F1 text is
        // dropped.
        topics.emplace(HelpGuide::PageTopic(page->GetPageKind()), QStringLiteral("F1 on tab %1").arg(tab));
    }
    return topics;
}

// A file that cannot be opened gives an empty string, which the caller has to check for. Text mode
// turns Windows line ends into plain line breaks.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST(HelpTopicsTest, EveryTopicTheProgramOpensIsAHeadingOfTheGuide)
{
    ProgramWindow window;
    ASSERT_TRUE(window.Ok());
    const std::map<QString, QString> topics = ProgramTopics(window);
    // The menus name topics of their own besides the pages' F1 topics.
    std::set<QString> pageTopics;
    // The set folds kinds that share a topic into one. Having more topics than that shows that the
    // menu walk found something: with four different page topics, at least five must have been
    // collected.
    for (int kind = 0; kind < 4; ++kind)
        pageTopics.insert(HelpGuide::PageTopic(kind));
    EXPECT_GT(topics.size(), pageTopics.size());

    const QString directory = HelpGuide::Directory();
    ASSERT_FALSE(directory.isEmpty());
    CHelpViewer viewer;
    // One viewer serves the whole loop, so each topic is opened from wherever the one before left
    // the view.
    viewer.show();
    for (const auto& [topic, where] : topics) {
        SCOPED_TRACE((topic + " from " + where).toStdString());
        // Checked in steps, so that a failure tells which link is broken: the topic has a table
        // entry, the chapter has the heading, and the viewer really goes there. The assertion on
        // the entry guards the dereferences after it.
        const HelpGuide::Topic* entry = HelpGuide::FindTopic(topic);
        ASSERT_NE(entry, nullptr) << "no entry in the topic table";
        EXPECT_TRUE(HelpGuide::Anchors(directory + "/" + entry->chapter).contains(entry->anchor))
            << entry->chapter.toStdString() << " has no heading #" << entry->anchor.toStdString();
        EXPECT_TRUE(viewer.OpenTopic(topic));
        EXPECT_EQ(viewer.Browser()->HeadingInView(), entry->anchor);
    }
    // The table holds no topic whose heading is missing either.
    for (const HelpGuide::Topic& entry : HelpGuide::Topics())
        EXPECT_TRUE(HelpGuide::Anchors(directory + "/" + entry.chapter).contains(entry.anchor))
            << entry.name.toStdString();
}

TEST(HelpTopicsTest, F1OpensTheViewerAtTheActivePagesTopic)
{
    ProgramWindow window;
    ASSERT_TRUE(window.Ok());
    // Nothing hands the service to the window; constructing it is all that happens here before F1
    // is pressed.
    CHelpService help;
    CMainFrame* frame = window.Frame();
    frame->show();
    frame->activateWindow();
    // Activation is asynchronous, and key presses are sent to the focus widget, which is
    // dependable once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    CGravikView* view = frame->GetView();
    for (int tab = 0; tab < view->GetPageCount(); ++tab) {
        window.ShowTab(tab);
        const int kind = view->GetCurrentPage()->GetPageKind();
        SCOPED_TRACE(kind);
        // The viewer shown in the round before may have taken the activation, so the frame claims
        // it back before the key press.
        frame->activateWindow();
        QApplication::processEvents();
        // A page may leave no widget with the focus; the key then goes to the frame itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame, Qt::Key_F1);
        QApplication::processEvents();
        ASSERT_NE(help.Viewer(), nullptr);
        EXPECT_TRUE(help.Viewer()->isVisible());
        const HelpGuide::Topic* topic = HelpGuide::FindTopic(HelpGuide::PageTopic(kind));
        ASSERT_NE(topic, nullptr);
        EXPECT_EQ(help.Viewer()->CurrentChapter(), topic->chapter);
        EXPECT_EQ(help.Viewer()->Browser()->HeadingInView(), topic->anchor);
        // Hidden again so that the visibility check of the next round proves that F1 brought the
        // viewer up, not that it was still open.
        help.Viewer()->hide();
    }
}

TEST(HelpTopicsTest, APagesWhatsThisOpensItsTopic)
{
    ProgramWindow window;
    ASSERT_TRUE(window.Ok());
    CHelpService help;
    window.ShowTab(0);
    // Looks through the actions directly in the menus of the menu bar, not in sub-menus. The
    // search does not stop at a match, so with several the last one is used.
    QAction* whatsThis = nullptr;
    for (QAction* item : window.Frame()->menuBar()->actions())
        if (item->menu())
            for (QAction* action : item->menu()->actions())
                if (HelpTopicCommand::TopicOf(action) == "Application Graph Help")
                    whatsThis = action;
    ASSERT_NE(whatsThis, nullptr);
    EXPECT_EQ(whatsThis->text(), "&What's This?");
    // Triggering the action stands for a click in the menu, so this covers the way from the menu
    // item through the service to the heading.
    whatsThis->trigger();
    ASSERT_NE(help.Viewer(), nullptr);
    EXPECT_EQ(help.Viewer()->Browser()->HeadingInView(), HelpGuide::FindTopic("Application Graph Help")->anchor);
    help.Viewer()->hide();
}

TEST(HelpViewerTest, ContentsHistoryAndSearch)
{
    CHelpViewer viewer;
    const QStringList chapters = HelpGuide::Chapters(HelpGuide::Directory());
    // Later lines index chapters[2], so a short or empty guide must end the test here.
    ASSERT_GE(chapters.size(), 10);
    EXPECT_EQ(chapters.first(), "README.md");
    // Rows and chapters have to correspond one to one, as row 2 is expected to open chapters[2]
    // below.
    ASSERT_EQ(viewer.Contents()->count(), chapters.size());

    // A contents row opens its chapter; back and forward walk the history.
    viewer.Contents()->setCurrentRow(2);
    EXPECT_EQ(viewer.CurrentChapter(), chapters[2]);
    ASSERT_TRUE(viewer.OpenTopic("Log Review Help"));
    const QString reviewChapter = viewer.CurrentChapter();
    viewer.Browser()->backward();
    EXPECT_EQ(viewer.CurrentChapter(), chapters[2]);
    // Going back has to move the selected contents row too, not just the text, or the list would
    // point at another chapter.
    EXPECT_EQ(viewer.Contents()->currentRow(), 2);
    viewer.Browser()->forward();
    EXPECT_EQ(viewer.CurrentChapter(), reviewChapter);

    // Search goes on into the following chapters and comes round to the first.
    viewer.OpenChapter(chapters.last());
    ASSERT_TRUE(viewer.Find("serial/by-id"));
    EXPECT_EQ(viewer.CurrentChapter(), "01-connecting.md");
    EXPECT_TRUE(viewer.Browser()->textCursor().hasSelection());
    // A search without a hit has to end with false after coming round, instead of circling through
    // the chapters.
    EXPECT_FALSE(viewer.Find("no chapter holds this text: qzxv"));
    EXPECT_FALSE(viewer.OpenTopic("No Such Help"));
}

TEST(HelpViewerTest, TheFirstTopicShownIsInViewAndAnUnknownOneShowsTheContents)
{
    CHelpService help;
    // A heading far down its chapter, in a window not shown before.
    EXPECT_TRUE(help.ShowTopic("Instrument Column Help"));
    ASSERT_NE(help.Viewer(), nullptr);
    // A scroll position above zero shows that the view moved down to the heading although the
    // window had just been made; staying at the top of the right chapter would not be enough.
    EXPECT_GT(help.Viewer()->Browser()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(help.Viewer()->Browser()->HeadingInView(), HelpGuide::FindTopic("Instrument Column Help")->anchor);
    // An unknown topic is reported as false, yet the viewer still ends up on the contents page, so
    // the reader is not left with nothing.
    EXPECT_FALSE(help.ShowTopic("No Such Help"));
    ASSERT_NE(help.Viewer(), nullptr);
    EXPECT_EQ(help.Viewer()->CurrentChapter(), "README.md");
}

TEST(HelpGuideTest, SlugsAsMarkdownViewersMakeThem)
{
    // The cases fix the rules: outer spaces go, letters become lower case, punctuation is dropped,
    // hyphens stay, and each inner space turns into a hyphen. In "Alarm & fault" the ampersand
    // vanishes but both spaces around it remain, hence the double hyphen.
    const std::pair<const char*, const char*> cases[] = {
        { "The Assay page", "the-assay-page" },
        { "  Connecting an instrument  ", "connecting-an-instrument" },
        { "Alarm & fault dial-out", "alarm--fault-dial-out" },
        { "Re-integration (on the PC)", "re-integration-on-the-pc" },
        { "\"Could not open file: %s!\"", "could-not-open-file-s" },
    };
    for (const auto& [heading, slug] : cases)
        EXPECT_EQ(HelpGuide::Slug(heading), slug) << heading;
}

TEST(HelpMessagesTest, EveryMessageTheProgramShowsIsExplainedInTroubleshooting)
{
    const QString root = QStringLiteral(ORVANE_SOURCE_DIR);
    const MessageScan scan = ScanMessages(root, { "data", "libs", "app" });
    // The data library's message hook forwards QuelShowMessage's texts, which
    // are collected at their own calls.
    QStringList unresolved;
    // An entry reads "path:line: expression". One such as "app/main.cpp:57: text" is passed over
    // whatever its line number; an entry that differs in file or in expression is kept and fails
    // the test.
    for (const QString& u : scan.unresolved)
        if (!u.startsWith("app/main.cpp:") || !u.endsWith(": text"))
            unresolved << u;
    EXPECT_TRUE(unresolved.isEmpty()) << "messages whose text cannot be traced:\n"
                                      << unresolved.join('\n').toStdString();
    // A scanner that finds nothing proves nothing.
    ASSERT_GT(scan.messages.size(), 40u);

    const QString chapter = ReadText(HelpGuide::Directory() + "/" + HelpGuide::FindTopic("Troubleshooting")->chapter);
    ASSERT_FALSE(chapter.isEmpty());
    QStringList missing;
    std::set<QString> seen;
    for (const ScannedMessage& m : scan.messages) {
        // The same text shown from several places is looked up once, and reported with the first
        // of them.
        if (!seen.insert(m.text).second)
            continue;
        // The pattern is not anchored, so the message may stand anywhere in the chapter, and a
        // line wrapped in the guide still matches.
        const QRegularExpression pattern(MessagePattern(m.text));
        if (!pattern.match(chapter).hasMatch())
            missing << m.where + ": " + m.text;
    }
    EXPECT_TRUE(missing.isEmpty()) << "messages missing from the troubleshooting chapter:\n"
                                   << missing.join('\n').toStdString();
}

TEST(HelpMessagesTest, APatternStandsForTheMessageWithAnyValues)
{
    // Anchored at both ends, so the whole text has to fit. The two conversions accept *name* and
    // *value*, %% accepts a plain percent sign, and the blank line in the message accepts the
    // single space before "At".
    const QRegularExpression pattern("^" + MessagePattern("File %s exits! Overwrite this file.\n\nAt %6.1f %%") + "$");
    EXPECT_TRUE(pattern.match("File *name* exits! Overwrite\nthis file. At *value* %").hasMatch());
    // Fails because a conversion needs at least one character, and nothing stands between "File"
    // and "exits!".
    EXPECT_FALSE(pattern.match("File exits! Overwrite this file. At 1 %").hasMatch());
    // Fails on the wording alone: outside the conversions the letters must agree exactly, and
    // "exists" is not "exits".
    EXPECT_FALSE(pattern.match("File a exists! Overwrite this file. At 1 %").hasMatch());
}
