/*
 * Answers questions with a refusing button and writes message text through OrvError, so a command
 * never waits for a user.
 */
#include "orvtool/ToolUiServices.h"

#include "orvtool/OrvTool.h"

int CToolUiServices::Ask(const CString& text, const CString&, int buttons, int)
{
    OrvError("refused: %s", OrvPrintable(text).c_str());
    // A box with only OK has nothing to refuse, so it gets IdOk; button sets not named here get
    // Cancel.
    switch (buttons) {
    case YesNo:
        return IdNo;
    case OK:
        return IdOk;
    default:
        return IdCancel;
    }
}

void CToolUiServices::Show(const CString& text, const CString&, int)
{
    OrvError("%s", OrvPrintable(text).c_str());
}

void CToolUiServices::ShowDetail(const CString& text, const CString& detail, const CString& caption, int icon)
{
    if (detail.empty())
        Show(text, caption, icon);
    else
        OrvError("%s (%s)", OrvPrintable(text).c_str(), OrvPrintable(detail).c_str());
}
