#include "shell/QtUiServices.h"

#include "qttext/QtText.h"
#include "shell/MainFrame.h"
#include "shell/ProgramEnd.h"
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

// What a box answers when none of its buttons was chosen: Cancel where there
// is one, No for Yes/No, OK for a plain OK.
int Refusal(int buttons)
{
    switch (buttons) {
    case IUiServices::YesNo:
        return IUiServices::IdNo;
    case IUiServices::OK:
        return IUiServices::IdOk;
    default:
        return IUiServices::IdCancel;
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
    if (!guard)
        return QMessageBox::Cancel;
    delete box;
    return answer;
}

int QtUiServices::Ask(const CString& text, const CString& caption, int buttons, int icon)
{
    // The program is ending: nobody is asked, nothing changes.
    if (ProgramEnd::IsRequested()) {
        qCInfo(lcShell) << "not asked while ending:" << text.c_str();
        return Refusal(buttons);
    }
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
    int chosen = RunBox(box);
    if (ProgramEnd::IsRequested())
        chosen = QMessageBox::NoButton; // ended by the end of the program, not by the user
    qCInfo(lcShell) << "asked:" << text.c_str() << "answer" << chosen;
    switch (chosen) {
    case QMessageBox::Yes:
        return IdYes;
    case QMessageBox::No:
        return IdNo;
    case QMessageBox::Ok:
        return IdOk;
    default:
        // Cancel, or a box that ended without a button (its parent went, the
        // program is ending): the answer that changes nothing.
        return Refusal(buttons);
    }
}

void QtUiServices::Show(const CString& text, const CString& caption, int icon)
{
    ShowDetail(text, CString(), caption, icon);
}

void QtUiServices::ShowDetail(const CString& text, const CString& detail, const CString& caption, int icon)
{
    if (ProgramEnd::IsRequested()) {
        qCInfo(lcShell) << "not shown while ending:" << text.c_str() << detail.c_str();
        return;
    }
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
    if (ProgramEnd::IsRequested())
        return CString();
    const QString chosen = QFileDialog::getOpenFileName(DialogParent(), ToQString(title), ToQString(initial),
        ToQtFilter(filter), nullptr, QFileDialog::HideNameFilterDetails);
    return ProgramEnd::IsRequested() ? CString() : ToCString(chosen);
}

CString QtUiServices::ChooseSaveFile(const CString& title, const CString& filter, const CString& initial)
{
    if (ProgramEnd::IsRequested())
        return CString();
    // The dialog asks before replacing an existing file.
    const QString chosen = QFileDialog::getSaveFileName(DialogParent(), ToQString(title), ToQString(initial),
        ToQtFilter(filter), nullptr, QFileDialog::HideNameFilterDetails);
    return ProgramEnd::IsRequested() ? CString() : ToCString(chosen);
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
