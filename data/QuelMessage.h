#pragma once
// The one way the data library reports a message to the user (file errors
// such as "Could not open file: %s!"). The program installs a hook that shows
// a message box; tests install one that records the texts. Without a hook the
// text goes to standard error.

#include "quelio/CString.h"

#include <functional>

using QuelMessageHook = std::function<void(const CString& text)>;

// Installs hook (an empty one restores the default) and returns the previous.
QuelMessageHook QuelSetMessageHook(QuelMessageHook hook);
void QuelShowMessage(const CString& text);
// The same with a detail: why it happened (the reason of a file error). The
// text stays the message; the hook reads the detail with QuelMessageDetail.
void QuelShowMessage(const CString& text, const CString& detail);
// The detail of the message being shown, empty when it has none; valid while
// the hook runs.
const CString& QuelMessageDetail();

// While in scope, messages are not shown (nor written to standard error):
// for callers that report a failure in their own way.
class CQuelQuietMessages
{
public:
    CQuelQuietMessages()
        : m_previous(QuelSetMessageHook([](const CString&) {}))
    { }
    ~CQuelQuietMessages() { QuelSetMessageHook(m_previous); }
    CQuelQuietMessages(const CQuelQuietMessages&) = delete;
    CQuelQuietMessages& operator=(const CQuelQuietMessages&) = delete;

private:
    QuelMessageHook m_previous;
};
