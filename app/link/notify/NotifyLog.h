#pragma once
// The notifications' diagnostics category, "orvane.notify": queue and log
// files that could not be written, each delivery's outcome. Quiet unless
// enabled (QT_LOGGING_RULES). Secrets never go here.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcNotify)
