#pragma once
// The review pages' diagnostics category, "orvane.review": files that could
// not be saved or deleted, reports that could not be printed.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcReview)
