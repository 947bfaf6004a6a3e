/*
 * Advances one modem operation at a time through its steps, driven by received bytes and by the
 * clock. A Start call queues the first command and sets a deadline; Receive cuts the input into
 * lines and Tick reports a passed deadline. Both lead to OnResult, which chooses the next step or
 * calls Finish. Output only collects in m_output until the driver takes it, so the driver must do
 * that after each call that may have queued some. The connection flags outlive an operation and
 * decide how the next one begins.
 */
#include "quelio/HayesDialogue.h"

#include <cstdlib>
#include <cstring>

namespace {

const char kNoCarrier[] = "NO CARRIER";

bool StartsWith(const CString& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Final result codes end a command; numeric ones (ATV0) are given their words.
// Anything else (an echoed command, RING, noise) gives an empty text.
CString FinalResult(const CString& line)
{
    static const char* const verbose[]
        = { "OK", "CONNECT", "NO CARRIER", "ERROR", "NO DIALTONE", "NO DIAL TONE", "BUSY", "NO ANSWER" };
    // CONNECT may carry a speed, as in "CONNECT 9600"; the space in the prefix keeps longer words
    // that merely begin with it from matching.
    for (const char* code : verbose)
        if (line == code || (std::strcmp(code, "CONNECT") == 0 && StartsWith(line, "CONNECT ")))
            return line;
    // At most two digits count as a result code, so a longer number in the input is ignored.
    if (!line.empty() && line.size() <= 2 && line.find_first_not_of("0123456789") == CString::npos) {
        switch (std::atoi(line.c_str())) {
        case 0:
            return "OK";
        case 2:
            return {}; // RING
        case 3:
            return "NO CARRIER";
        case 4:
            return "ERROR";
        case 6:
            return "NO DIALTONE";
        case 7:
            return "BUSY";
        case 8:
            return "NO ANSWER";
        // Numbers not listed above, such as 1 or 10, are taken as a connection.
        default:
            return "CONNECT";
        }
    }
    return {};
}

} // namespace

CHayesDialogue::CHayesDialogue(const CHayesTiming& timing)
    : m_timing(timing)
{ }

bool CHayesDialogue::IsDialable(const char* number)
{
    if (!number || !*number || std::strlen(number) > 40)
        return false;
    return std::strspn(number, "0123456789*#,+-() TtPpWw!@") == std::strlen(number);
}

int CHayesDialogue::Begin(Operation operation)
{
    if (IsBusy())
        return 0; // the status stays that of the operation running
    m_operation = operation;
    // An end that was not fetched with TakeFinished is forgotten once the next operation begins.
    m_finished = false;
    m_result = 0;
    return 1;
}

int CHayesDialogue::StartInitialize(int64_t nowMs)
{
    if (!Begin(Operation::Initialize))
        return 0;
    // In data mode "AT" would go to the far end as text, so the escape has to come first.
    if (m_dataMode)
        Escape(Step::InitEscape, nowMs);
    else
        Command(Step::InitAt, "AT\r", m_timing.commandTimeoutMs, nowMs);
    return 1;
}

int CHayesDialogue::StartDial(const char* number, int64_t nowMs)
{
    if (!Begin(Operation::Dial))
        return 0;
    if (!IsDialable(number)) {
        m_status = kInvalidNumber;
        // The dial begins and ends within this call: it returns 1 as started, while GetResult
        // gives 0 and TakeFinished reports the end.
        Finish(0);
        return 1;
    }
    Command(Step::Dialling, CString("ATDT") + number + "\r", m_timing.dialTimeoutMs, nowMs);
    return 1;
}

int CHayesDialogue::StartHangUp(int64_t nowMs)
{
    if (!Begin(Operation::HangUp))
        return 0;
    if (m_dataMode)
        Escape(Step::HangEscape, nowMs);
    else
        Command(Step::HangAt, "ATH0\r", m_timing.commandTimeoutMs, nowMs);
    return 1;
}

void CHayesDialogue::Cancel(int64_t)
{
    if (!IsBusy())
        return;
    // Tested before Finish resets the step. In DialAbort the CR has been queued already, so no
    // second one is added.
    if (m_step == Step::Dialling)
        m_output += "\r";
    m_status = kCancelled;
    Finish(0);
}

void CHayesDialogue::Command(Step step, const CString& text, int timeoutMs, int64_t nowMs)
{
    m_step = step;
    m_guard = false;
    m_output += text;
    // A half-received line belongs to the time before this command and must not be joined to its
    // answer.
    m_line.clear();
    m_discard = true;
    m_deadline = nowMs + timeoutMs;
}

void CHayesDialogue::Escape(Step step, int64_t nowMs)
{
    // Silence first; "+++" goes out when the guard time has passed (Tick).
    m_step = step;
    m_guard = true;
    m_line.clear();
    m_deadline = nowMs + m_timing.guardMs;
}

size_t CHayesDialogue::Receive(const uint8_t* bytes, size_t count, int64_t nowMs)
{
    if (!IsBusy())
        return 0;
    // Cleared for each chunk, so that only a command queued while this chunk is being handled
    // discards its remainder.
    m_discard = false;
    for (size_t i = 0; i < count; ++i) {
        if (m_guard)
            continue; // whatever arrives in the guard time is not an answer
        const char c = static_cast<char>(bytes[i]);
        if (c != '\r' && c != '\n') {
            // Characters beyond 128 are dropped, which bounds the memory noise can take; the line
            // still ends at the next CR or LF.
            if (m_line.size() < 128)
                m_line += c;
            continue;
        }
        const CString result = FinalResult(m_line);
        m_line.clear();
        // The empty line between CR and LF also ends here.
        if (result.empty())
            continue;
        m_status = result;
        m_commandMode = !StartsWith(result, "CONNECT");
        OnResult(result, nowMs);
        // Of "\r\nCONNECT 9600\r\n" 15 bytes are taken, up to the CR after the speed; the final LF
        // is left to the caller.
        if (!IsBusy())
            return i + 1;
        if (m_discard)
            return count; // the rest came before the command just sent
    }
    return count;
}

void CHayesDialogue::Tick(int64_t nowMs)
{
    if (!IsBusy() || nowMs < m_deadline)
        return;
    if (m_guard) {
        m_guard = false;
        m_output += "+++";
        // The modem needs the second silence before it answers, so both times are added: 1100 +
        // 2000 = 3100 ms by default.
        m_deadline = nowMs + m_timing.guardMs + m_timing.commandTimeoutMs;
        return;
    }
    OnResult(CString(), nowMs);
}

int64_t CHayesDialogue::NextDeadline() const
{
    return IsBusy() ? m_deadline : -1;
}

void CHayesDialogue::OnResult(const CString& result, int64_t nowMs)
{
    const bool ok = result == "OK";
    // Only a timeout needs a status text here; for a real answer Receive has already stored the
    // modem's own words.
    auto silent = [&] {
        if (result.empty())
            m_status = kNoResponse;
    };
    switch (m_step) {
    case Step::Idle:
        return;
    case Step::InitEscape:
    case Step::InitSilentEscape:
    case Step::HangEscape:
    case Step::HangSilentEscape:
        if (!ok) {
            silent();
            Finish(0);
            return;
        }
        m_dataMode = false;
        if (m_step == Step::InitSilentEscape)
            m_connected = true; // a call was up that we did not know of
        // The step reached by a silent escape leads to an "Again" step, which does not escape a
        // second time; this keeps a dead modem from causing an endless loop.
        if (m_step == Step::InitEscape || m_step == Step::InitSilentEscape)
            Command(m_step == Step::InitEscape ? Step::InitAt : Step::InitAtAgain, "AT\r", m_timing.commandTimeoutMs,
                nowMs);
        else
            Command(m_step == Step::HangEscape ? Step::HangAt : Step::HangAtAgain, "ATH0\r", m_timing.commandTimeoutMs,
                nowMs);
        return;
    case Step::InitAt:
    case Step::InitAtAgain:
        // With default times a silent modem costs 2000 ms for "AT", 1100 ms of guard time and 3100
        // ms after "+++", about 6.2 seconds before the operation fails.
        if (result.empty() && m_step == Step::InitAt) {
            // Silent: a call may be up in data mode that we did not make.
            Escape(Step::InitSilentEscape, nowMs);
            return;
        }
        if (!ok) {
            silent();
            Finish(0);
            return;
        }
        Command(Step::InitEcho, "ATE0V1Q0\r", m_timing.commandTimeoutMs, nowMs);
        return;
    case Step::InitEcho:
        silent();
        Finish(ok ? 1 : 0);
        return;
    case Step::Dialling:
        if (result.empty()) {
            // Any character stops a dial still in progress; its answer is awaited.
            m_output += "\r";
            m_step = Step::DialAbort;
            m_deadline = nowMs + m_timing.commandTimeoutMs;
            return;
        }
        if (!StartsWith(result, "CONNECT")) {
            Finish(0);
            return;
        }
        m_connected = m_dataMode = true;
        // A partial match left from an earlier call must not count towards this one.
        m_watch = 0;
        Finish(1);
        return;
    case Step::DialAbort:
        // Replaces an answer such as "NO CARRIER" to the CR, so the status tells that the dial
        // itself ran out of time.
        m_status = kNoResponse;
        Finish(0);
        return;
    case Step::HangAt:
    case Step::HangAtAgain:
        if (result.empty() && m_step == Step::HangAt) {
            // Silent: perhaps in data mode without our knowing.
            Escape(Step::HangSilentEscape, nowMs);
            return;
        }
        if (!ok) {
            silent();
            Finish(0);
            return;
        }
        m_connected = m_dataMode = false;
        Finish(1);
        return;
    }
}

// Callers set m_status beforehand. m_output is left alone, so a CR queued to stop a dial still
// reaches the modem after the operation has ended.
void CHayesDialogue::Finish(int result)
{
    m_result = result;
    m_step = Step::Idle;
    m_guard = false;
    m_deadline = -1;
    m_line.clear();
    m_finished = true;
}

void CHayesDialogue::WriteFailed()
{
    if (!IsBusy())
        return;
    m_status = kWriteFailed;
    Finish(0);
}

void CHayesDialogue::LineLost()
{
    if (!IsBusy())
        return;
    m_status = kLineLost;
    Finish(0);
}

CString CHayesDialogue::TakeOutput()
{
    CString output;
    output.swap(m_output);
    return output;
}

bool CHayesDialogue::TakeFinished()
{
    const bool finished = m_finished;
    m_finished = false;
    return finished;
}

int CHayesDialogue::SendText(const char* text)
{
    // While an operation runs, text would mix with its commands or break the silence around "+++".
    if (!m_dataMode || IsBusy() || !text)
        return 0;
    m_output += text;
    return 1;
}

void CHayesDialogue::WatchData(const uint8_t* bytes, size_t count)
{
    if (!m_dataMode)
        return;
    const size_t length = sizeof kNoCarrier - 1;
    for (size_t i = 0; i < count; ++i) {
        const char c = static_cast<char>(bytes[i]);
        // m_watch persists between calls, so a message split over two chunks is still found. 'N'
        // occurs only at the start of the pattern, so a mismatch needs just one test: in "NNO
        // CARRIER" the second N restarts the match at 1.
        if (c == kNoCarrier[m_watch])
            ++m_watch;
        else
            m_watch = c == kNoCarrier[0] ? 1 : 0;
        if (m_watch == length) {
            m_watch = 0;
            m_connected = m_dataMode = false;
            m_commandMode = true;
            m_status = kNoCarrier;
        }
    }
}
