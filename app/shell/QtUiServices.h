#pragma once
// QtUiServices: the program's UI services drawn with Qt: message boxes,
// file dialogs and the wait cursor. A message box without an icon gets the
// usual one for its buttons (exclamation for OK, question for Yes/No); an
// empty caption shows the program's name. Once the end of the program is
// requested (ProgramEnd) nothing is shown: a question gets the answer that
// changes nothing (Cancel, or No for Yes/No), a file dialog is cancelled.

#include "services/UiServices.h"

#include <QString>

class QMessageBox;
class QWidget;

class QtUiServices : public IUiServices
{
public:
    int Ask(const CString& text, const CString& caption, int buttons, int icon) override;
    void Show(const CString& text, const CString& caption, int icon) override;
    void ShowDetail(const CString& text, const CString& detail, const CString& caption, int icon) override;
    CString ChooseOpenFile(const CString& title, const CString& filter, const CString& initial) override;
    CString ChooseSaveFile(const CString& title, const CString& filter, const CString& initial) override;
    int AskReason(const CString& prompt, const std::vector<CString>& recent, bool required, CString& reason) override;
    void BeginBusy() override;
    void EndBusy() override;

    // "Name (*.EXT)|*.ext;*.ex2|...||" as Qt name filters ("Name (*.EXT) (*.ext
    // *.EXT *.ex2 *.EX2);;..."), each pattern also in the other case so that
    // files named on either system match.
    static QString ToQtFilter(const CString& filter);

    // The parent of the next dialog: the active modal dialog, the active
    // window or the main frame, never a window that may delete itself (the
    // splash); null when there is none.
    static QWidget* DialogParent();

private:
    static bool CanParent(const QWidget* window);
    static int RunBox(QMessageBox* box);
};
