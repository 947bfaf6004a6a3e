/*
 * Locates the guide's directory and derives chapter order, titles and heading slugs from its
 * files. Topics tie a help name to a chapter and a slug, and the slug has to equal what Slug makes
 * of the heading's text. Nothing is cached apart from the topic table and the heading pattern, so
 * files are read again at each call.
 */
#include "help/HelpGuide.h"

#include "services/DocumentPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace HelpGuide {

namespace {

bool HoldsGuide(const QString& dir)
{
    // README.md is the mark of a guide. The empty name is refused first, since it would otherwise
    // test the root directory.
    return !dir.isEmpty() && QFileInfo::exists(dir + "/README.md");
}

} // namespace

QString Directory()
{
    const QString fromEnvironment = qEnvironmentVariable("ORVANE_HELP_DIR");
    // A variable that names a directory without the guide is passed over, and the search goes on.
    if (HoldsGuide(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    // applicationDirPath needs an application object; without one the installed place is skipped.
    // A program in /opt/x/bin looks in /opt/x/share/doc/orvane/user-guide.
    if (QCoreApplication::instance()) {
        const QString installed
            = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/doc/orvane/user-guide");
        if (HoldsGuide(installed))
            return installed;
    }
    const QString source = QStringLiteral(ORVANE_SOURCE_GUIDE_DIR);
    return HoldsGuide(source) ? source : QString();
}

QStringList Chapters(const QString& directory)
{
    QStringList files = QDir(directory).entryList({ "*.md" }, QDir::Files, QDir::Name);
    // Sorting by name puts digits before letters, so README.md would come last. The two-digit
    // prefixes matter too: "03" sorts before "11", but a bare "3" would follow it.
    files.removeAll("README.md");
    files.prepend("README.md");
    return files;
}

QString ChapterTitle(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QFileInfo(path).fileName();
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // For "## The PID" the first blank is at 2, so the title starts at 3. Without a blank
        // indexOf gives -1 and the whole line is kept.
        if (line.startsWith('#'))
            return line.mid(line.indexOf(' ') + 1).trimmed();
    }
    return QFileInfo(path).fileName();
}

const std::vector<Topic>& Topics()
{
    // Names are compared exactly, so they must match the strings in PageTopic and in the menus.
    // Renaming a heading in a chapter means changing its slug here.
    static const std::vector<Topic> topics = {
        { "Contents", "README.md", "orvane-user-guide" },
        { "Assay Page Help", "03-assay.md", "the-assay-page" },
        { "Application Graph Help", "03-assay.md", "the-assay-graph" },
        { "Instrument Page Help", "04-instrument.md", "the-instrument-page" },
        { "Instrument Graph Help", "04-instrument.md", "the-instrument-graphs" },
        { "Instrument PID Help", "04-instrument.md", "the-pid" },
        { "Instrument ECD Help", "04-instrument.md", "the-ecd" },
        { "Instrument Column Help", "04-instrument.md", "the-columns" },
        { "Log Review Help", "06-review.md", "log-review" },
        { "Compound Review Help", "06-review.md", "compound-review" },
        { "Remote Control Help", "11-remote-keypad.md", "the-remote-keypad" },
        { "Troubleshooting", "14-troubleshooting.md", "troubleshooting" },
    };
    return topics;
}

const Topic* FindTopic(const QString& name)
{
    for (const Topic& t : Topics())
        if (t.name == name)
            return &t;
    return nullptr;
}

QString PageTopic(int pageKind)
{
    switch (pageKind) {
    case PageKindAssay:
        return "Assay Page Help";
    case PageKindLog:
        return "Log Review Help";
    case PageKindInstrument:
        return "Instrument Page Help";
    case PageKindCompound:
        return "Compound Review Help";
    default:
        return "Contents";
    }
}

// Each blank becomes its own hyphen and dropped characters leave no trace: "Zero & Span" gives
// "zero--span".
QString Slug(const QString& heading)
{
    QString slug;
    for (QChar c : heading.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == '-' || c == '_')
            slug += c;
        else if (c == ' ')
            slug += '-';
    }
    return slug;
}

QStringList Anchors(const QString& path)
{
    QStringList anchors;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return anchors;
    QTextStream in(&file);
    // Takes one to six # signs followed by white space and leaves off closing ones: "## The PID
    // ##" captures "The PID".
    static const QRegularExpression heading(QStringLiteral("^#{1,6}\\s+(.*?)\\s*#*\\s*$"));
    bool fenced = false;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Lines inside a code fence are skipped, so a shell comment starting with # does not count
        // as a heading.
        if (line.startsWith("```"))
            fenced = !fenced;
        if (fenced)
            continue;
        QRegularExpressionMatch m = heading.match(line);
        if (m.hasMatch())
            anchors << Slug(m.captured(1));
    }
    return anchors;
}

} // namespace HelpGuide
