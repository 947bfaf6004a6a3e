#include "shell/QtUiServices.h"

#include "qttext/QtText.h"
#include "shell/MainFrame.h"
#include "shell/ReasonDialog.h"
#include "shell/ShellLog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>

using QtText::ToCString;
using QtText::ToQString;

namespace {

QString Caption(const CString& caption)
{
    return caption.IsEmpty() ? QString::fromLatin1(CMainFrame::kAppTitle) : ToQString(caption);
}

QMessageBox::Icon BoxIcon(int icon, int buttons)
{
    switch (icon) {
    case IUiServices::Stop:
        return QMessageBox::Critical;
    case IUiServices::Question:
        return QMessageBox::Question;
    case IUiServices::Exclamation:
        return QMessageBox::Warning;
    case IUiServices::Information:
        return QMessageBox::Information;
    default:
        return buttons == IUiServices::YesNo || buttons == IUiServices::YesNoCancel ? QMessageBox::Question
                                                                                    : QMessageBox::Warning;
    }
}

} // namespace

// A window that may delete itself while a dialog is open over it (the splash
// closes itself on a timer and is deleted on close) would take the dialog
// with it: only windows that stay are parents.
bool QtUiServices::CanParent(const QWidget* window)
{
    return window && window->isVisible() && window->windowType() != Qt::SplashScreen
        && !window->testAttribute(Qt::WA_DeleteOnClose);
}

QWidget* QtUiServices::DialogParent()
{
    if (QWidget* active = QApplication::activeModalWidget(); CanParent(active))
        return active;
    if (QWidget* active = QApplication::activeWindow(); CanParent(active))
        return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<CMainFrame*>(top) && CanParent(top))
            return top;
    return nullptr;
}

// Runs a box made on the heap: if its parent goes while it is open, the box
// goes with the parent and is not deleted twice.
int QtUiServices::RunBox(QMessageBox* box)
{
    QPointer<QMessageBox> guard(box);
    const int answer = box->exec();
    delete guard.data();
    return guard ? answer : QMessageBox::Cancel;
}

int QtUiServices::Ask(const CString& text, const CString& caption, int buttons, int icon)
{
    auto* box = new QMessageBox(
        BoxIcon(icon, buttons), Caption(caption), ToQString(text), QMessageBox::NoButton, DialogParent());
    switch (buttons) {
    case OKCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case YesNoCancel:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case YesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box->setStandardButtons(QMessageBox::Ok);
        break;
    }
    // Escape answers Cancel where there is one, No for Yes/No.
    if (buttons == YesNo)
        box->setEscapeButton(QMessageBox::No);
    const int chosen = RunBox(box);
    qCInfo(lcShell) << "asked:" << text.c_str() << "answer" << chosen;
    switch (chosen) {
    case QMessageBox::Yes:
        return IdYes;
    case QMessageBox::No:
        return IdNo;
    case QMessageBox::Cancel:
        return IdCancel;
    default:
        return buttons == OK ? IdOk : (buttons == OKCancel ? IdCancel : IdOk);
    }
}

void QtUiServices::Show(const CString& text, const CString& caption, int icon)
{
    ShowDetail(text, CString(), caption, icon);
}

void QtUiServices::ShowDetail(const CString& text, const CString& detail, const CString& caption, int icon)
{
    auto* box = new QMessageBox(BoxIcon(icon, OK), Caption(caption), ToQString(text), QMessageBox::Ok, DialogParent());
    // Shown under the message, not folded away behind a button.
    if (!detail.IsEmpty())
        box->setInformativeText(ToQString(detail));
    qCInfo(lcShell) << "message:" << text.c_str() << detail.c_str();
    RunBox(box);
}

QString QtUiServices::ToQtFilter(const CString& filter)
{
    // Pairs of display name and patterns separated by "|"; an empty name ends the list.
    const QStringList parts = ToQString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i].trimmed().isEmpty() ? QString() : parts[i];
        if (name.isEmpty())
            break;
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            for (const QString& p : { pattern.trimmed(), pattern.trimmed().toLower(), pattern.trimmed().toUpper() })
                if (!p.isEmpty() && !patterns.contains(p))
                    patterns << p;
        }
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        filters << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

CString QtUiServices::ChooseOpenFile(const CString& title, const CString& filter, const CString& initial)
{
    const QString chosen = QFileDialog::getOpenFileName(DialogParent(), ToQString(title), ToQString(initial),
        ToQtFilter(filter), nullptr, QFileDialog::HideNameFilterDetails);
    return ToCString(chosen);
}

CString QtUiServices::ChooseSaveFile(const CString& title, const CString& filter, const CString& initial)
{
    // The dialog asks before replacing an existing file.
    const QString chosen = QFileDialog::getSaveFileName(DialogParent(), ToQString(title), ToQString(initial),
        ToQtFilter(filter), nullptr, QFileDialog::HideNameFilterDetails);
    return ToCString(chosen);
}

void QtUiServices::BeginBusy()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUiServices::EndBusy()
{
    QApplication::restoreOverrideCursor();
}

int QtUiServices::AskReason(const CString& prompt, const std::vector<CString>& recent, bool required, CString& reason)
{
    QStringList offered;
    for (const CString& text : recent)
        offered << ToQString(text);
    CReasonDialog dialog(ToQString(prompt), offered, required, DialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    reason = ToCString(dialog.GetReason());
    return 1;
}
