/*
 * Defines the shell's log category, with warnings as the default threshold.
 */
#include "shell/ShellLog.h"

Q_LOGGING_CATEGORY(lcShell, "orvane.shell", QtWarningMsg)
