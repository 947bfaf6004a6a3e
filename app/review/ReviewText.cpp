/*
 * Fits text to a pixel width by measuring candidate strings through the caller's width function,
 * so the result follows whatever font that measures with.
 */
#include "review/ReviewText.h"

#include <QRegularExpression>

QString TrimCellText(const QString& text, int columnWidth, const TextWidth& width)
{
    QString cell = text;
    while (!cell.isEmpty() && cell.back() == QLatin1Char(' '))
        cell.chop(1);
    // With 10 pixels a character and a column of 54, room is 50: "abcdefgh" is cut to "ab...". A
    // column too narrow for the dots still gets "...".
    const int room = columnWidth - 4;
    if (cell.isEmpty() || width(cell) <= room)
        return cell;
    const QString dots = QStringLiteral("...");
    while (!cell.isEmpty() && width(cell + dots) > room)
        cell.chop(1);
    return cell + dots;
}

QString ShortenDirectoryText(const QString& path, int room, const TextWidth& width)
{
    if (width(path) <= room)
        return path;
    // The root part: "/" or a drive such as "C:\".
    const int rootEnd = path.indexOf(QRegularExpression(QStringLiteral("[/\\\\]")));
    if (rootEnd < 0)
        return path;
    const QString root = path.left(rootEnd + 1);
    QString rest = path.mid(rootEnd + 1);
    QString shown = path;
    while (width(shown) > room) {
        const int next = rest.indexOf(QRegularExpression(QStringLiteral("[/\\\\]")));
        // The last name is never dropped, so the result can stay wider than room. "C:\a\b" becomes
        // "C:\...\b" and goes no further.
        if (next < 0)
            break;
        rest = rest.mid(next + 1);
        shown = root + QStringLiteral("...") + path.at(rootEnd) + rest;
    }
    return shown;
}
