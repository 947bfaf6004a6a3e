#pragma once
// Text fitting of the review pages: list cells trimmed to their columns and
// the directory label shortened to its width.

#include <QString>

#include <functional>

using TextWidth = std::function<int(const QString&)>;

// Trailing blanks are removed, and a text wider than the column width minus
// 4 pixels is cut character by character until the cut text plus "..." fits.
QString TrimCellText(const QString& text, int columnWidth, const TextWidth& width);
// While path is wider than room, the directories after the root are replaced
// by "..." one at a time ("/.../b/c", then "/.../c"); the last stays.
QString ShortenDirectoryText(const QString& path, int room, const TextWidth& width);
