/*
 * Turns a message request into a modal Qt box with an OK button, translating the interface's icon
 * to Qt's.
 */
#include "QtUiMessages.h"

#include "GraphText.h"

#include <QMessageBox>

void QtUiMessages::ShowMessage(const CString& text, const CString& caption, Icon icon)
{
    QMessageBox::Icon qtIcon = QMessageBox::NoIcon;
    switch (icon) {
    case IconInformation:
        qtIcon = QMessageBox::Information;
        break;
    case IconWarning:
        qtIcon = QMessageBox::Warning;
        break;
    case IconError:
        qtIcon = QMessageBox::Critical;
        break;
    case IconNone:
        break;
    }
    QMessageBox box(qtIcon, GraphQString(caption), GraphQString(text), QMessageBox::Ok, m_parent);
    // Runs a nested event loop: the caller waits until the box closes, while timers and posted
    // events still run.
    box.exec();
}

QtUiMessages& QtUiMessages::Default()
{
    static QtUiMessages instance;
    return instance;
}
