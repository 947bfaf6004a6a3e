#pragma once
// IUiServices: every question, message box, file dialog and wait cursor that
// the program's logic needs goes through this interface. The program installs
// the Qt implementation; tests install a scripted one that records each text
// and answers from a queue. Logic that uses it never includes a widget header.

#include "quelio/CString.h"

#include <memory>
#include <vector>

class IUiServices
{
public:
    // Button sets and answers, with the values of the message-box API the
    // program was designed around.
    enum Buttons { OK = 0, OKCancel = 1, YesNoCancel = 3, YesNo = 4 };
    enum Answer { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };
    enum Icon { NoIcon = 0, Stop = 0x10, Question = 0x20, Exclamation = 0x30, Information = 0x40 };

    virtual ~IUiServices() = default;

    // A modal message box; returns the button chosen.
    virtual int Ask(const CString& text, const CString& caption, int buttons, int icon) = 0;
    // A modal message box with an OK button.
    virtual void Show(const CString& text, const CString& caption, int icon) = 0;
    // The same with a detail text under the message: the reason of a failure,
    // the name of what failed. Without a form of its own the detail goes on
    // a line of its own after the text.
    virtual void ShowDetail(const CString& text, const CString& detail, const CString& caption, int icon)
    {
        Show(detail.IsEmpty() ? text : CString(text + "\n\n" + detail), caption, icon);
    }
    // File dialogs. filter uses the "Name (*.ext)|*.ext|" form of the pages;
    // an empty result means the user cancelled.
    virtual CString ChooseOpenFile(const CString& title, const CString& filter, const CString& initial) = 0;
    virtual CString ChooseSaveFile(const CString& title, const CString& filter, const CString& initial) = 0;
    // Asks why a stored record is changed: prompt says what changes, recent
    // reasons are offered to choose from; when required, an empty reason is
    // not accepted. 1 with the reason, 0 when the user cancelled (the change
    // is then not made). Without a user nothing is agreed to.
    virtual int AskReason(const CString& prompt, const std::vector<CString>& recent, bool required, CString& reason)
    {
        (void)prompt, (void)recent, (void)required, (void)reason;
        return 0;
    }
    // The wait cursor: shown from BeginBusy until the matching EndBusy.
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
};

// The services in force. Never null: without an installed implementation a
// silent one refuses every question (No, or Cancel where the buttons offer
// it; OK for a plain OK), writes questions and messages to standard error and
// cancels file dialogs, so that nothing is overwritten or discarded unasked.
IUiServices& UiServices();
// Installs services (null restores the silent default) and returns the previous.
IUiServices* SetUiServices(IUiServices* services);

// Shows the wait cursor for the lifetime of the scope.
class BusyScope
{
public:
    BusyScope() { UiServices().BeginBusy(); }
    ~BusyScope() { UiServices().EndBusy(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};
