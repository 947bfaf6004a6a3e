#pragma once
// IUiMessages: how a component shows a message box. The program uses the Qt
// implementation (QtUiMessages); tests install one that records the texts.
// The program-wide UI services implement this interface as well.

#include "CString.h"

class IUiMessages
{
public:
    enum Icon { IconNone, IconInformation, IconWarning, IconError };

    virtual ~IUiMessages() = default;
    // A message box with one OK button.
    virtual void ShowMessage(const CString& text, const CString& caption, Icon icon) = 0;
};
