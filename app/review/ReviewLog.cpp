/*
 * Defines the lcReview category, which by default lets warnings and above through.
 */
#include "review/ReviewLog.h"

Q_LOGGING_CATEGORY(lcReview, "orvane.review", QtWarningMsg)
