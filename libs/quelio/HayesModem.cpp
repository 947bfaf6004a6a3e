/*
 * Drives the dialogue from a blocking loop: write what is queued, wait for input until the next
 * deadline, then pass on the bytes and the time. The three operations start the dialogue and enter
 * Run, giving 0 if another is still running.
 */
#include "quelio/HayesModem.h"

#include <algorithm>
#include <climits>

CHayesModem::CHayesModem(IModemLine& line, const CHayesTiming& timing)
    : m_line(line)
    , m_dialogue(timing)
{ }

void CHayesModem::Drain()
{
    char buffer[256];
    // Reads without waiting and stops after 64 rounds, at most 16384 bytes, so a line that keeps
    // sending cannot hold the caller here.
    for (int reads = 0; reads < 64 && m_line.Read(buffer, sizeof buffer, 0) > 0; ++reads) { }
}

bool CHayesModem::Flush()
{
    if (!m_dialogue.HasOutput())
        return true;
    // A command is answered by what comes after it, never by what came before.
    Drain();
    const CString output = m_dialogue.TakeOutput();
    return m_line.Write(output.data(), output.size());
}

int CHayesModem::Run()
{
    char buffer[256];
    for (;;) {
        if (!Flush())
            m_dialogue.WriteFailed();
        if (!m_dialogue.IsBusy())
            break;
        if (!m_line.IsUp()) {
            m_dialogue.LineLost();
            break;
        }
        // A deadline already passed gives a wait of 0, not a negative one.
        const int64_t left = std::max<int64_t>(m_dialogue.NextDeadline() - m_line.NowMs(), 0);
        const size_t count = m_line.Read(buffer, sizeof buffer, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
        const int64_t now = m_line.NowMs();
        if (count)
            m_dialogue.Receive(reinterpret_cast<const uint8_t*>(buffer), count, now);
        // Comes after Receive, so an answer read just at the deadline counts before the timeout.
        m_dialogue.Tick(now);
    }
    // Output left by the end (the CR that stops a cancelled dial).
    Flush();
    // Clears the end mark, so that a driver sharing the dialogue does not take this operation for
    // one of its own.
    m_dialogue.TakeFinished();
    return m_dialogue.GetResult();
}

int CHayesModem::Initialize()
{
    return m_dialogue.StartInitialize(m_line.NowMs()) ? Run() : 0;
}

int CHayesModem::Dial(const char* number)
{
    return m_dialogue.StartDial(number, m_line.NowMs()) ? Run() : 0;
}

int CHayesModem::HangUp()
{
    return m_dialogue.StartHangUp(m_line.NowMs()) ? Run() : 0;
}

int CHayesModem::SendText(const char* text)
{
    if (!m_dialogue.SendText(text))
        return 0;
    // Written without Flush, whose Drain would throw away input that in data mode comes from the
    // far end.
    const CString output = m_dialogue.TakeOutput();
    return m_line.Write(output.data(), output.size()) ? 1 : 0;
}
