#pragma once
// CDialOutController: the logic of the "Dial Out" dialog, without widgets.
// Dial initialises the modem and dials; Hang Up initialises it and hangs up
// (a dial still in progress is cancelled first). Each step runs
// asynchronously, so the window goes on meanwhile; the text to show in
// "Modem Status:" follows every step. Destroying the controller cancels the
// operation in progress.

#include "quelio/CString.h"

#include <QObject>

class IModemControl;

class CDialOutController : public QObject
{
    Q_OBJECT
public:
    explicit CDialOutController(IModemControl& modem, QObject* parent = nullptr);
    ~CDialOutController() override;

    // A number of blanks only is refused: the text says so, nothing is dialled.
    void Dial(const CString& number);
    static constexpr const char* kNoNumberText = "Enter the phone number to dial.";
    void HangUp();
    // Ends the operation in progress; the text becomes the modem's status.
    void Cancel();

    bool IsBusy() const { return m_step != Step::Idle; }
    bool IsDialling() const { return m_step == Step::DialInitialize || m_step == Step::Dialling; }
    // What "Modem Status:" shows; lines end with "\n".
    const CString& GetText() const { return m_text; }

signals:
    // The text or the busy state changed.
    void Changed();

private:
    enum class Step { Idle, DialInitialize, Dialling, HangInitialize, HangingUp };

    void SetStep(Step step, const CString& text);
    void OnDone(int result);

    IModemControl& m_modem;
    Step m_step = Step::Idle;
    CString m_number;
    CString m_text;
};
