#pragma once
// QtUiMessages: IUiMessages shown with QMessageBox.

#include "UiMessages.h"

class QWidget;

class QtUiMessages : public IUiMessages
{
public:
    explicit QtUiMessages(QWidget* parent = nullptr)
        : m_parent(parent)
    { }
    void ShowMessage(const CString& text, const CString& caption, Icon icon) override;

    // A shared instance with no parent window.
    static QtUiMessages& Default();

private:
    QWidget* m_parent;
};
