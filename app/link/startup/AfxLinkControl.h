#pragma once
// CAfxLinkControl: the application object's link operations carried out by
// the serial-link library (AfxBeginCommunications and the others).

#include "link/startup/LinkControl.h"

#include <memory>

class CAfxLinkControl : public ILinkControl
{
public:
    CAfxLinkControl();
    ~CAfxLinkControl() override;
    CAfxLinkControl(const CAfxLinkControl&) = delete;
    CAfxLinkControl& operator=(const CAfxLinkControl&) = delete;

    int BeginCommunications(const CString& port, int baud) override;
    int EndCommunications() override;
    int HangUp() override;
    CString LastError() const override;
    void SetEventListener(EventListener listener) override;

private:
    struct Connections; // to the link's signals
    std::unique_ptr<Connections> m_connections;
};
