#pragma once
// Text and number helpers of the assay editor's page and dialogs: strings
// between CString and QString, numbers shown and read in the C locale, and the
// OK-time range check of a numeric field, which names the field and its range
// and hands the field back to the user with the typed text kept.

#include "quelio/CString.h"

#include <QString>

class QLineEdit;

namespace EditorFields {

QString ToQString(const CString& text);
CString ToCString(const QString& text);

// Up to seven significant digits, without trailing zeros ("%g" style).
QString FormatNumber(double value);
// The whole text as a number (C locale, surrounding blanks allowed).
bool ParseNumber(const QString& text, double& value);
// The value of edit, or fallback when its text is not a number.
double NumberOr(const QLineEdit* edit, double fallback);

// Reads the number of edit and checks low <= value <= high. Otherwise shows
// "<field> must be a number between <low> and <high>." (field without its
// trailing colon) with caption, puts the focus on edit with its text
// selected and returns false.
bool ReadRanged(QLineEdit* edit, const char* field, double low, double high, double& value, const CString& caption);
// The same for a whole number.
bool ReadWhole(QLineEdit* edit, const char* field, int low, int high, int& value, const CString& caption);
// The range message of ReadRanged.
CString RangeMessage(const char* field, double low, double high, bool whole);

} // namespace EditorFields

namespace EditorFields {
// A number of a result cell: "%8.3f" below 10, "%8.1f" below 100, else
// "%8.0f" (by magnitude); with blankZero an empty text for |v| < 0.001.
CString FormatResultCell(double value, bool blankZero = false);
} // namespace EditorFields
