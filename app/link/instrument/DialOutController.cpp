/*
 * Runs modem operations as a small state machine. Dial and HangUp enter an initialize step through
 * SetStep, which announces the new text and starts the matching modem operation. Its completion
 * arrives in OnDone, which moves on to the next step or back to Idle. A result of 1 is success;
 * with another result the sequence ends and the modem's status becomes the text.
 */
#include "link/instrument/DialOutController.h"

#include "link/instrument/ModemControl.h"

#include <QPointer>

CDialOutController::CDialOutController(IModemControl& modem, QObject* parent)
    : QObject(parent)
    , m_modem(modem)
    , m_text(modem.GetStatus())
{ }

CDialOutController::~CDialOutController()
{
    if (IsBusy())
        m_modem.Cancel();
}

void CDialOutController::SetStep(Step step, const CString& text)
{
    m_step = step;
    m_text = text;
    // Step and text are set before the signal, so a slot that calls IsBusy or GetText sees the new
    // state.
    emit Changed();
    if (step == Step::Idle)
        return;
    // A completion may come after the controller is gone; the guarded pointer is null by then and
    // the call does nothing.
    QPointer<CDialOutController> self(this);
    auto done = [self](int result) {
        if (self)
            self->OnDone(result);
    };
    switch (step) {
    case Step::DialInitialize:
    case Step::HangInitialize:
        m_modem.StartInitialize(done);
        break;
    case Step::Dialling:
        m_modem.StartDial(m_number, done);
        break;
    case Step::HangingUp:
        m_modem.StartHangUp(done);
        break;
    case Step::Idle:
        break;
    }
}

void CDialOutController::Dial(const CString& number)
{
    if (IsBusy())
        return;
    if (number.find_first_not_of(" \t") == CString::npos) {
        SetStep(Step::Idle, kNoNumberText);
        return;
    }
    m_number = number;
    SetStep(Step::DialInitialize, "Initializing the modem");
}

void CDialOutController::HangUp()
{
    // Cancel returns the step to Idle, so a dial lets the hang-up go on below, while a hang-up
    // already running still ends at the busy test.
    if (IsDialling())
        Cancel();
    if (IsBusy())
        return;
    SetStep(Step::HangInitialize, "Initializing the modem");
}

void CDialOutController::Cancel()
{
    if (!IsBusy())
        return;
    m_modem.Cancel();
    SetStep(Step::Idle, m_modem.GetStatus());
}

void CDialOutController::OnDone(int result)
{
    switch (m_step) {
    case Step::DialInitialize:
        if (result == 1)
            SetStep(Step::Dialling, "Dialing:\n    " + m_number);
        else
            SetStep(Step::Idle, m_modem.GetStatus());
        return;
    case Step::Dialling:
        SetStep(Step::Idle, result == 1 ? "Established connection.\n   " + m_modem.GetStatus() : m_modem.GetStatus());
        return;
    case Step::HangInitialize:
        if (result == 1)
            SetStep(Step::HangingUp, "Hanging Up.\nPlease wait...");
        else
            SetStep(Step::Idle, m_modem.GetStatus());
        return;
    case Step::HangingUp:
        SetStep(Step::Idle, result == 1 ? CString("Hang up successful!") : m_modem.GetStatus());
        return;
    case Step::Idle:
        return;
    }
}
