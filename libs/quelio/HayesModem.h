#pragma once
// CHayesModem: the modem dialogue of CHayesDialogue run to completion over a
// line with blocking waits: each operation returns when the modem has
// answered or its time is up (a dial waits up to a minute). For callers that
// may block: the alarm dial on its own thread, and the blocking Afx modem
// operations.

#include "quelio/CString.h"
#include "quelio/HayesDialogue.h"
#include "quelio/ModemLine.h"

#include <cstddef>
#include <cstdint>

class CHayesModem
{
public:
    explicit CHayesModem(IModemLine& line, const CHayesTiming& timing = {});

    // The operations of CHayesDialogue; 1 = done.
    int Initialize();
    int Dial(const char* number);
    int HangUp();
    // Sends text to the far end; only in data mode. 1 = written.
    int SendText(const char* text);

    const CString& GetStatus() const { return m_dialogue.GetStatus(); }
    bool IsConnected() const { return m_dialogue.IsConnected(); }
    bool IsDataMode() const { return m_dialogue.IsDataMode(); }
    bool IsCommandMode() const { return m_dialogue.IsCommandMode(); }
    void WatchData(const uint8_t* bytes, size_t count) { m_dialogue.WatchData(bytes, count); }
    static bool IsDialable(const char* number) { return CHayesDialogue::IsDialable(number); }

    // The state machine underneath, for drivers that run it asynchronously
    // between blocking operations.
    CHayesDialogue& Dialogue() { return m_dialogue; }

private:
    // Runs the operation just started until it ends; its result.
    int Run();
    // Discards what the line holds already.
    void Drain();
    bool Flush();

    IModemLine& m_line;
    CHayesDialogue m_dialogue;
};
