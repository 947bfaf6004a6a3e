#include "data/QuelMessage.h"

#include "quelio/QuelLog.h"

#include <cstdio>

namespace {
QuelMessageHook& Hook()
{
    static QuelMessageHook hook;
    return hook;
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
