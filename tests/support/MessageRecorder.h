#pragma once
// Records the data library's user messages for the lifetime of the object.

#include "data/QuelMessage.h"

#include <vector>

class MessageRecorder
{
public:
    MessageRecorder()
    {
        m_previous = QuelSetMessageHook([this](const CString& text) { m_texts.push_back(text); });
    }
    ~MessageRecorder() { QuelSetMessageHook(m_previous); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const std::vector<CString>& Texts() const { return m_texts; }

private:
    QuelMessageHook m_previous;
    std::vector<CString> m_texts;
};
