#pragma once
// CGuideBrowser: a text browser for the Markdown user guide. Qt renders the
// Markdown; a link's fragment ("04-instrument.md#the-pid") scrolls to the
// heading whose slug it is, since Markdown headings carry no anchors of
// their own in Qt's renderer.

#include <QTextBrowser>

class CGuideBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit CGuideBrowser(QWidget* parent = nullptr);

    // Scrolls to the heading with that slug; false when there is none.
    bool ScrollToHeading(const QString& slug);
    // The slug of the heading over the cursor's place when that is on
    // screen, else of the heading over the top of the view.
    QString HeadingInView() const;

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;
};
