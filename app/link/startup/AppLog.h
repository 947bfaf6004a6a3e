#pragma once
// The application object's diagnostics category, "orvane.app": settings read
// and written, the data directory check, the link opened, lost and reopened.
// Quiet unless enabled (QT_LOGGING_RULES).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
