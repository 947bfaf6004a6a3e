#include "services/UiServices.h"

namespace {

class SilentUiServices : public IUiServices
{
public:
    int Ask(const CString&, const CString&, int buttons, int) override
    {
        return buttons == YesNo || buttons == YesNoCancel ? IdYes : IdOk;
    }
    void Show(const CString&, const CString&, int) override {}
    CString ChooseOpenFile(const CString&, const CString&, const CString&) override { return CString(); }
    CString ChooseSaveFile(const CString&, const CString&, const CString&) override { return CString(); }
    void BeginBusy() override {}
    void EndBusy() override {}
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
