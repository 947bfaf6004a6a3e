/*
 * Shows Markdown pages and finds headings in them by slug. A new source passes through
 * doSetSource, which loads the page without its fragment and then looks the fragment up among the
 * headings. The text cursor is the shared state: ScrollToHeading leaves it on the heading found,
 * and HeadingInView reads it back.
 */
#include "help/GuideBrowser.h"

#include "help/HelpGuide.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>

CGuideBrowser::CGuideBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    setOpenExternalLinks(true);
}

void CGuideBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type)
{
    QUrl page = name;
    const QString fragment = name.fragment();
    page.setFragment(QString());
    // A link within the page already shown skips the load and just scrolls; an empty document is
    // loaded even when the address matches.
    if (page != source().adjusted(QUrl::RemoveFragment) || document()->isEmpty())
        QTextBrowser::doSetSource(page, name.path().endsWith(".md") ? QTextDocument::MarkdownResource : type);
    if (!fragment.isEmpty())
        ScrollToHeading(fragment);
    else
        verticalScrollBar()->setValue(0);
}

bool CGuideBrowser::ScrollToHeading(const QString& slug)
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0 || HelpGuide::Slug(block.text()) != slug)
            continue;
        QTextCursor cursor(block);
        // Moving the cursor may scroll the view by itself, so the scroll bar is set afterwards to
        // bring the heading to the top. Near the document's end the bar stops short, and the
        // cursor still marks which heading was meant.
        setTextCursor(cursor);
        const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
        verticalScrollBar()->setValue(static_cast<int>(rect.top()));
        return true;
    }
    return false;
}

QString CGuideBrowser::HeadingInView() const
{
    // The cursor's block while it is on screen, else the block at the top.
    QTextBlock block = textCursor().block();
    const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
    const int top = verticalScrollBar()->value();
    // Scrolled to 1000 in a view 400 high, a cursor block from 900 to 920 is off screen, so the
    // block at the top counts instead.
    if (rect.bottom() < top || rect.top() > top + viewport()->height())
        block = cursorForPosition(QPoint(2, 2)).block();
    for (; block.isValid(); block = block.previous())
        if (block.blockFormat().headingLevel() > 0)
            return HelpGuide::Slug(block.text());
    return {};
}
