#pragma once
// CAfxModemControl: the asynchronous modem operations of the link that the
// serial-link library runs (AfxGetLink).

#include "link/instrument/ModemControl.h"

#include <QObject>

#include <deque>

class CLink;

class CAfxModemControl : public QObject, public IModemControl
{
    Q_OBJECT
public:
    explicit CAfxModemControl(CLink* link = nullptr, QObject* parent = nullptr);
    ~CAfxModemControl() override;

    void StartInitialize(Done done) override;
    void StartDial(const CString& number, Done done) override;
    void StartHangUp(Done done) override;
    void Cancel() override;
    CString GetStatus() override;

private:
    void OnModemDone(int result);

    CLink& m_link;
    // One entry per operation started, in order: the link reports each once,
    // a cancelled one too (its entry is then empty).
    std::deque<Done> m_pending;
};
