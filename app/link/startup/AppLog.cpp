/*
 * Defines the application's log category, which by default passes warnings and above.
 */
#include "link/startup/AppLog.h"

Q_LOGGING_CATEGORY(lcApp, "orvane.app", QtWarningMsg)
