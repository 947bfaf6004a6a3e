#include "orvtool/ToolUiServices.h"

#include "orvtool/OrvTool.h"

int CToolUiServices::Ask(const CString& text, const CString&, int buttons, int)
{
    OrvError("refused: %s", OrvPrintable(text).c_str());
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
