/*
 * Connects the log hook to Qt's logging categories while a CLogRouting object exists: the
 * constructor installs a lambda that picks the category by area, and the destructor installs an
 * empty hook.
 */
#include "LogRouting.h"

#include "quelio/QuelLog.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcArchive, "orvane.archive", QtWarningMsg)
Q_LOGGING_CATEGORY(lcData, "orvane.data", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDocument, "orvane.document", QtWarningMsg)

const QLoggingCategory& CategoryOf(QuelLogArea area)
{
    switch (area) {
    case QuelLogArea::Archive:
        return lcArchive();
    case QuelLogArea::Data:
        return lcData();
    case QuelLogArea::Document:
        return lcDocument();
    }
    // Any other area value is logged as data.
    return lcData();
}

} // namespace

CLogRouting::CLogRouting()
{
    QuelSetLogHook([](QuelLogArea area, const CString& text) {
        const QLoggingCategory& category = CategoryOf(area);
        // Tested first so that a disabled category costs no UTF-8 conversion.
        if (category.isInfoEnabled())
            QMessageLogger().info(category).noquote()
                << QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    });
}

CLogRouting::~CLogRouting()
{
    QuelSetLogHook({});
}
