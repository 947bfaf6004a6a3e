/*
 * Converts between numbers and the text of edit fields, and checks fields against their limits.
 * ParseNumber does the reading; ReadRanged and ReadWhole add the limits and, through Refuse, show
 * the message and return the user to the field, while NumberOr falls back silently. The output
 * value is written only on success, so a caller's variable keeps its old value after a refusal.
 */
#include "dialogs/EditorFields.h"

#include "qttext/QtText.h"
#include "services/UiServices.h"

#include <QLineEdit>

#include <cmath>
#include <cstdlib>

namespace EditorFields {

// The program's one string conversion (UTF-8, other bytes as Latin-1).
QString ToQString(const CString& text)
{
    return QtText::ToQString(text);
}

CString ToCString(const QString& text)
{
    return QtText::ToCString(text);
}

QString FormatNumber(double value)
{
    return ToQString(QuelFormat("%.7g", value));
}

bool ParseNumber(const QString& text, double& value)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty())
        return false;
    // strtod follows LC_NUMERIC, which the program keeps at "C".
    char* end = nullptr;
    const double parsed = std::strtod(bytes.constData(), &end);
    // strtod must have used every byte, so "12abc" fails; the finite test refuses "inf", "nan" and
    // an overflow such as 1e999.
    if (end != bytes.constData() + bytes.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

double NumberOr(const QLineEdit* edit, double fallback)
{
    double value = 0;
    // A null edit gives the fallback too.
    return edit && ParseNumber(edit->text(), value) ? value : fallback;
}

CString RangeMessage(const char* field, double low, double high, bool whole)
{
    CString name(field);
    // "Slope Up:" becomes "Slope Up".
    while (!name.empty() && (name.back() == ':' || name.back() == ' '))
        name.pop_back();
    return QuelFormat("%s must be a %s between %s and %s.", name.c_str(), whole ? "whole number" : "number",
        ToCString(FormatNumber(low)).c_str(), ToCString(FormatNumber(high)).c_str());
}

namespace {

bool Refuse(QLineEdit* edit, const CString& message, const CString& caption)
{
    // The false returned below lets a reader pass the refusal on in one statement.
    UiServices().Show(message, caption, IUiServices::Exclamation);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return false;
}

} // namespace

bool ReadRanged(QLineEdit* edit, const char* field, double low, double high, double& value, const CString& caption)
{
    double parsed = 0;
    // A float field holds the nearest float to what was typed: compare that,
    // so that a bound typed exactly (0.1) is accepted.
    if (!ParseNumber(edit->text(), parsed) || static_cast<float>(parsed) < static_cast<float>(low)
        || static_cast<float>(parsed) > static_cast<float>(high))
        return Refuse(edit, RangeMessage(field, low, high, false), caption);
    value = parsed;
    return true;
}

bool ReadWhole(QLineEdit* edit, const char* field, int low, int high, int& value, const CString& caption)
{
    double parsed = 0;
    // Compared as doubles before the cast, so that a typed 1e20 is refused instead of overflowing
    // int.
    if (!ParseNumber(edit->text(), parsed) || parsed != std::floor(parsed) || parsed < low || parsed > high)
        return Refuse(edit, RangeMessage(field, low, high, true), caption);
    value = static_cast<int>(parsed);
    return true;
}

} // namespace EditorFields

namespace EditorFields {

CString FormatResultCell(double value, bool blankZero)
{
    const double magnitude = std::fabs(value);
    if (blankZero && magnitude < 0.001)
        return CString();
    // The format is chosen before rounding: 9.9996 still takes "%8.3f" and shows as 10.000.
    return QuelFormat(magnitude < 10 ? "%8.3f" : magnitude < 100 ? "%8.1f" : "%8.0f", value);
}

} // namespace EditorFields
