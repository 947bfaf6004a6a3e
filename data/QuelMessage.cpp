/*
 * Passes user messages to one replaceable hook, or to standard error while none is set. Hook and
 * detail are function-local statics, built on first use and shared by all callers.
 */
#include "data/QuelMessage.h"

#include "quelio/QuelLog.h"

#include <cstdio>

namespace {
QuelMessageHook& Hook()
{
    static QuelMessageHook hook;
    return hook;
}

CString& Detail()
{
    static CString detail;
    return detail;
}
} // namespace

QuelMessageHook QuelSetMessageHook(QuelMessageHook hook)
{
    QuelMessageHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

void QuelShowMessage(const CString& text)
{
    QuelLog(QuelLogArea::Data, "message: " + text);
    if (Hook())
        Hook()(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

void QuelShowMessage(const CString& text, const CString& detail)
{
    // Put back afterwards, so that a detailed message shown from inside the hook leaves the outer
    // message's detail readable.
    CString previous = Detail();
    Detail() = detail;
    if (Hook())
        Hook()(text);
    else if (detail.empty())
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        std::fprintf(stderr, "%s (%s)\n", text.c_str(), detail.c_str());
    Detail() = previous;
}

const CString& QuelMessageDetail()
{
    return Detail();
}
