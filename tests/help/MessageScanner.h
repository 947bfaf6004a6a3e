#pragma once
// Collects the texts of the messages the program can show from its sources:
// the first argument of every UiServices().Show / Ask / ShowDetail call and of
// every QuelShowMessage call. A text is taken where it is written: string
// literals in the argument, a k-named constant, a local variable's
// assignment, the parameter of a helper (followed to the helper's callers),
// or the literals of the function whose result is passed.

#include <QString>
#include <QStringList>

#include <vector>

struct ScannedMessage
{
    QString text; // as written, printf conversions included
    QString where; // "file:line" of the call that shows it
};

struct MessageScan
{
    std::vector<ScannedMessage> messages;
    QStringList unresolved; // "file:line: argument" that could not be traced to a text
};

// Scans the .cpp and .h files below each of dirs (relative to root).
MessageScan ScanMessages(const QString& root, const QStringList& dirs);

// A pattern matching the message with any text in place of its printf
// conversions and any white space (a line break in a paragraph) for a blank.
QString MessagePattern(const QString& text);
