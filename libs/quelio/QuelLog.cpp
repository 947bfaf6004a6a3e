/*
 * Holds one process-wide hook and hands it each log line; with none installed the line is dropped.
 */
#include "quelio/QuelLog.h"

namespace {

QuelLogHook& Hook()
{
    static QuelLogHook hook;
    return hook;
}

} // namespace

QuelLogHook QuelSetLogHook(QuelLogHook hook)
{
    QuelLogHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

void QuelLog(QuelLogArea area, const CString& text)
{
    if (Hook())
        Hook()(area, text);
}
