/*
 * Puts a chapter list, a browser and a search field in one window and keeps them in step. Topics,
 * list clicks and searches go through OpenChapter, which sets the browser's source; the browser's
 * sourceChanged signal then moves the list selection, also after Back, Forward or a link. Rows of
 * the list and entries of m_chapters share the same index, so both must be filled in the same
 * order.
 */
#include "help/HelpViewer.h"

#include "help/GuideBrowser.h"
#include "help/HelpGuide.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTextStream>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

CHelpViewer::CHelpViewer(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_directory(HelpGuide::Directory())
{
    setWindowTitle("Orvane Help");
    resize(900, 640);
    m_browser = new CGuideBrowser;
    m_contents = new QListWidget;
    m_search = new QLineEdit;
    m_search->setPlaceholderText("Search the guide");
    m_search->setClearButtonEnabled(true);
    m_back = new QToolButton;
    m_back->setText("< &Back");
    m_forward = new QToolButton;
    m_forward->setText("&Forward >");
    auto* home = new QToolButton;
    home->setText("&Contents");

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addWidget(home);
    bar->addStretch();
    bar->addWidget(new QLabel("&Find:"));
    bar->addWidget(m_search, 1);
    // Item 4 is the label: three buttons and the stretch come before it. Adding something to the
    // bar ahead of it shifts this index.
    qobject_cast<QLabel*>(bar->itemAt(4)->widget())->setBuddy(m_search);

    auto* split = new QSplitter;
    split->addWidget(m_contents);
    split->addWidget(m_browser);
    split->setStretchFactor(1, 3);
    // The widgets above were made without a parent; placing them in this window's layout makes the
    // window own them.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(split, 1);

    if (!m_directory.isEmpty()) {
        m_chapters = HelpGuide::Chapters(m_directory);
        for (const QString& chapter : m_chapters)
            m_contents->addItem(HelpGuide::ChapterTitle(m_directory + "/" + chapter));
        m_browser->setSearchPaths({ m_directory });
    } else {
        // m_chapters stays empty here, so OpenChapter and Find return false at once and this
        // notice remains on screen.
        m_browser->setMarkdown("# The user guide is missing\n\nIt is installed with the program in "
                               "`share/doc/orvane/user-guide`; `ORVANE_HELP_DIR` can name another place.");
    }

    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
    connect(home, &QToolButton::clicked, this, [this] { OpenTopic("Contents"); });
    connect(m_contents, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means no selection. A chapter already on show is not opened again, which would
        // throw the reader back to its top.
        if (row >= 0 && row < m_chapters.size() && CurrentChapter() != m_chapters[row])
            OpenChapter(m_chapters[row]);
    });
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        int row = static_cast<int>(m_chapters.indexOf(CurrentChapter()));
        if (row >= 0 && m_contents->currentRow() != row) {
            // Keeps the selection from coming back through currentRowChanged as a request to open
            // the chapter.
            QSignalBlocker block(m_contents);
            m_contents->setCurrentRow(row);
        }
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { Find(m_search->text()); });
}

QString CHelpViewer::CurrentChapter() const
{
    return QFileInfo(m_browser->source().path()).fileName();
}

bool CHelpViewer::OpenChapter(const QString& chapter, const QString& anchor)
{
    if (m_directory.isEmpty() || !m_chapters.contains(chapter))
        return false;
    QUrl url = QUrl::fromLocalFile(m_directory + "/" + chapter);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    m_browser->setSource(url, QTextDocument::MarkdownResource);
    // The page is shown even when the heading is missing; the result tells whether the browser
    // ended up at the anchor. This works because scrolling to a heading leaves the cursor on it.
    return anchor.isEmpty() || m_browser->HeadingInView() == anchor;
}

bool CHelpViewer::OpenTopic(const QString& topic)
{
    const HelpGuide::Topic* t = HelpGuide::FindTopic(topic);
    if (!t)
        return false;
    return OpenChapter(t->chapter, t->anchor);
}

bool CHelpViewer::Find(const QString& text)
{
    if (text.isEmpty() || m_chapters.isEmpty())
        return false;
    // Searches on from the cursor, so pressing Enter again goes to the next match.
    if (m_browser->find(text))
        return true;
    int start = static_cast<int>(m_chapters.indexOf(CurrentChapter()));
    // With three chapters and the second one open (start 1), the order is 2, 0, 1. The last step
    // returns to the current chapter to cover the part before the cursor. If the open page is no
    // chapter, start is -1 and the search begins at index 0.
    for (int step = 1; step <= m_chapters.size(); ++step) {
        const QString chapter = m_chapters[(start + step) % m_chapters.size()];
        QFile file(m_directory + "/" + chapter);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        // Checking the raw file first spares loading chapters without the text. A hit may lie in
        // markup that is not displayed, such as a link target, so the browser has to find it as
        // well.
        if (!QTextStream(&file).readAll().contains(text, Qt::CaseInsensitive))
            continue;
        OpenChapter(chapter);
        // Reopening the current chapter does not reload it, so the cursor would stay where it was
        // and the earlier text would be missed.
        m_browser->moveCursor(QTextCursor::Start);
        if (m_browser->find(text))
            return true;
    }
    return false;
}
