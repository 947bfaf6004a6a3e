/*
 * Defines the logging category, with warnings and above enabled by default.
 */
#include "link/instrument/InstrumentLog.h"

Q_LOGGING_CATEGORY(lcInstrument, "orvane.instrument", QtWarningMsg)
