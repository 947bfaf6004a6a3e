/*
 * Defines the "orvane.notify" logging category, silent below warnings by default.
 */
#include "link/notify/NotifyLog.h"

Q_LOGGING_CATEGORY(lcNotify, "orvane.notify", QtWarningMsg)
