#pragma once
// The link's diagnostics category, "orvane.link": port opens, failures and
// losses, reopen attempts. Quiet unless enabled (QT_LOGGING_RULES).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLink)
