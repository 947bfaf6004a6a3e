#pragma once
// The UI services of orvtool: no one to ask, so every question is answered
// Yes (or OK) and written to standard error as a warning; messages go to
// standard error, with their detail; file dialogs are cancelled.

#include "services/UiServices.h"

class CToolUiServices : public IUiServices
{
public:
    int Ask(const CString& text, const CString& caption, int buttons, int icon) override;
    void Show(const CString& text, const CString& caption, int icon) override;
    void ShowWithDetail(const CString& text, const CString& detail, const CString& caption, int icon) override;
    CString ChooseOpenFile(const CString&, const CString&, const CString&) override { return CString(); }
    CString ChooseSaveFile(const CString&, const CString&, const CString&) override { return CString(); }
    void BeginBusy() override { }
    void EndBusy() override { }
};
