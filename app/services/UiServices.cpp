#include "services/UiServices.h"

#include <cstdio>

namespace {

// Without a user nothing is agreed to: a question is refused (No, or Cancel
// where it can be cancelled) and, like every message, written to standard
// error so that it is not lost.
class SilentUiServices : public IUiServices
{
public:
    int Ask(const CString& text, const CString&, int buttons, int) override
    {
        std::fprintf(stderr, "question refused (no user): %s\n", text.c_str());
        switch (buttons) {
        case YesNo:
            return IdNo;
        case OK:
            return IdOk;
        default:
            return IdCancel;
        }
    }
    void Show(const CString& text, const CString&, int) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    CString ChooseOpenFile(const CString&, const CString&, const CString&) override { return CString(); }
    CString ChooseSaveFile(const CString&, const CString&, const CString&) override { return CString(); }
    void BeginBusy() override { }
    void EndBusy() override { }
};

SilentUiServices g_silent;
IUiServices* g_services = &g_silent;

} // namespace

IUiServices& UiServices()
{
    return *g_services;
}

IUiServices* SetUiServices(IUiServices* services)
{
    IUiServices* previous = g_services == &g_silent ? nullptr : g_services;
    g_services = services ? services : &g_silent;
    return previous;
}
