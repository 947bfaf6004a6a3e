#pragma once
// The shell's diagnostics category, "orvane.shell": every message box and
// question shown, with its answer. Quiet unless enabled (QT_LOGGING_RULES).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcShell)
