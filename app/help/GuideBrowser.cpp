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
        setTextCursor(cursor);
        const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
        verticalScrollBar()->setValue(static_cast<int>(rect.top()));
        return true;
    }
    return false;
}

QString CGuideBrowser::HeadingInView() const
{
    QTextBlock block = textCursor().block();
    for (; block.isValid(); block = block.previous())
        if (block.blockFormat().headingLevel() > 0)
            return HelpGuide::Slug(block.text());
    return {};
}
