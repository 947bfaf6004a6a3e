#pragma once
// HelpGuide: where the user guide lives and how help topics find their place
// in it, without widgets. The guide is Markdown, one file per chapter, in
// docs/user-guide/ of the source tree or share/doc/orvane/user-guide/ of an
// installation. A topic is a heading in a chapter; its anchor is the heading's
// slug (lower case, blanks as "-", punctuation dropped), as web viewers of
// Markdown make it, so the same links work in the program and outside it.

#include <QString>
#include <QStringList>

#include <vector>

namespace HelpGuide {

struct Topic
{
    QString name; // as the menus name it: "Instrument Graph Help"
    QString chapter; // file name in the guide: "instrument.md"
    QString anchor; // heading slug: "the-graphs"
};

// The guide's directory: $ORVANE_HELP_DIR, else the installed guide beside
// the program (<prefix>/share/doc/orvane/user-guide), else the source tree's.
// Empty when none of them holds the guide.
QString Directory();
// The chapters in reading order (README.md first, then the numbered files).
QStringList Chapters(const QString& directory);
// The first heading of a chapter, for the contents list.
QString ChapterTitle(const QString& path);

// Every topic the program's help commands and pages open.
const std::vector<Topic>& Topics();
// The topic of that name, or null.
const Topic* FindTopic(const QString& name);
// The topic F1 opens on a page of that kind (services/DocumentPage.h).
QString PageTopic(int pageKind);

QString Slug(const QString& heading);
// The slugs of the headings of a Markdown file.
QStringList Anchors(const QString& path);

} // namespace HelpGuide
