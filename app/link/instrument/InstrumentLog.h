#pragma once
// The Instrument page's diagnostics category, "orvane.instrument": records
// ignored because they ended short, log entries that could not be stored.
// Quiet unless enabled (QT_LOGGING_RULES).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcInstrument)
