#pragma once
// The UI services of orvtool: no one to ask, so a question is written to
// standard error and refused (No, or Cancel where it can be cancelled);
// messages go to standard error, with their detail; file dialogs are
// cancelled. Commands that must go on where the program would ask decide
// that themselves.

#include "services/UiServices.h"

class CToolUiServices : public IUiServices
{
public:
    int Ask(const CString& text, const CString& caption, int buttons, int icon) override;
    void Show(const CString& text, const CString& caption, int icon) override;
    void ShowDetail(const CString& text, const CString& detail, const CString& caption, int icon) override;
    CString ChooseOpenFile(const CString&, const CString&, const CString&) override { return CString(); }
    CString ChooseSaveFile(const CString&, const CString&, const CString&) override { return CString(); }
    void BeginBusy() override { }
    void EndBusy() override { }
};
