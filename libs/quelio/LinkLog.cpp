/*
 * Defines lcLink once, with debug and info messages off by default.
 */
#include "quelio/LinkLog.h"

Q_LOGGING_CATEGORY(lcLink, "orvane.link", QtWarningMsg)
