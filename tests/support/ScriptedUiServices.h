#pragma once
// Test UI services: records every message and question, answers questions
// and file dialogs from queues (default: Yes / OK, cancelled dialogs), counts
// the wait cursor. Installed for the lifetime of the object.

#include "services/UiServices.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class ScriptedUiServices : public IUiServices
{
public:
    struct Message
    {
        CString text;
        CString caption;
        int buttons; // -1 for Show
        int icon;
        CString detail; // ShowDetail's detail text
    };

    ScriptedUiServices() { m_previous = SetUiServices(this); }
    ~ScriptedUiServices() override { SetUiServices(m_previous); }

    int Ask(const CString& text, const CString& caption, int buttons, int icon) override
    {
        messages.push_back({ text, caption, buttons, icon, CString() });
        if (!answers.empty()) {
            int a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == YesNo || buttons == YesNoCancel ? IdYes : IdOk;
    }
    void Show(const CString& text, const CString& caption, int icon) override
    {
        messages.push_back({ text, caption, -1, icon, CString() });
        if (whileShown)
            whileShown(text);
    }
    void ShowDetail(const CString& text, const CString& detail, const CString& caption, int icon) override
    {
        messages.push_back({ text, caption, -1, icon, detail });
    }
    CString ChooseOpenFile(const CString& title, const CString& filter, const CString&) override
    {
        dialogFilters.push_back(filter);
        return NextFile(title);
    }
    CString ChooseSaveFile(const CString& title, const CString& filter, const CString&) override
    {
        dialogFilters.push_back(filter);
        return NextFile(title);
    }
    // Answers from reasons (an empty text cancels); "test reason" when none is queued.
    int AskReason(const CString& prompt, const std::vector<CString>& recent, bool required, CString& reason) override
    {
        reasonPrompts.push_back(prompt);
        recentOffered = recent;
        reasonRequired = required;
        reason = "test reason";
        if (!reasons.empty()) {
            reason = reasons.front();
            reasons.pop_front();
        }
        return reason.IsEmpty() ? 0 : 1;
    }
    void BeginBusy() override
    {
        ++busyDepth;
        ++busyCount;
    }
    void EndBusy() override { --busyDepth; }

    std::vector<CString> Texts() const
    {
        std::vector<CString> t;
        for (const Message& m : messages)
            t.push_back(m.text);
        return t;
    }

    std::vector<Message> messages;
    // Runs while a Show box is "open" (a test may run the event loop in it,
    // as a modal box does).
    std::function<void(const CString&)> whileShown;
    std::deque<int> answers;
    std::deque<CString> files;
    std::deque<CString> reasons;
    std::vector<CString> reasonPrompts;
    std::vector<CString> recentOffered;
    bool reasonRequired = false;
    std::vector<CString> dialogTitles;
    std::vector<CString> dialogFilters;
    int busyDepth = 0;
    int busyCount = 0;

private:
    CString NextFile(const CString& title)
    {
        dialogTitles.push_back(title);
        if (files.empty())
            return CString();
        CString f = files.front();
        files.pop_front();
        return f;
    }

    IUiServices* m_previous = nullptr;
};
